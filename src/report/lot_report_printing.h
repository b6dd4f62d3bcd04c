#pragma once
// The lot report as a document of the document printer (document_printer.h):
// as a PDF file, on a printer chosen in the print dialog, and in the print preview.

#include "print/document_print_job.h"
#include "report/lot_report.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;

// The report's pages with 15 mm margins; its PDF file is titled after the lot
// and offered in the lot's name.
PrintableDocument lotReportDocument(std::shared_ptr<const zepa::LotReport> report);
// What a print of the lot report says: where its PDF file went, or that it was cancelled.
PrintJobTexts lotReportTexts();

// A4, or Letter where the system measures in inches; 15 mm margins.
std::optional<PrintFailure> writeLotReportPdf(const QString& path, const zepa::LotReport& report);

// The print dialog over `dialogParent`, then the report on the chosen printer
// a few pages per turn of the event loop, which says how it went. A cancelled
// dialog ends it silently.
void printLotReportWithDialog(QWidget* dialogParent, std::shared_ptr<const zepa::LotReport> report);
