#include "report/lot_report_printing.h"

#include "files/file_replacement.h"
#include "files/remembered_folder.h"
#include "report/lot_report_painter.h"
#include "report/lot_report_print_job.h"
#include "report/lot_report_text.h"
#include "ui/user_prompts.h"

#include <QDir>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

constexpr int kPdfResolution = 600;
constexpr double kMarginMm = 15.0;

std::optional<PrintFailure> writePdf(const QString& path, const QPageLayout& layout, int resolution,
                                     const zepa::LotReport& report)
{
    FileReplacement file(path);
    if (!file.open())
        return PrintFailure{zepa::PrintError::CannotWriteFile, path, file.failure()};
    bool painted = false;
    {
        const std::unique_ptr<QPdfWriter> writer = makeLotReportPdfWriter(file.device(), layout, resolution, report);
        painted = paintLotReport(*writer, report);
    }   // the writer has written the whole file once it is gone
    if (!painted)
        return PrintFailure{zepa::PrintError::DocumentRefused, path, {}};
    if (!file.commit())
        return PrintFailure{zepa::PrintError::CannotWriteFile, path, file.failure()};
    return std::nullopt;
}

}   // namespace

std::unique_ptr<QPdfWriter> makeLotReportPdfWriter(QIODevice& device, const QPageLayout& layout, int resolution,
                                                   const zepa::LotReport& report)
{
    auto writer = std::make_unique<QPdfWriter>(&device);
    writer->setResolution(resolution);
    writer->setPageLayout(layout);
    writer->setTitle(QStringLiteral("Lot report %1").arg(QString::fromStdString(report.lot)));
    return writer;
}

void setUpLotReportPrinter(QPrinter& printer)
{
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
    printer.setDocName(QString());
}

std::optional<PrintFailure> writeLotReportPdf(const QString& path, const zepa::LotReport& report)
{
    const QPageSize paper(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                             : QPageSize::A4);
    const QMarginsF margins(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    return writePdf(path, QPageLayout(paper, QPageLayout::Portrait, margins, QPageLayout::Millimeter), kPdfResolution,
                    report);
}

std::optional<PrintFailure> printLotReportOn(QPrinter& printer, const zepa::LotReport& report)
{
    setUpLotReportPrinter(printer);
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return writePdf(printer.outputFileName(), printer.pageLayout(), printer.resolution(), report);
    if (!paintLotReport(printer, report))
        return PrintFailure{zepa::PrintError::DocumentRefused, {}, {}};
    return std::nullopt;
}

void printLotReportWithDialog(QWidget* dialogParent, std::shared_ptr<const zepa::LotReport> report)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // A PDF file is offered in the lot's name, where the last file went; a printer stays the first choice.
    const QString folder = rememberedStartFolder();
    printer->setOutputFileName(QDir(folder.isEmpty() ? QDir::currentPath() : folder)
                                   .filePath(QString::fromStdString(zepa::lotReportFileName(report->lot, ".pdf"))));
    if (!QPrinterInfo::defaultPrinter().isNull())
        printer->setOutputFormat(QPrinter::NativeFormat);
    if (!UserPrompts::current().choosePrinter(dialogParent, *printer))
        return;
    LotReportPrintJob::start(dialogParent, std::move(printer), std::move(report));
}
