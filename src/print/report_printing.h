#pragma once
// The printed report on a real printer or into a PDF file. A PDF file is
// written beside its target and put in its place only when every byte of it
// was written (file_replacement.h), so a failed print never leaves a broken
// PDF, nor destroys the one that was there.

#include "files/write_failure.h"
#include "print/printed_report.h"

#include <QString>

#include <optional>
#include <string>

class QPrinter;
class QWidget;

// Why the report was not printed: what the printer or the file refused, and
// for a PDF file which one and the system's reason.
struct PrintFailure {
    zepa::PrintError error = zepa::PrintError::DocumentRefused;
    QString file;
    std::optional<zepa::FileWriteFailure> fileFailure;
};

struct PrintResult {
    zepa::PrintOutcome outcome = zepa::PrintOutcome::Cancelled;
    std::optional<PrintFailure> failure;   // when Failed
};

// The Print command once there is something to print: the print dialog (over
// `dialogParent`), then the report of the first `count` rows of `cells` on
// the chosen printer, in as many copies as it cannot make itself.
PrintResult printReportWithDialog(QWidget* dialogParent, const zepa::ResultCells& cells, int count,
                                  const zepa::PrintClock& clock);

// The report on `printer` as a print dialog (or the print preview) set it up;
// a PDF file is written safely.
std::optional<PrintFailure> printReportOn(QPrinter& printer, const zepa::ResultCells& cells, int count,
                                          const zepa::PrintClock& clock);

// zepa-cli's printer: an A4 portrait PDF at 600 dpi, with a 12-point border
// standing for a printer's unprintable edge.
std::optional<PrintFailure> printReportToPdf(const QString& path, const zepa::ResultCells& cells, int count,
                                             const zepa::PrintClock& clock);

// The window's message: "\n     Print failed!     \n", and for a PDF file a
// second line with the file and the reason.
QString printFailedMessage(const PrintFailure& failure);
// zepa-cli's: "Cannot write PATH: REASON" for a PDF file, else "Print failed!".
std::string printFailedCliMessage(const PrintFailure& failure);
