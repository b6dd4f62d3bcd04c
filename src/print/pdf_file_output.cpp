/*
 * Ties a QPdfWriter to a FileReplacement through open(), painting on device(), and commit(), in
 * that order. The writer writes into the file's device, so it is destroyed first.
 */
#include "print/pdf_file_output.h"

#include "files/file_replacement.h"

#include <QPdfWriter>

PdfFileOutput::PdfFileOutput(const QString& path, const PdfFileSettings& settings, const QString& title)
    : path_(path), settings_(settings), title_(title), file_(std::make_unique<FileReplacement>(path))
{}

// The writer before its file.
PdfFileOutput::~PdfFileOutput()
{
    writer_.reset();
    file_.reset();
}

std::optional<PrintFailure> PdfFileOutput::open()
{
    if (!file_->open())
        return PrintFailure{zepa::PrintError::CannotWriteFile, path_, file_->failure()};
    writer_ = std::make_unique<QPdfWriter>(&file_->device());
    writer_->setResolution(settings_.resolution);
    writer_->setPageLayout(settings_.layout);
    writer_->setCreator(settings_.creator);
    writer_->setTitle(title_);
    return std::nullopt;
}

QPagedPaintDevice& PdfFileOutput::device()
{
    // writer_ exists only between a successful open() and commit(); outside that span this would
    // dereference null.
    return *writer_;
}

std::optional<PrintFailure> PdfFileOutput::commit(std::optional<zepa::PrintError> painted)
{
    writer_.reset();   // the writer has written the whole file once it is gone
    // With a painting error file_ is left uncommitted, and the failure carries the path but no
    // system reason.
    if (painted)
        return PrintFailure{*painted, path_, {}};
    if (!file_->commit())
        return PrintFailure{zepa::PrintError::CannotWriteFile, path_, file_->failure()};
    return std::nullopt;
}
