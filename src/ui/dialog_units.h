#pragma once
// Dialog units, the measure of the window templates: a quarter of the dialog
// font's average character width across and an eighth of its height down, so
// a template keeps its proportions whatever font the desktop uses.

#include <QFont>
#include <QRect>
#include <QSize>

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    QSize size(int width, int height) const;
    QRect rect(int x, int y, int width, int height) const;

private:
    int toPixelsX(int units) const;
    int toPixelsY(int units) const;

    int baseWidth_;
    int baseHeight_;
};

// The windows' 8-point sans-serif font: the dialog units of every window and
// every control but the result list's cells are measured and drawn in it.
QFont dialogFont();

// The result list's cells: a narrow sans-serif 10 pixels high (7.5 points at
// 96 dpi). The wiring columns are fixed at 360 pixels, and any 64-character
// wiring text fits them only in a narrow face of that size; the windows keep
// the dialog font so their layout stays as it is.
QFont resultCellFont();
