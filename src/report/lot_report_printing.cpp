#include "report/lot_report_printing.h"

#include "files/file_replacement.h"
#include "files/remembered_folder.h"
#include "report/lot_report_painter.h"
#include "report/lot_report_text.h"
#include "ui/user_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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
        QPdfWriter writer(&file.device());
        writer.setResolution(resolution);
        writer.setPageLayout(layout);
        writer.setTitle(QStringLiteral("Lot report %1").arg(QString::fromStdString(report.lot)));
        painted = paintLotReport(writer, report);
    }   // the writer has written the whole file once it is gone
    if (!painted)
        return PrintFailure{zepa::PrintError::DocumentRefused, path, {}};
    if (!file.commit())
        return PrintFailure{zepa::PrintError::CannotWriteFile, path, file.failure()};
    return std::nullopt;
}

}   // namespace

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
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
    printer.setDocName(QString());
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return writePdf(printer.outputFileName(), printer.pageLayout(), printer.resolution(), report);
    if (!paintLotReport(printer, report))
        return PrintFailure{zepa::PrintError::DocumentRefused, {}, {}};
    return std::nullopt;
}

PrintResult printLotReportWithDialog(QWidget* dialogParent, const zepa::LotReport& report)
{
    QPrinter printer(QPrinter::HighResolution);
    // A PDF file is offered in the lot's name, where the last file went; a printer stays the first choice.
    const QString folder = rememberedStartFolder();
    printer.setOutputFileName(QDir(folder.isEmpty() ? QDir::currentPath() : folder)
                                  .filePath(QString::fromStdString(zepa::lotReportFileName(report.lot, ".pdf"))));
    if (!QPrinterInfo::defaultPrinter().isNull())
        printer.setOutputFormat(QPrinter::NativeFormat);
    if (!UserPrompts::current().choosePrinter(dialogParent, printer))
        return {zepa::PrintOutcome::Cancelled, std::nullopt};
    if (std::optional<PrintFailure> failure = printLotReportOn(printer, report))
        return {zepa::PrintOutcome::Failed, std::move(failure)};
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        const QString path = QDir::toNativeSeparators(QFileInfo(printer.outputFileName()).absoluteFilePath());
        rememberFolderOf(printer.outputFileName());
        UserPrompts::current().message(
            dialogParent, QCoreApplication::translate("LotReport", "The lot report is saved as %1").arg(path));
    }
    return {zepa::PrintOutcome::Printed, std::nullopt};
}
