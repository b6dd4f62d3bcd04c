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

// The windows' 8-point sans-serif font. The list's fixed column widths are
// made for it: a row's 64-character wiring texts fit their 360-pixel columns.
QFont dialogFont();
