#pragma once
// Dialog units, the measure of the window templates: a quarter of the dialog
// font's average character width across and an eighth of its height down, so
// a template keeps its proportions whatever font the desktop uses.

#include <QRect>
#include <QSize>

class QFont;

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
