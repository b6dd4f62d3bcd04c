#pragma once
// The printed report of the result list as a document of the document printer
// (document_printer.h): on a printer chosen in the print dialog, in the print
// preview, or into zepa-cli's PDF file.

#include "print/document_print_job.h"
#include "print/printed_report.h"

#include <QString>

#include <memory>
#include <optional>

// The report of the first `count` rows of `cells`, each page's time of
// printing read from `clock`, in as many copies as the printer cannot make itself.
PrintableDocument printedReportDocument(std::shared_ptr<const zepa::ResultCells> cells, int count,
                                        zepa::PrintClock clock);
// What a print of the report says: nothing but a failure, unless it is cancelled.
PrintJobTexts printedReportTexts();

// The Print command once there is something to print: the print dialog (over
// `dialogParent`), then the report on the chosen printer.
void printReportWithDialog(QWidget* dialogParent, zepa::ResultTable cells, int count, zepa::PrintClock clock);

// zepa-cli's printer: an A4 portrait PDF at 600 dpi, with a 12-point border
// standing for a printer's unprintable edge.
std::optional<PrintFailure> printReportToPdf(const QString& path, const zepa::ResultCells& cells, int count,
                                             const zepa::PrintClock& clock);
