/*
 * Converts a box from points to printer pixels, each axis at its own resolution, and finds the
 * text's corner in it.
 */
#include "print/box_text.h"

#include "print/print_units.h"

#include <algorithm>

namespace zepa {

PixelPoint placeBoxText(const BoxPt& box, int flags, int cx, int cy, PrinterDpi dpi)
{
    const int left = pointsToPixels(box.left, dpi.x);
    const int width = pointsToPixels(box.right - box.left, dpi.x);
    const int top = pointsToPixels(box.top, dpi.y);
    const int height = pointsToPixels(box.bottom - box.top, dpi.y);

    // In a width of 100, a centred text of 40 starts at left + 30; one of 140 is held at left.
    int x = left;
    if (flags & TEXT_HCENTER)
        x = std::max(left, left + halfTowardZero(width) - halfTowardZero(cx));
    else if (flags & TEXT_RIGHT)
        x = std::max(left, left + width - cx);

    int y = top;
    if (flags & TEXT_VCENTER)
        y = std::max(top, top + halfTowardZero(height) - halfTowardZero(cy));

    return {x, y};
}

}   // namespace zepa
