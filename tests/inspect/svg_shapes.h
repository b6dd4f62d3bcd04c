#pragma once
// Reads back what Qt's SVG generator wrote: its lines, dots and texts, each in
// the picture's own coordinates (every enclosing group's transform applied),
// with the stroke a line was drawn with; and the wiring picture's links, named
// by the labels at their ends, whether drawn as a line between two terminals'
// dots or as level spokes meeting a junction's upright bar.

#include <QFile>
#include <QPointF>
#include <QRegularExpression>
#include <QString>
#include <QTransform>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace zepa::test {

struct SvgLine {
    QPointF from;
    QPointF to;
    QString stroke;     // "#c62828"
    double width = 0;   // in picture units
    QString dashes;     // "6,4"; empty for a solid line
};

struct SvgText {
    QString text;
    QPointF baseline;   // where the text starts, on its baseline
    double size = 0;    // font size, in picture units
};

struct SvgShapes {
    bool read = false;
    QRectF viewBox;
    std::vector<SvgLine> lines;
    std::vector<QPointF> dots;        // the terminals' dots
    std::vector<SvgLine> junctions;   // the upright bars a junction's spokes meet, not among `lines`
    std::vector<SvgText> texts;
};

namespace detail {

inline QTransform svgMatrix(const QString& attribute)
{
    static const QRegularExpression matrix(QStringLiteral("matrix\\(([^)]*)\\)"));
    const QRegularExpressionMatch match = matrix.match(attribute);
    if (!match.hasMatch())
        return {};
    const QStringList v = match.captured(1).split(QLatin1Char(','));
    if (v.size() != 6)
        return {};
    return QTransform(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble(), v[4].toDouble(),
                      v[5].toDouble());
}

// The presentation attributes a group hands down to what it holds.
struct SvgGroup {
    QTransform transform;
    QString stroke;
    double width = 1;
    QString dashes;
    double fontSize = 0;
};

}   // namespace detail

inline SvgShapes readSvgShapes(const QString& path)
{
    SvgShapes shapes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return shapes;
    QXmlStreamReader xml(&file);
    std::vector<detail::SvgGroup> groups{{}};
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("g")) {
            groups.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const detail::SvgGroup& inner = groups.back();
        if (xml.name() == QLatin1String("svg")) {
            const QStringList box = a.value(QLatin1String("viewBox")).toString().split(QLatin1Char(' '));
            if (box.size() == 4)
                shapes.viewBox = QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble());
        } else if (xml.name() == QLatin1String("g")) {
            detail::SvgGroup group = inner;
            if (a.hasAttribute(QLatin1String("transform")))
                group.transform = detail::svgMatrix(a.value(QLatin1String("transform")).toString()) * inner.transform;
            if (a.hasAttribute(QLatin1String("stroke")))
                group.stroke = a.value(QLatin1String("stroke")).toString();
            if (a.hasAttribute(QLatin1String("stroke-width")))
                group.width = a.value(QLatin1String("stroke-width")).toDouble();
            group.dashes = a.value(QLatin1String("stroke-dasharray")).toString();
            if (a.hasAttribute(QLatin1String("font-size")))
                group.fontSize = a.value(QLatin1String("font-size")).toDouble();
            groups.push_back(group);
        } else if (xml.name() == QLatin1String("polyline") || xml.name() == QLatin1String("line")) {
            QPointF from, to;
            if (xml.name() == QLatin1String("line")) {
                from = {a.value(QLatin1String("x1")).toDouble(), a.value(QLatin1String("y1")).toDouble()};
                to = {a.value(QLatin1String("x2")).toDouble(), a.value(QLatin1String("y2")).toDouble()};
            } else {
                const QStringList points =
                    a.value(QLatin1String("points")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (points.size() != 2)
                    continue;
                const QStringList p = points[0].split(QLatin1Char(','));
                const QStringList q = points[1].split(QLatin1Char(','));
                from = {p.value(0).toDouble(), p.value(1).toDouble()};
                to = {q.value(0).toDouble(), q.value(1).toDouble()};
            }
            // Stroke widths scale with the group's transform (uniform here).
            const double scale = std::sqrt(std::abs(inner.transform.determinant()));
            shapes.lines.push_back(
                {inner.transform.map(from), inner.transform.map(to), inner.stroke, inner.width * scale, inner.dashes});
        } else if (xml.name() == QLatin1String("circle")) {
            const QPointF centre = inner.transform.map(
                QPointF(a.value(QLatin1String("cx")).toDouble(), a.value(QLatin1String("cy")).toDouble()));
            shapes.dots.push_back(centre);
        } else if (xml.name() == QLatin1String("text")) {
            const QPointF at(a.value(QLatin1String("x")).toDouble(), a.value(QLatin1String("y")).toDouble());
            const double size = a.hasAttribute(QLatin1String("font-size"))
                                    ? a.value(QLatin1String("font-size")).toDouble()
                                    : inner.fontSize;
            const double scale = std::sqrt(std::abs(inner.transform.determinant()));
            shapes.texts.push_back({xml.readElementText(), inner.transform.map(at), size * scale});
        }
    }
    // A line standing upright between the columns, on no terminal's dot, is a junction's bar.
    const auto onDot = [&](QPointF p) {
        for (const QPointF& dot : shapes.dots) {
            if (std::hypot(dot.x() - p.x(), dot.y() - p.y()) < 0.01)
                return true;
        }
        return false;
    };
    std::vector<SvgLine> lines;
    for (const SvgLine& line : shapes.lines) {
        const bool bar = std::abs(line.from.x() - line.to.x()) < 0.01 && !onDot(line.from) && !onDot(line.to);
        (bar ? shapes.junctions : lines).push_back(line);
    }
    shapes.lines = std::move(lines);
    shapes.read = !xml.hasError();
    return shapes;
}

namespace detail {

inline bool onePointOf(const std::vector<QPointF>& points, QPointF p)
{
    for (const QPointF& point : points) {
        if (std::hypot(point.x() - p.x(), point.y() - p.y()) < 0.01)
            return true;
    }
    return false;
}

// The bar that `p` lies on, if any.
inline const SvgLine* barAt(const std::vector<SvgLine>& bars, QPointF p)
{
    for (const SvgLine& bar : bars) {
        const double top = std::min(bar.from.y(), bar.to.y());
        const double bottom = std::max(bar.from.y(), bar.to.y());
        if (std::abs(bar.from.x() - p.x()) < 0.01 && p.y() > top - 0.01 && p.y() < bottom + 0.01)
            return &bar;
    }
    return nullptr;
}

// The label on a terminal dot's row whose start lies nearest across.
inline QString labelAt(const SvgShapes& shapes, QPointF p)
{
    QString best;
    double bestDistance = std::numeric_limits<double>::max();
    for (const SvgText& text : shapes.texts) {
        const double middle = text.baseline.y() - 0.35 * text.size;
        const double across = std::abs(text.baseline.x() - p.x());
        if (std::abs(middle - p.y()) < 0.8 * text.size && across < bestDistance) {
            best = text.text;
            bestDistance = across;
        }
    }
    return best;
}

}   // namespace detail

// The wiring picture's reading of a line: the labels beside its two ends,
// "A02-B03", or "" when an end is not on a terminal's dot (the legend's
// samples, a junction's spokes).
inline QString linkNameOf(const SvgShapes& shapes, const SvgLine& line)
{
    if (!detail::onePointOf(shapes.dots, line.from) || !detail::onePointOf(shapes.dots, line.to))
        return {};
    const bool leftToRight = line.from.x() < line.to.x();
    return detail::labelAt(shapes, leftToRight ? line.from : line.to) + QLatin1Char('-')
           + detail::labelAt(shapes, leftToRight ? line.to : line.from);
}

struct SvgLink {
    QString name;          // "A02-B03"
    const SvgLine* line;   // the line that draws it, or one of its junction's spokes
};

// Every link the picture shows: one per line between two terminals' dots, and
// for each junction one from each end-A member to each end-B member, whose
// spokes run level from the members' dots to the junction's bar.
inline std::vector<SvgLink> drawnLinks(const SvgShapes& shapes)
{
    std::vector<SvgLink> links;
    struct Members {
        std::vector<QString> endA, endB;
        const SvgLine* spoke = nullptr;
    };
    std::map<const SvgLine*, Members> junctions;
    for (const SvgLine& line : shapes.lines) {
        const QString name = linkNameOf(shapes, line);
        if (!name.isEmpty()) {
            links.push_back({name, &line});
            continue;
        }
        for (const auto& [member, end] : {std::pair{line.from, line.to}, std::pair{line.to, line.from}}) {
            const SvgLine* bar = detail::barAt(shapes.junctions, end);
            if (!detail::onePointOf(shapes.dots, member) || !bar)
                continue;
            Members& junction = junctions[bar];
            const QString label = detail::labelAt(shapes, member);
            (label.startsWith(QLatin1Char('A')) ? junction.endA : junction.endB).push_back(label);
            junction.spoke = &line;
        }
    }
    for (const auto& [at, junction] : junctions) {
        for (const QString& a : junction.endA) {
            for (const QString& b : junction.endB)
                links.push_back({a + QLatin1Char('-') + b, junction.spoke});
        }
    }
    return links;
}

}   // namespace zepa::test
