#pragma once
// A PDF file as a paged device: a PDF writer onto a file written beside its
// target, put in the target's place only when the painting ended well and
// every byte was written. Gone before that, it takes the unfinished file with it.

#include "print/document_printer.h"

#include <memory>
#include <optional>

class FileReplacement;
class QPagedPaintDevice;
class QPdfWriter;

class PdfFileOutput {
public:
    PdfFileOutput(const QString& path, const PdfFileSettings& settings, const QString& title);
    PdfFileOutput(const PdfFileOutput&) = delete;
    PdfFileOutput& operator=(const PdfFileOutput&) = delete;
    ~PdfFileOutput();

    // Checks the target and makes the file beside it and its writer; the
    // failure, if any (then nothing was touched).
    std::optional<PrintFailure> open();
    // What to paint on, once open() succeeded. Its painting must have ended
    // before commit().
    QPagedPaintDevice& device();
    // Puts the file in place when the painting ended without `painted`'s error;
    // else, or when writing failed, the target stays as it was.
    std::optional<PrintFailure> commit(std::optional<zepa::PrintError> painted);

    const QString& path() const { return path_; }

private:
    QString path_;
    PdfFileSettings settings_;
    QString title_;
    std::unique_ptr<FileReplacement> file_;
    std::unique_ptr<QPdfWriter> writer_;
};
