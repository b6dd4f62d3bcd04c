#pragma once
// Paints the wiring picture onto any paint device: the window, an image, an SVG
// or a PDF file all go through paintWiringDiagram, so they show the same thing.
//
// Drawn in layout units (one unit one pixel at the natural size), with a margin
// round the layout and a legend below it when the links carry marks:
//   - terminals: a dot at each line's end, labelled "A01".."AGD" on the left and
//     "B01".."BGD" on the right;
//   - a plain link (no reference), or one that matches the reference: a thin
//     solid dark line;
//   - a missing link: a red dashed line of middle weight;
//   - an extra link: a thick orange dash-dot line;
//   - a junction (a net joining several lines at both ends): a level spoke from
//     each member's dot, in the style of its mark, to one solid upright bar in
//     the mark's colour, and the members' names above the bar.
// Weight and dash tell the marks apart without their colours; the legend shows
// each style with the word the list of links uses ("matches", "missing", "extra").
// A diagram without terminals (empty or damaged record) paints "No wiring to draw".
// A picture with a title (saved files) carries it in a line above the layout.

#include "inspect/wiring_diagram.h"

#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

class QPainter;

// The text an empty picture shows.
inline constexpr const char* kNoWiringText = "No wiring to draw";

// The picture's size in pixels at scale 1: the title line (when `title` is not
// empty), the layout, its margin and the legend.
QSizeF wiringPictureSize(const zepa::WiringDiagram& diagram, const QString& title = {});

// How layout units map into `target`: scaled to fit, proportions kept, centred.
// Windows use it to find the terminal or segment under the mouse.
QTransform wiringPictureTransform(const zepa::WiringDiagram& diagram, const QRectF& target, const QString& title = {});

// The pen a segment with `mark` is drawn with, in layout units.
QPen wiringLinkPen(zepa::LinkMark mark);

// Paints `diagram` scaled to fit `target`, keeping its proportions. Leaves the
// painter's state as it found it; does not fill the background.
void paintWiringDiagram(QPainter& painter, const zepa::WiringDiagram& diagram, const QRectF& target,
                        const QString& title = {});

// The words above a junction's bar, its members: "A01-A40, AGD, B01-B40, BGD".
QString junctionCaption(const zepa::DiagramJunction& junction);
