#pragma once
// The lot report as a PDF file, on a printer chosen in the print dialog, and in
// the print preview. A PDF file is written beside its target and put in place
// only when whole, as Print's is.

#include "print/report_printing.h"
#include "report/lot_report.h"

#include <QString>

#include <memory>
#include <optional>

class QIODevice;
class QPageLayout;
class QPdfWriter;
class QPrinter;
class QWidget;

// A4, or Letter where the system measures in inches; 15 mm margins.
std::optional<PrintFailure> writeLotReportPdf(const QString& path, const zepa::LotReport& report);

// The report on `printer` as set up by a print dialog (a PDF file written safely).
std::optional<PrintFailure> printLotReportOn(QPrinter& printer, const zepa::LotReport& report);

// The print dialog over `dialogParent`, then the report on the chosen printer
// a page per turn of the event loop (lot_report_print_job.h), which says how
// it went. A cancelled dialog ends it silently.
void printLotReportWithDialog(QWidget* dialogParent, std::shared_ptr<const zepa::LotReport> report);

// The printer's margins and the job's name, as every printed lot report has them.
void setUpLotReportPrinter(QPrinter& printer);
// A PDF writer onto `device` with the report's title.
std::unique_ptr<QPdfWriter> makeLotReportPdfWriter(QIODevice& device, const QPageLayout& layout, int resolution,
                                                   const zepa::LotReport& report);
