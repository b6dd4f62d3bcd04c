#pragma once
// What the printed report needs of a page: its printable size, a way on to the
// next page, ruling lines and boxed single-line texts in one of two fonts, all
// in whole points from the top-left corner of the printable area. CPrintRX
// paints it onto any Qt paint device (a printer, a PDF, an image); the layout
// tests record the calls.

#include "print/box_text.h"

#include <cstdint>
#include <string>

namespace zepa {

// A solid pen: its width in device pixels and its colour as 0xRRGGBB.
struct LinePen {
    int widthPixels = 1;
    std::uint32_t rgb = 0x000000;
    bool operator==(const LinePen&) const = default;
};

// The report's two fonts: "Arial" (fixed pitch asked for) at 10 points, and at
// 25 points for the title, both of weight 400.
enum FontStyle { FONT_NORMAL, FONT_LARGE };

inline constexpr int kNormalFontPoints = 10;
inline constexpr int kLargeFontPoints = 25;

class PrintEngine {
public:
    virtual ~PrintEngine() = default;

    // Printable width and height in points.
    virtual int pageWidthPt() const = 0;
    virtual int pageHeightPt() const = 0;
    // Ends the current page and starts the next. The first page is open from the start.
    virtual void nextPage() = 0;
    // The font of the texts drawn from now on; FONT_NORMAL at the start.
    virtual void selectFont(FontStyle style) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2, const LinePen& pen) = 0;
    // Draws `text` (8-bit, one line) in the current font, placed in `box` by
    // `flags` (TEXT_HCENTER, TEXT_VCENTER, TEXT_RIGHT), black on white.
    virtual void drawBoxText(const std::string& text, const BoxPt& box, int flags) = 0;
};

}   // namespace zepa
