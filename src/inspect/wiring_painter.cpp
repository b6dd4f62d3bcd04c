#include "inspect/wiring_painter.h"

#include "ui/dialog_units.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QList>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

using zepa::DiagramSegment;
using zepa::DiagramTerminal;
using zepa::LinkMark;
using zepa::WiringDiagram;

namespace {

constexpr double kMargin = 10;             // round the layout, in layout units
constexpr double kLegendHeight = 24;       // the legend's row below the layout
constexpr double kLegendEntryWidth = 80;   // sample line and word
constexpr double kLegendSampleLength = 22;
constexpr double kTerminalRadius = 2.5;
constexpr double kLabelGap = 6;   // between a terminal dot and its label
constexpr double kFontPixels = 11;
constexpr double kTitleHeight = 26;   // the title line above the layout
constexpr double kTitlePixels = 13;
constexpr double kBarWidth = 4;         // a junction's bar, whatever its mark's stroke
constexpr double kCaptionHeight = 13;   // a junction's label, clear of the row above its bar
const QSizeF kEmptyPictureSize(240, 60);

const QColor kDark(0x20, 0x20, 0x20);
const QColor kMissingRed(0xc6, 0x28, 0x28);
const QColor kExtraOrange(0xef, 0x6c, 0x00);

bool hasMarks(const WiringDiagram& diagram)
{
    return std::any_of(diagram.segments.begin(), diagram.segments.end(),
                       [](const DiagramSegment& s) { return s.mark != LinkMark::Plain; })
           || std::any_of(diagram.junctions.begin(), diagram.junctions.end(),
                          [](const zepa::DiagramJunction& j) { return j.mark != LinkMark::Plain; });
}

QFont labelFont()
{
    // Sized in pixels so the painter's scale, not the device's resolution, sets its size.
    QFont font = dialogFont();
    font.setPixelSize(int(kFontPixels));
    return font;
}

QFont titleFont()
{
    QFont font = dialogFont();
    font.setPixelSize(int(kTitlePixels));
    font.setBold(true);
    return font;
}

QPointF pointOf(const zepa::DiagramPoint& p)
{
    return {p.x, p.y};
}

double titleHeight(const QString& title)
{
    return title.isEmpty() ? 0 : kTitleHeight;
}

double titleWidth(const QString& title)
{
    // Whole pixels, so the picture's files and images have the size it reports.
    return title.isEmpty() ? 0 : std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(title));
}

// One level spoke per member: from its end-A or end-B dot to the junction's bar.
void addSpokes(QList<QLineF>& lines, const WiringDiagram& diagram, const zepa::DiagramJunction& junction)
{
    for (int line : junction.linesA) {
        const QPointF from = pointOf(diagram.terminalAt('A', line));
        lines.append(QLineF(from, QPointF(junction.at.x, from.y())));
    }
    for (int line : junction.linesB) {
        const QPointF to = pointOf(diagram.terminalAt('B', line));
        lines.append(QLineF(QPointF(junction.at.x, to.y()), to));
    }
}

void paintNoWiring(QPainter& painter)
{
    painter.setPen(kDark);
    painter.drawText(QRectF(QPointF(), kEmptyPictureSize), Qt::AlignCenter, QString::fromLatin1(kNoWiringText));
}

// Marks in the order they are listed, so an extra link's thick line lies over
// the thin ones it crosses.
void paintSegments(QPainter& painter, const WiringDiagram& diagram)
{
    // One call per mark: a heavily shorted 40-pin cable has 1681 links.
    for (LinkMark mark : {LinkMark::Plain, LinkMark::Matching, LinkMark::Missing, LinkMark::Extra}) {
        QList<QLineF> lines;
        for (const DiagramSegment& segment : diagram.segments) {
            if (segment.mark == mark)
                lines.append(QLineF(pointOf(segment.from), pointOf(segment.to)));
        }
        for (const zepa::DiagramJunction& junction : diagram.junctions) {
            if (junction.mark == mark)
                addSpokes(lines, diagram, junction);
        }
        if (lines.isEmpty())
            continue;
        painter.setPen(wiringLinkPen(mark));
        painter.drawLines(lines);
    }
}

// The junctions' bars over their spokes, solid so a bar of many members reads
// as one stroke rather than a column of dashes, in the mark's colour; the
// members' names on a white ground above each bar.
void paintJunctions(QPainter& painter, const WiringDiagram& diagram)
{
    for (const zepa::DiagramJunction& junction : diagram.junctions) {
        QPen bar = wiringLinkPen(junction.mark);
        bar.setStyle(Qt::SolidLine);
        bar.setCapStyle(Qt::SquareCap);
        bar.setWidthF(kBarWidth);
        painter.setPen(bar);
        painter.drawLine(QPointF(junction.at.x, junction.top), QPointF(junction.at.x, junction.bottom));

        const QString caption = junctionCaption(junction);
        painter.setPen(kDark);
        const double width = QFontMetricsF(painter.font()).horizontalAdvance(caption) + 6;
        const QRectF above(junction.at.x - width / 2, junction.top - 3 - kCaptionHeight, width, kCaptionHeight);
        painter.fillRect(above, Qt::white);
        painter.drawText(above, Qt::AlignCenter, caption);
    }
}

void paintTerminals(QPainter& painter, const WiringDiagram& diagram)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDark);
    for (const DiagramTerminal& terminal : diagram.terminals)
        painter.drawEllipse(pointOf(terminal.at), kTerminalRadius, kTerminalRadius);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(kDark);
    for (const DiagramTerminal& terminal : diagram.terminals) {
        const double top = terminal.at.y - zepa::kRowPitch / 2;
        const double width = zepa::kLabelWidth - kLabelGap;
        if (terminal.end == 'A') {
            painter.drawText(QRectF(terminal.at.x - zepa::kLabelWidth, top, width, zepa::kRowPitch),
                             Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(terminal.label));
        } else {
            painter.drawText(QRectF(terminal.at.x + kLabelGap, top, width, zepa::kRowPitch),
                             Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(terminal.label));
        }
    }
}

void paintLegend(QPainter& painter, const WiringDiagram& diagram)
{
    const std::array<LinkMark, 3> marks{LinkMark::Matching, LinkMark::Missing, LinkMark::Extra};
    double x = (diagram.width - kLegendEntryWidth * marks.size()) / 2;
    const double y = diagram.height + kLegendHeight / 2;
    for (LinkMark mark : marks) {
        painter.setPen(wiringLinkPen(mark));
        painter.drawLine(QPointF(x, y), QPointF(x + kLegendSampleLength, y));
        painter.setPen(kDark);
        painter.drawText(QRectF(x + kLegendSampleLength + kLabelGap, y - kLegendHeight / 2,
                                kLegendEntryWidth - kLegendSampleLength - kLabelGap, kLegendHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(zepa::markWord(mark)));
        x += kLegendEntryWidth;
    }
}

}   // namespace

QSizeF wiringPictureSize(const WiringDiagram& diagram, const QString& title)
{
    const QSizeF layout = diagram.terminals.empty()
                              ? kEmptyPictureSize
                              : QSizeF(diagram.width + 2 * kMargin,
                                       diagram.height + 2 * kMargin + (hasMarks(diagram) ? kLegendHeight : 0));
    return {std::max(layout.width(), titleWidth(title) + 2 * kMargin), layout.height() + titleHeight(title)};
}

QTransform wiringPictureTransform(const WiringDiagram& diagram, const QRectF& target, const QString& title)
{
    const QSizeF natural = wiringPictureSize(diagram, title);
    const double scale = std::min(target.width() / natural.width(), target.height() / natural.height());
    const QPointF corner = target.center() - QPointF(natural.width(), natural.height()) * scale / 2;
    // The layout sits a margin in from the picture's corner, below the title and
    // centred across a title wider than itself; an empty picture has no margin.
    const double margin = diagram.terminals.empty() ? 0 : kMargin;
    const double layoutWidth = diagram.terminals.empty() ? kEmptyPictureSize.width() : diagram.width + 2 * kMargin;
    QTransform transform;
    transform.translate(corner.x(), corner.y());
    transform.scale(scale, scale);
    transform.translate((natural.width() - layoutWidth) / 2 + margin, titleHeight(title) + margin);
    return transform;
}

QString junctionCaption(const zepa::DiagramJunction& junction)
{
    return QString::fromStdString(zepa::junctionShortName(junction));
}

QPen wiringLinkPen(LinkMark mark)
{
    switch (mark) {
    case LinkMark::Plain:
    case LinkMark::Matching:
        break;
    case LinkMark::Missing: {
        QPen pen(kMissingRed, 2.0, Qt::CustomDashLine, Qt::FlatCap);
        pen.setDashPattern({3, 2});
        return pen;
    }
    case LinkMark::Extra: {
        QPen pen(kExtraOrange, 3.0, Qt::CustomDashLine, Qt::FlatCap);
        pen.setDashPattern({4, 1, 1, 1});
        return pen;
    }
    }
    return QPen(kDark, 1.5, Qt::SolidLine, Qt::RoundCap);
}

void paintWiringDiagram(QPainter& painter, const WiringDiagram& diagram, const QRectF& target, const QString& title)
{
    if (target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setTransform(wiringPictureTransform(diagram, target, title), true);
    if (!title.isEmpty()) {
        // The title line spans the whole picture, above the layout's margin.
        const QSizeF natural = wiringPictureSize(diagram, title);
        const double margin = diagram.terminals.empty() ? 0 : kMargin;
        const double layoutWidth = diagram.terminals.empty() ? kEmptyPictureSize.width() : diagram.width + 2 * kMargin;
        const double left = -((natural.width() - layoutWidth) / 2 + margin);
        painter.setFont(titleFont());
        painter.setPen(kDark);
        painter.drawText(QRectF(left + kMargin, -kTitleHeight - margin, natural.width() - 2 * kMargin, kTitleHeight),
                         Qt::AlignLeft | Qt::AlignBottom, title);
    }
    painter.setFont(labelFont());
    if (diagram.terminals.empty()) {
        paintNoWiring(painter);
    } else {
        paintSegments(painter, diagram);
        paintJunctions(painter, diagram);
        paintTerminals(painter, diagram);
        if (hasMarks(diagram))
            paintLegend(painter, diagram);
    }
    painter.restore();
}
