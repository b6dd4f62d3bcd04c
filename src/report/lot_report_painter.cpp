/*
 * Paints a lot report page by page onto a paged device. LotReportPages starts the painter, lets
 * PagePainter measure fonts and lengths for that device, and has layOutLotReport place the blocks
 * with those metrics. Each paintNextPage call then draws one laid-out page, and finish closes the
 * painter and reports what went wrong. The state object holds the painter, the report and the
 * position between calls.
 */
#include "report/lot_report_painter.h"

#include "inspect/wiring_painter.h"
#include "report/lot_report_layout.h"
#include "report/lot_report_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr double kPointSize = 9.0;
constexpr double kGapMm = 4.0;
constexpr double kChartMm = 35.0;
constexpr double kPictureMm = 75.0;
const QColor kBarColor(0x4a, 0x6f, 0xa5);

QString qText(const std::string& text)
{
    return QString::fromStdString(text);
}

class PagePainter {
public:
    // Needs a painter that has already begun, since every metric is read from its device.
    // Millimetres become device dots through the resolution: at 600 dpi one millimetre is 600 /
    // 25.4, about 23.6 dots, so the 4 mm gap is about 94.
    PagePainter(QPainter& painter, const zepa::LotReport& report, double width)
        : painter_(painter), report_(report), width_(width), plain_(QStringLiteral("Liberation Sans")), bold_(plain_)
    {
        plain_.setPointSizeF(kPointSize);
        bold_.setPointSizeF(kPointSize);
        bold_.setBold(true);
        const double dotsPerMm = painter.device()->logicalDpiY() / 25.4;
        metrics_.lineHeight = QFontMetricsF(plain_, painter.device()).lineSpacing();
        metrics_.gap = kGapMm * dotsPerMm;
        metrics_.chartHeight = kChartMm * dotsPerMm;
        metrics_.pictureHeight = kPictureMm * dotsPerMm;
        metrics_.pageHeight = painter.device()->height();
    }

    const zepa::LotPageMetrics& metrics() const { return metrics_; }

    void paintPage(const zepa::LotPage& page, int number, int pages)
    {
        double y = 0;
        const std::vector<std::string> header = zepa::lotReportHeaderLines(report_);
        for (std::size_t i = 0; i < header.size(); ++i)
            y = line(y, header[i], i == 0 ? bold_ : plain_);
        painter_.setPen(QPen(Qt::black, 0));
        // The rule runs through the middle of the gap that lotHeaderHeight reserves below the
        // header, so it touches neither the header text nor the first block.
        painter_.drawLine(QPointF(0, y + metrics_.gap / 2), QPointF(width_, y + metrics_.gap / 2));
        for (const zepa::LotBlock& block : page.blocks) {
            switch (block.kind) {
            case zepa::LotBlockKind::Summary:
                paintSummary(block.top);
                break;
            case zepa::LotBlockKind::Pareto:
                paintPareto(block.top);
                break;
            case zepa::LotBlockKind::FailedTest:
                paintFailedTest(block);
                break;
            }
        }
        painter_.setFont(plain_);
        painter_.drawText(QRectF(0, metrics_.pageHeight - metrics_.lineHeight, width_, metrics_.lineHeight),
                          Qt::AlignHCenter | Qt::AlignVCenter, qText(zepa::pageFooter(number, pages)));
    }

private:
    // Draws one line of text and returns the y of the next, so callers chain the calls. Text too
    // wide for the page is cut with an ellipsis instead of wrapping, which keeps each line at the
    // one lineHeight the layout counted.
    double line(double y, const std::string& text, const QFont& font, double x = 0)
    {
        painter_.setFont(font);
        painter_.setPen(Qt::black);
        const QString elided =
            QFontMetricsF(font, painter_.device()).elidedText(qText(text), Qt::ElideRight, width_ - x);
        painter_.drawText(QRectF(x, y, width_ - x, metrics_.lineHeight), Qt::AlignLeft | Qt::AlignVCenter, elided);
        return y + metrics_.lineHeight;
    }

    void paintSummary(double y)
    {
        const std::vector<std::string> lines = zepa::lotReportSummaryLines(report_);
        for (std::size_t i = 0; i < lines.size(); ++i)
            y = line(y, lines[i], i >= 2 ? bold_ : plain_);
    }

    void paintPareto(double y)
    {
        y = line(y, zepa::paretoTitle(report_), bold_);
        const std::vector<zepa::ParetoRowText> rows = zepa::paretoRows(report_);
        // Both columns are right-aligned in boxes that start at 0 and end at 45 and 60 percent of
        // the width, so the digits line up whatever their length.
        const double countRight = width_ * 0.45, shareRight = width_ * 0.6;
        painter_.setFont(plain_);
        for (const zepa::ParetoRowText& row : rows) {
            const QRectF cell(0, y, width_, metrics_.lineHeight);
            painter_.drawText(cell.adjusted(metrics_.gap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, qText(row.kind));
            painter_.drawText(QRectF(0, y, countRight, metrics_.lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                              qText(row.count));
            painter_.drawText(QRectF(0, y, shareRight, metrics_.lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                              qText(row.share));
            if (!row.findings.empty())
                painter_.drawText(
                    QRectF(shareRight + metrics_.gap, y, width_ - shareRight - metrics_.gap, metrics_.lineHeight),
                    Qt::AlignLeft | Qt::AlignVCenter, qText("(" + row.findings + ")"));
            y += metrics_.lineHeight;
        }
        // The layout reserves chart space under the same condition. Without this return an empty
        // table would divide by zero for the pitch and call front() on an empty vector.
        if (report_.pareto.empty())
            return;
        // One bar per kind, largest first, as long as its count is to the largest.
        y += metrics_.gap;
        const double labelWidth = width_ * 0.25;
        const double barSpace = width_ * 0.6 - labelWidth;
        // The kinds share the chart's height equally, so 5 of them get 7 mm each of the 35. A bar
        // fills at most 70 percent of its share and is never taller than a text line.
        const double pitch = metrics_.chartHeight / double(report_.pareto.size());
        const double barHeight = std::min(pitch * 0.7, metrics_.lineHeight);
        const int largest = report_.pareto.front().cables;
        for (std::size_t i = 0; i < report_.pareto.size(); ++i) {
            const double top = y + pitch * double(i);
            const double barTop = top + (pitch - barHeight) / 2;
            painter_.setPen(Qt::black);
            painter_.drawText(QRectF(0, barTop, labelWidth - metrics_.gap, barHeight),
                              Qt::AlignRight | Qt::AlignVCenter, qText(rows[i].kind));
            // A kind with 3 cables against a largest of 6 gets half of barSpace. The longest bar
            // ends at 60 percent of the width, which leaves the rest for its label. The texts come
            // from rows[i], so paretoRows must keep the order of report_.pareto.
            const double length = barSpace * double(report_.pareto[i].cables) / double(largest);
            painter_.fillRect(QRectF(labelWidth, barTop, length, barHeight), kBarColor);
            const std::string label =
                rows[i].count + (rows[i].findings.empty() ? std::string() : " (" + rows[i].findings + ")");
            painter_.drawText(
                QRectF(labelWidth + length + metrics_.gap / 2, barTop, width_ - labelWidth - length, barHeight),
                Qt::AlignLeft | Qt::AlignVCenter, qText(label));
        }
    }

    void paintFailedTest(const zepa::LotBlock& block)
    {
        const zepa::FailedTest& failed = report_.failed[block.index];
        const std::vector<std::string> lines = zepa::failedTestLines(report_, failed);
        double y = block.top;
        for (std::size_t i = 0; i < lines.size(); ++i)
            y = line(y, lines[i], i == 0 ? bold_ : plain_);
        // The picture starts right below the last line, so lines and picture together fill exactly
        // the height lotBlockHeight gave the block.
        const QRectF picture(0, y, width_, metrics_.pictureHeight);
        paintWiringDiagram(painter_, failed.inspection.diagram, picture, qText(failed.inspection.pictureTitle));
    }

    QPainter& painter_;
    const zepa::LotReport& report_;
    double width_;
    QFont plain_, bold_;
    zepa::LotPageMetrics metrics_;
};

}   // namespace

// The declaration order is also a lifetime rule: pages refers to painter and to the report, and
// being declared later it is destroyed before them. The device is only referenced and must outlive
// this state.
struct LotReportPages::State {
    State(QPagedPaintDevice& onto, std::shared_ptr<const zepa::LotReport> painted)
        : device(onto), report(std::move(painted))
    {}
    QPagedPaintDevice& device;
    std::shared_ptr<const zepa::LotReport> report;
    QPainter painter;
    std::unique_ptr<PagePainter> pages;
    std::vector<zepa::LotPage> layout;
    std::size_t next = 0;
    bool failed = false;
};

LotReportPages::LotReportPages(QPagedPaintDevice& device, std::shared_ptr<const zepa::LotReport> report)
    : state_(std::make_unique<State>(device, std::move(report)))
{
    // If the device refuses the painter, pages stays null and the layout empty, so pageCount gives
    // 0 and paintNextPage returns false before touching either.
    if (!state_->painter.begin(&device)) {
        state_->failed = true;
        return;
    }
    state_->painter.setRenderHint(QPainter::Antialiasing);
    state_->pages = std::make_unique<PagePainter>(state_->painter, *state_->report, device.width());
    state_->layout = zepa::layOutLotReport(*state_->report, state_->pages->metrics());
}

LotReportPages::~LotReportPages()
{
    // Closes the painter when finish was never called, for instance after an abandoned job.
    if (state_->painter.isActive())
        state_->painter.end();
}

int LotReportPages::pageCount() const
{
    return int(state_->layout.size());
}

bool LotReportPages::paintNextPage()
{
    if (state_->failed || state_->next >= state_->layout.size())
        return false;
    const std::size_t i = state_->next;
    // Beginning the painter opened the first page, so only later ones are requested. A refusal is
    // remembered: further calls return false, and finish can report it.
    if (i > 0 && !state_->device.newPage()) {
        state_->failed = true;
        return false;
    }
    state_->pages->paintPage(state_->layout[i], int(i + 1), int(state_->layout.size()));
    ++state_->next;
    return true;
}

std::optional<zepa::PrintError> LotReportPages::finish()
{
    if (!state_->painter.isActive())
        return zepa::PrintError::DocumentRefused;
    // The painter is ended before the failed flag is looked at, so the document is closed even
    // after a refused page. If ending fails too, DocumentRefused takes precedence. Call finish
    // once, as a second call finds the painter inactive and answers DocumentRefused.
    if (!state_->painter.end())
        return zepa::PrintError::DocumentRefused;
    if (state_->failed)
        return zepa::PrintError::PageRefused;
    return std::nullopt;
}
