/*
 * Prints a document either straight onto a QPrinter or into a PDF file, with pdfFileOf() deciding
 * which. The one-go functions share paintInOneGo(), while printWithDialog() only prepares a
 * printer and hands it to DocumentPrintJob. For PDF output the QPrinter supplies just its
 * settings, and the pages go to the PdfFileOutput's own device.
 */
#include "print/document_printer.h"

#include "files/remembered_folder.h"
#include "print/document_print_job.h"
#include "print/pdf_file_output.h"
#include "ui/user_prompts.h"

#include <QDir>
#include <QPaintEngine>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

std::optional<zepa::PrintError> paintInOneGo(QPagedPaintDevice& device, const PrintableDocument& document,
                                             const zepa::CopiesToDraw& copies)
{
    const std::unique_ptr<zepa::PagePainting> painting = document.startPainting(device, copies);
    while (painting->paintNextPage()) {
    }
    // Reached after a refusal too, since paintNextPage() returns false both then and at the end of
    // the document.
    return painting->finish();
}

// A PDF file is offered in the document's name where the last file went; a
// printer stays the first choice.
void offerPdfFile(QPrinter& printer, const QString& fileName)
{
    const QString folder = rememberedStartFolder();
    printer.setOutputFileName(QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(fileName));
    // QPrinter switches itself to PDF output when given a file name ending in .pdf, so the native
    // format is put back where a default printer exists; without one the PDF choice stays.
    if (!QPrinterInfo::defaultPrinter().isNull())
        printer.setOutputFormat(QPrinter::NativeFormat);
}

}   // namespace

std::optional<PrintFailure> writeDocumentPdf(const QString& path, const PdfFileSettings& settings,
                                             const PrintableDocument& document, const zepa::CopiesToDraw& copies)
{
    PdfFileOutput pdf(path, settings, document.pdfTitle);
    if (std::optional<PrintFailure> failure = pdf.open())
        return failure;
    // The painting is destroyed inside paintInOneGo(), so it is gone before commit() deletes the
    // writer it painted on.
    return pdf.commit(paintInOneGo(pdf.device(), document, copies));
}

std::optional<PrintFailure> printDocumentOn(QPrinter& printer, const PrintableDocument& document)
{
    // Comes first because the page layout, resolution and creator are copied from the printer into
    // the PDF settings below.
    document.setUpPrinter(printer);
    const QString pdf = pdfFileOf(printer);
    if (!pdf.isEmpty())
        return writeDocumentPdf(pdf, PdfFileSettings{printer.pageLayout(), printer.resolution(), printer.creator()},
                                document, copiesToDraw(printer));
    if (const std::optional<zepa::PrintError> error = paintInOneGo(printer, document, copiesToDraw(printer)))
        return PrintFailure{*error, {}, {}};
    return std::nullopt;
}

void printWithDialog(QWidget* dialogParent, PrintableDocument document, PrintJobTexts texts)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!document.fileName.isEmpty())
        offerPdfFile(*printer, document.fileName);
    if (!UserPrompts::current().choosePrinter(dialogParent, *printer))
        return;
    DocumentPrintJob::start(dialogParent, std::move(printer), std::move(document), std::move(texts));
}

QString pdfFileOf(const QPrinter& printer)
{
    // The format decides, not the file name: offerPdfFile() can leave a name on a printer set to
    // native output.
    if (paintsPreview(printer) || printer.outputFormat() != QPrinter::PdfFormat)
        return {};
    return printer.outputFileName();
}

// The preview swaps the printer's engine for one that records each page as a picture.
bool paintsPreview(const QPrinter& printer)
{
    const QPaintEngine* engine = printer.paintEngine();
    return engine && engine->type() == QPaintEngine::Picture;
}

zepa::CopiesToDraw copiesToDraw(const QPrinter& printer)
{
    if (printer.supportsMultipleCopies())
        return {};
    // For example, 3 uncollated copies on a printer that cannot make them itself give {3, false},
    // and the document draws each page three times in a row.
    return {printer.copyCount(), printer.collateCopies()};
}

QString printFailedMessage(const PrintFailure& failure)
{
    QString message = QString::fromLatin1(zepa::kPrintFailedMessage);
    if (failure.fileFailure)
        message += QStringLiteral("     %1: %2     \n")
                       .arg(failure.file, QString::fromStdString(zepa::fileWriteReason(*failure.fileFailure)));
    return message;
}

std::string printFailedCliMessage(const PrintFailure& failure)
{
    if (failure.fileFailure)
        return "Cannot write " + failure.file.toStdString() + ": " + zepa::fileWriteReason(*failure.fileFailure);
    // A path without a system reason comes from a PDF whose painting was refused.
    if (!failure.file.isEmpty())
        return "Cannot write " + failure.file.toStdString();
    return zepa::kPrintFailedMessage;
}
