#include "print/report_printing.h"

#include "files/file_replacement.h"
#include "print/print_rx.h"
#include "ui/user_prompts.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

namespace {

constexpr int kCliPdfResolution = 600;
constexpr double kCliPdfBorderPt = 12.0;

// Page coordinates start at the printable area's top-left corner: the painter's
// origin is the paint rectangle, whose margins are the printer's unprintable border.
void measureFromPrintableArea(QPrinter& printer)
{
    printer.setFullPage(false);
    const QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(layout.minimumMargins(), layout.units());
}

// The copies the printer cannot make itself (a PDF file makes none).
zepa::CopiesToDraw copiesToDraw(const QPrinter& printer)
{
    if (printer.supportsMultipleCopies())
        return {};
    return {printer.copyCount(), printer.collateCopies()};
}

std::optional<zepa::PrintError> paintReport(QPaintDevice& device, const zepa::ResultCells& cells, int count,
                                            const zepa::PrintClock& clock, const zepa::CopiesToDraw& copies)
{
    CPrintRX engine(device);
    zepa::printReportPages(engine, cells, count, clock, copies);
    return engine.finish();
}

struct PdfSettings {
    QPageLayout layout;
    int resolution = kCliPdfResolution;
    QString creator;
    zepa::CopiesToDraw copies;
};

std::optional<PrintFailure> printPdfFile(const QString& path, const PdfSettings& settings,
                                         const zepa::ResultCells& cells, int count, const zepa::PrintClock& clock)
{
    FileReplacement file(path);
    if (!file.open())
        return PrintFailure{zepa::PrintError::CannotWriteFile, path, file.failure()};
    std::optional<zepa::PrintError> painted;
    {
        QPdfWriter writer(&file.device());
        writer.setResolution(settings.resolution);
        writer.setPageLayout(settings.layout);
        writer.setCreator(settings.creator);
        painted = paintReport(writer, cells, count, clock, settings.copies);
    }   // the writer has written the whole file once it is gone
    if (painted)
        return PrintFailure{*painted, path, {}};
    if (!file.commit())
        return PrintFailure{zepa::PrintError::CannotWriteFile, path, file.failure()};
    return std::nullopt;
}

}   // namespace

// The report on the printer the dialog set up; one that prints to a PDF file
// gets the file written safely.
std::optional<PrintFailure> printReportOn(QPrinter& printer, const zepa::ResultCells& cells, int count,
                                          const zepa::PrintClock& clock)
{
    measureFromPrintableArea(printer);
    // Print jobs carry no document name.
    printer.setDocName(QString());
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        const PdfSettings settings{printer.pageLayout(), printer.resolution(), printer.creator(),
                                   copiesToDraw(printer)};
        return printPdfFile(printer.outputFileName(), settings, cells, count, clock);
    }
    if (const std::optional<zepa::PrintError> error = paintReport(printer, cells, count, clock, copiesToDraw(printer)))
        return PrintFailure{*error, {}, {}};
    return std::nullopt;
}

PrintResult printReportWithDialog(QWidget* dialogParent, const zepa::ResultCells& cells, int count,
                                  const zepa::PrintClock& clock)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!UserPrompts::current().choosePrinter(dialogParent, printer))
        return {zepa::PrintOutcome::Cancelled, std::nullopt};
    if (std::optional<PrintFailure> failure = printReportOn(printer, cells, count, clock))
        return {zepa::PrintOutcome::Failed, std::move(failure)};
    return {zepa::PrintOutcome::Printed, std::nullopt};
}

std::optional<PrintFailure> printReportToPdf(const QString& path, const zepa::ResultCells& cells, int count,
                                             const zepa::PrintClock& clock)
{
    const QMarginsF border(kCliPdfBorderPt, kCliPdfBorderPt, kCliPdfBorderPt, kCliPdfBorderPt);
    const PdfSettings settings{QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, border, QPageLayout::Point),
                               kCliPdfResolution,
                               QString(),
                               {}};
    return printPdfFile(path, settings, cells, count, clock);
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
    if (!failure.file.isEmpty())
        return "Cannot write " + failure.file.toStdString();
    return zepa::kPrintFailedMessage;
}
