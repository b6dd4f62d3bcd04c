#pragma once
// The printed report of a result set: a title, a framed header block, one block
// of six ruled rows per result (five results a page), a closing band with the
// time of printing, and a page footer. The texts come from the result list.

#include "print/page_painting.h"
#include "print/print_engine.h"
#include "results/result_list.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zepa {

inline constexpr int kReportRowsPerRecord = 6;
inline constexpr int kReportRowsPerPage = 30;
inline constexpr int kReportRecordsPerPage = kReportRowsPerPage / kReportRowsPerRecord;
inline constexpr int kReportBands = 36;
inline constexpr int kReportLineWidthPixels = 3;

// The Print command's message instead of a print dialog for an empty set.
inline constexpr const char* kNoDataToPrintMessage = "\n     No data to print!     \n";

// Page geometry in points, worked out once per document from the printable size.
struct ReportGeometry {
    int right = 0;                           // R: right edge of the frame
    int middle = 0;                          // M: the middle rule
    float bandHeight = 0;                    // h
    std::array<int, kReportBands> lines{};   // y_0 .. y_35
};

ReportGeometry reportGeometry(int pageWidthPt, int pageHeightPt);

// Number of pages for `count` results, and the record rows on page `page` (from 0).
int reportPageCount(int count);
int reportRowsOnPage(int count, int page);

// The pages (from 0) in the order they go into the document when `copies`
// must be drawn by the program itself.
std::vector<int> reportPageOrder(int pages, const CopiesToDraw& copies);

// Where the closing band's time of printing comes from: read once per page, so
// a long job shows when each page was drawn. The window passes the clock,
// zepa-cli --time a fixed time.
using PrintClock = std::function<std::int64_t()>;

// The print time as it stands in the closing band: thirteen blanks, then
// "%Y-%m-%d  %X" of `seconds` in local time.
std::string reportTimeText(std::int64_t seconds);

// The report of the first `count` rows of `cells` drawn a sheet at a time on an
// engine whose first page is open, `copies` times over, for a printer that
// turns the event loop between sheets. Every sheet is drawn whatever the
// device answers; the engine keeps what it refused. `cells` must outlive it.
class ReportSheets {
public:
    ReportSheets(PrintEngine& engine, const ResultCells& cells, int count, PrintClock clock,
                 const CopiesToDraw& copies = {});

    int sheetCount() const { return int(order_.size()); }
    // Draws the next sheet, on a new page after the first; false once all are drawn.
    bool drawNextSheet();

private:
    PrintEngine& engine_;
    const ResultCells& cells_;
    int records_;
    PrintClock clock_;
    ReportGeometry geometry_;
    int pages_;
    std::vector<int> order_;
    std::size_t next_ = 0;
};

// The report of the first `count` rows of `cells` on an engine whose first
// page is open, `copies` times over. Every page is drawn whatever the device
// answers; the engine keeps what it refused.
void printReportPages(PrintEngine& engine, const ResultCells& cells, int count, const PrintClock& clock,
                      const CopiesToDraw& copies = {});

}   // namespace zepa
