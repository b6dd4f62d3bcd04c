#pragma once
// Where the lot report's blocks go on its pages, decided without a printer:
// the header on top of every page and the page number at its foot; the counts,
// then the fault table with its bar chart, then one block per failed test (its
// lines and its picture). A block never splits across pages; one taller than
// a page gets a page of its own. Lengths are in any one unit (the painter's
// points).

#include "report/lot_report.h"

#include <vector>

namespace zepa {

struct LotPageMetrics {
    double pageHeight = 0;      // the printable area's height
    double lineHeight = 0;      // one line of text
    double gap = 0;             // between blocks, and below the header
    double chartHeight = 0;     // the fault table's bar chart
    double pictureHeight = 0;   // a failed test's wiring picture
};

enum class LotBlockKind { Summary, Pareto, FailedTest };

struct LotBlock {
    LotBlockKind kind = LotBlockKind::Summary;
    std::size_t index = 0;   // FailedTest: into LotReport::failed
    double top = 0;          // from the page's top
    double height = 0;
};

struct LotPage {
    std::vector<LotBlock> blocks;
};

// The header's height (its lines and the gap below them); the footer takes one line.
double lotHeaderHeight(const LotReport& report, const LotPageMetrics& metrics);
double lotBlockHeight(const LotReport& report, LotBlockKind kind, std::size_t index, const LotPageMetrics& metrics);

std::vector<LotPage> layOutLotReport(const LotReport& report, const LotPageMetrics& metrics);

}   // namespace zepa
