#pragma once
// The one printer of every document the program prints: on a real printer, on
// one chosen in the print dialog, or into a PDF file. A PDF file is written
// beside its target and put in its place only when every byte of it was
// written (file_replacement.h), so a failed print never leaves a broken PDF,
// nor destroys the one that was there; a target that is not a regular file is
// refused. The documents bring their pages (page_painting.h) and how the
// printer is set up for them; long prints and the preview go through
// document_print_job.h.

#include "files/write_failure.h"
#include "print/page_painting.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPagedPaintDevice;
class QPrinter;
class QWidget;
struct PrintJobTexts;

// Why a document was not printed: what the printer or the file refused, and
// for a PDF file which one and the system's reason.
struct PrintFailure {
    zepa::PrintError error = zepa::PrintError::DocumentRefused;
    QString file;
    std::optional<zepa::FileWriteFailure> fileFailure;
};

// A document as the printer meets it.
struct PrintableDocument {
    // Sets the printer up as the pages are laid out (full page or not, the
    // margins, the job's name), before any page is painted.
    std::function<void(QPrinter& printer)> setUpPrinter;
    // Starts painting the pages on `device`, drawing them `copies` times where
    // the printer cannot make the copies itself.
    std::function<std::unique_ptr<zepa::PagePainting>(QPagedPaintDevice& device, const zepa::CopiesToDraw& copies)>
        startPainting;
    // The PDF file's title; empty: none.
    QString pdfTitle;
    // The PDF file the print dialog offers (a name, no folder); empty: none offered.
    QString fileName;
};

// How a PDF file is laid out when no printer says it.
struct PdfFileSettings {
    QPageLayout layout;
    int resolution = 600;
    QString creator;
};

// The document into the PDF file `path`, in one go; copies as asked.
std::optional<PrintFailure> writeDocumentPdf(const QString& path, const PdfFileSettings& settings,
                                             const PrintableDocument& document, const zepa::CopiesToDraw& copies = {});

// The document on `printer` as a print dialog set it up, in one go; a PDF file
// is written safely.
std::optional<PrintFailure> printDocumentOn(QPrinter& printer, const PrintableDocument& document);

// The print dialog over `dialogParent`, offering the document's file name in
// the folder the last file went to (a printer stays the first choice), then the
// document on the chosen printer a few pages per turn of the event loop, which
// says how it went. A cancelled dialog ends it silently.
void printWithDialog(QWidget* dialogParent, PrintableDocument document, PrintJobTexts texts);

// The PDF file `printer` writes; empty when it prints on paper or paints the
// print preview's pages.
QString pdfFileOf(const QPrinter& printer);
// True while the print preview has `printer` paint its pages (into pictures,
// neither on paper nor into a file).
bool paintsPreview(const QPrinter& printer);
// The copies `printer` cannot make itself (a PDF file makes none).
zepa::CopiesToDraw copiesToDraw(const QPrinter& printer);

// The window's message: "\n     Print failed!     \n", and for a PDF file a
// second line with the file and the reason.
QString printFailedMessage(const PrintFailure& failure);
// zepa-cli's: "Cannot write PATH: REASON" for a PDF file, else "Print failed!".
std::string printFailedCliMessage(const PrintFailure& failure);
