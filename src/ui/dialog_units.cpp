/*
 * Converts template measures into pixels from the metrics of one font, taken once at construction,
 * and supplies the fonts for windows and result cells. The integer arithmetic rounds to the
 * nearest pixel.
 */
#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average width over the 52 letters, rounded.
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halves are rounded up: a total of 338 gives 13 per letter pair, then 14 / 2 = 7 for an
    // average of 6.5.
    baseWidth_ = (letters / 26 + 1) / 2;
    baseHeight_ = metrics.height();
}

QSize DialogUnits::size(int width, int height) const
{
    return {toPixelsX(width), toPixelsY(height)};
}

QRect DialogUnits::rect(int x, int y, int width, int height) const
{
    // Position and size are rounded separately: with a base width of 6, x 1 and width 1 give 2 + 2
    // pixels, while 2 units give 3.
    return {toPixelsX(x), toPixelsY(y), toPixelsX(width), toPixelsY(height)};
}

int DialogUnits::toPixelsX(int units) const
{
    return (units * baseWidth_ + 2) / 4;
}

int DialogUnits::toPixelsY(int units) const
{
    return (units * baseHeight_ + 4) / 8;
}

QFont dialogFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

QFont resultCellFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial Narrow")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    return font;
}
