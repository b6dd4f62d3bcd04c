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

// The program's one font: a narrow sans-serif 10 pixels high (7.5 points at
// 96 dpi). The list's columns are fixed in pixels, so the font is too: any
// 64-character wiring text fits its 360-pixel column, which a regular-width
// face of that size does not.
QFont dialogFont();
