#pragma once
// Where a single-line text goes inside a box: the placement rule of drawBoxText.

namespace zepa {

// Placement flags of drawBoxText; all other bits are ignored.
inline constexpr int TEXT_HCENTER = 1;   // centre horizontally; TEXT_RIGHT is then ignored
inline constexpr int TEXT_VCENTER = 2;   // centre vertically
inline constexpr int TEXT_RIGHT = 4;     // right end of the text on the box's right edge

// A box in points from the top-left corner of the printable area.
struct BoxPt {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// The printer's pixels per inch, horizontally and vertically.
struct PrinterDpi {
    int x = 0;
    int y = 0;
};

// Top-left corner, in device pixels, of a text of cx × cy pixels placed in `box`.
// A centred or right-aligned text never starts left of the box, a vertically
// centred one never above it; nothing is clipped on the other sides.
PixelPoint placeBoxText(const BoxPt& box, int flags, int cx, int cy, PrinterDpi dpi);

}   // namespace zepa
