/*
 * Packages a lot report for the shared document printing code, to be written as a PDF or printed
 * through a dialog. Both routes go through lotReportDocument, whose startPainting callback creates
 * a LotReportPages on whatever device it is given. The callback keeps a shared pointer to the
 * report, so who owns the report decides how long painting may go on.
 */
#include "report/lot_report_printing.h"

#include "report/lot_report_painter.h"
#include "report/lot_report_text.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

namespace {

constexpr int kPdfResolution = 600;
// Shared by the printer set-up and the PDF layout, so both routes keep the same margins.
constexpr double kMarginMm = 15.0;

QString tr(const char* text)
{
    return QCoreApplication::translate("LotReport", text);
}

}   // namespace

PrintableDocument lotReportDocument(std::shared_ptr<const zepa::LotReport> report)
{
    PrintableDocument document;
    document.setUpPrinter = [](QPrinter& printer) {
        printer.setFullPage(false);
        printer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
        printer.setDocName(QString());
    };
    // The lot is read here, before startPainting is set: that statement moves `report` into the
    // callback and leaves this pointer null.
    document.pdfTitle = QStringLiteral("Lot report %1").arg(QString::fromStdString(report->lot));
    document.fileName = QString::fromStdString(zepa::lotReportFileName(report->lot, ".pdf"));
    // A printer that cannot make copies itself gets the one.
    document.startPainting = [report = std::move(report)](QPagedPaintDevice& device, const zepa::CopiesToDraw&) {
        return std::make_unique<LotReportPages>(device, report);
    };
    return document;
}

PrintJobTexts lotReportTexts()
{
    return {tr("Lot report"), tr("Printing the lot report..."), tr("The lot report is saved as %1"),
            tr("Printing the lot report was cancelled: nothing was sent to the printer."),
            tr("Printing the lot report was cancelled: %1 was not written.")};
}

std::optional<PrintFailure> writeLotReportPdf(const QString& path, const zepa::LotReport& report)
{
    const QPageSize paper(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                             : QPageSize::A4);
    const QMarginsF margins(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    const PdfFileSettings settings{QPageLayout(paper, QPageLayout::Portrait, margins, QPageLayout::Millimeter),
                                   kPdfResolution, QString()};
    // Written before this returns: the report is only lent.
    const std::shared_ptr<const zepa::LotReport> lent(std::shared_ptr<void>(), &report);
    // `lent` has an empty owner, so no copy of it deletes the report or keeps it alive; the
    // document must not outlive this call.
    return writeDocumentPdf(path, settings, lotReportDocument(lent));
}

void printLotReportWithDialog(QWidget* dialogParent, std::shared_ptr<const zepa::LotReport> report)
{
    printWithDialog(dialogParent, lotReportDocument(std::move(report)), lotReportTexts());
}
