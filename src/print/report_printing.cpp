/*
 * Wraps the printed report as a PrintableDocument, so that the dialog and the PDF path share one
 * way of drawing. The document carries two callbacks: one prepares a printer, the other builds a
 * ReportPainting for a given device. That object ties together the cells, the CPrintRX engine and
 * the ReportSheets that draw on it.
 */
#include "print/report_printing.h"

#include "print/print_rx.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

namespace {

constexpr int kCliPdfResolution = 600;
constexpr double kCliPdfBorderPt = 12.0;

// Page coordinates start at the printable area's top-left corner: the painter's
// origin is the paint rectangle, whose margins are the printer's unprintable border.
void measureFromPrintableArea(QPrinter& printer)
{
    // Full-page mode goes off first, so that the origin follows the margins. The minimum margins
    // are passed back with the layout's own units, since the bare numbers mean nothing without
    // them.
    printer.setFullPage(false);
    const QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(layout.minimumMargins(), layout.units());
}

// The report's sheets through the print engine, which holds the device's painter.
class ReportPainting final : public zepa::PagePainting {
public:
    ReportPainting(QPaintDevice& device, std::shared_ptr<const zepa::ResultCells> cells, int count,
                   const zepa::PrintClock& clock, const zepa::CopiesToDraw& copies)
        : cells_(std::move(cells)), engine_(device), sheets_(engine_, *cells_, count, clock, copies)
    {}

    int pageCount() const override { return sheets_.sheetCount(); }
    bool paintNextPage() override { return sheets_.drawNextSheet(); }
    std::optional<zepa::PrintError> finish() override { return engine_.finish(); }

private:
    // The order matters: sheets_ keeps references to engine_ and to the cells, so both must be
    // built before it and destroyed after it.
    std::shared_ptr<const zepa::ResultCells> cells_;
    CPrintRX engine_;
    zepa::ReportSheets sheets_;
};

QString tr(const char* text)
{
    return QCoreApplication::translate("PrintedReport", text);
}

}   // namespace

PrintableDocument printedReportDocument(std::shared_ptr<const zepa::ResultCells> cells, int count,
                                        zepa::PrintClock clock)
{
    PrintableDocument document;
    document.setUpPrinter = [](QPrinter& printer) {
        measureFromPrintableArea(printer);
        // Print jobs carry no document name.
        printer.setDocName(QString());
    };
    // The callback keeps its own share of the cells and hands a copy to each painting, so it can
    // be called repeatedly and a painting can outlive the document.
    document.startPainting = [cells = std::move(cells), count,
                              clock = std::move(clock)](QPagedPaintDevice& device, const zepa::CopiesToDraw& copies) {
        return std::make_unique<ReportPainting>(device, cells, count, clock, copies);
    };
    return document;
}

PrintJobTexts printedReportTexts()
{
    return {tr("Report"),
            tr("Printing the report..."),
            {},
            tr("Printing the report was cancelled: nothing was sent to the printer."),
            tr("Printing the report was cancelled: %1 was not written.")};
}

// Takes the table by value and moves it into shared ownership, so the rows being printed don't
// depend on the caller's list.
void printReportWithDialog(QWidget* dialogParent, zepa::ResultTable cells, int count, zepa::PrintClock clock)
{
    printWithDialog(
        dialogParent,
        printedReportDocument(std::make_shared<const zepa::ResultTable>(std::move(cells)), count, std::move(clock)),
        printedReportTexts());
}

std::optional<PrintFailure> printReportToPdf(const QString& path, const zepa::ResultCells& cells, int count,
                                             const zepa::PrintClock& clock)
{
    const QMarginsF border(kCliPdfBorderPt, kCliPdfBorderPt, kCliPdfBorderPt, kCliPdfBorderPt);
    // At 600 dpi the 12-point border is 12 * 600 / 72 = 100 pixels on each side.
    const PdfFileSettings settings{
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, border, QPageLayout::Point), kCliPdfResolution,
        QString()};
    // Written before this returns: the cells are only lent.
    const std::shared_ptr<const zepa::ResultCells> lent(std::shared_ptr<void>(), &cells);
    // The pointer built above has no owner and deletes nothing, so neither the document nor its
    // paintings may be kept beyond this call.
    return writeDocumentPdf(path, settings, printedReportDocument(lent, count, clock));
}
