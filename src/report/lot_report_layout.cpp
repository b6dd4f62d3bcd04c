/*
 * Measures the report's blocks and stacks them onto pages from top to bottom. Heights come from
 * the same text functions the painter draws with, so a change to what a block shows must be made
 * in both places or blocks will overlap.
 */
#include "report/lot_report_layout.h"

#include "report/lot_report_text.h"

namespace zepa {

double lotHeaderHeight(const LotReport& report, const LotPageMetrics& metrics)
{
    return double(lotReportHeaderLines(report).size()) * metrics.lineHeight + metrics.gap;
}

double lotBlockHeight(const LotReport& report, LotBlockKind kind, std::size_t index, const LotPageMetrics& metrics)
{
    switch (kind) {
    case LotBlockKind::Summary:
        return double(lotReportSummaryLines(report).size()) * metrics.lineHeight;
    case LotBlockKind::Pareto:
        // The title, a row per kind (or none), and the chart when there is something to chart.
        return double(1 + paretoRows(report).size()) * metrics.lineHeight
               + (report.pareto.empty() ? 0 : metrics.gap + metrics.chartHeight);
    case LotBlockKind::FailedTest:
        return double(failedTestLines(report, report.failed[index]).size()) * metrics.lineHeight
               + metrics.pictureHeight;
    }
    return 0;
}

std::vector<LotPage> layOutLotReport(const LotReport& report, const LotPageMetrics& metrics)
{
    std::vector<LotBlock> blocks = {{LotBlockKind::Summary, 0, 0, 0}, {LotBlockKind::Pareto, 0, 0, 0}};
    for (std::size_t i = 0; i < report.failed.size(); ++i)
        blocks.push_back({LotBlockKind::FailedTest, i, 0, 0});

    const double top = lotHeaderHeight(report, metrics);
    const double bottom = metrics.pageHeight - metrics.lineHeight - metrics.gap;   // above the footer
    std::vector<LotPage> pages(1);
    double y = top;
    for (LotBlock block : blocks) {
        block.height = lotBlockHeight(report, block.kind, block.index, metrics);
        const bool pageHasBlocks = !pages.back().blocks.empty();
        // With top 20, bottom 95 and gap 3, blocks of 30 and 40 end at 50 and 93 and share a page;
        // a third would start at 96 and moves on. An empty page accepts a block of any height, so
        // an oversized one doesn't leave a blank page before it.
        if (pageHasBlocks && y + block.height > bottom) {
            pages.emplace_back();
            y = top;
        }
        block.top = y;
        pages.back().blocks.push_back(block);
        y += block.height + metrics.gap;
    }
    return pages;
}

}   // namespace zepa
