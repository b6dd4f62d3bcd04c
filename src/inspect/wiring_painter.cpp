#include "inspect/wiring_painter.h"

#include "ui/dialog_units.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPainter>

#include <algorithm>
#include <array>

using zepa::DiagramSegment;
using zepa::DiagramTerminal;
using zepa::LinkMark;
using zepa::WiringDiagram;

namespace {

constexpr double kMargin = 10;              // round the layout, in layout units
constexpr double kLegendHeight = 24;        // the legend's row below the layout
constexpr double kLegendEntryWidth = 80;    // sample line and word
constexpr double kLegendSampleLength = 22;
constexpr double kTerminalRadius = 2.5;
constexpr double kLabelGap = 6;             // between a terminal dot and its label
constexpr double kFontPixels = 11;
const QSizeF kEmptyPictureSize(240, 60);

const QColor kDark(0x20, 0x20, 0x20);
const QColor kMissingRed(0xc6, 0x28, 0x28);
const QColor kExtraOrange(0xef, 0x6c, 0x00);

bool hasMarks(const WiringDiagram& diagram)
{
    return std::any_of(diagram.segments.begin(), diagram.segments.end(),
                       [](const DiagramSegment& s) { return s.mark != LinkMark::Plain; });
}

QFont labelFont()
{
    // Sized in pixels so the painter's scale, not the device's resolution, sets its size.
    QFont font = dialogFont();
    font.setPixelSize(int(kFontPixels));
    return font;
}

QPointF pointOf(const zepa::DiagramPoint& p)
{
    return {p.x, p.y};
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
        if (lines.isEmpty())
            continue;
        painter.setPen(wiringLinkPen(mark));
        painter.drawLines(lines);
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

}  // namespace

QSizeF wiringPictureSize(const WiringDiagram& diagram)
{
    if (diagram.terminals.empty())
        return kEmptyPictureSize;
    return {diagram.width + 2 * kMargin, diagram.height + 2 * kMargin + (hasMarks(diagram) ? kLegendHeight : 0)};
}

QTransform wiringPictureTransform(const WiringDiagram& diagram, const QRectF& target)
{
    const QSizeF natural = wiringPictureSize(diagram);
    const double scale = std::min(target.width() / natural.width(), target.height() / natural.height());
    const QPointF corner = target.center() - QPointF(natural.width(), natural.height()) * scale / 2;
    // The layout sits a margin in from the picture's corner; an empty picture has none.
    const double margin = diagram.terminals.empty() ? 0 : kMargin;
    QTransform transform;
    transform.translate(corner.x(), corner.y());
    transform.scale(scale, scale);
    transform.translate(margin, margin);
    return transform;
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

void paintWiringDiagram(QPainter& painter, const WiringDiagram& diagram, const QRectF& target)
{
    if (target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setTransform(wiringPictureTransform(diagram, target), true);
    painter.setFont(labelFont());
    if (diagram.terminals.empty()) {
        paintNoWiring(painter);
    } else {
        paintSegments(painter, diagram);
        paintTerminals(painter, diagram);
        if (hasMarks(diagram))
            paintLegend(painter, diagram);
    }
    painter.restore();
}
