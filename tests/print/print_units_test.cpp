// The print engine's arithmetic: unit conversions and text placement in a box.

#include "print/box_text.h"
#include "print/print_units.h"

#include <gtest/gtest.h>

#include <string>

namespace zepa {
namespace {

// One table row for either direction. `value` is in the unit being converted from, `expected` in
// the unit converted to, and `name` only labels a failure.
struct Conversion {
    const char* name;
    int value;
    int dpi;
    int expected;
};

// A point is 1/72 inch, so each result is value * dpi / 72: 20 points at 600 dpi give 166.67,
// hence 167. Plain truncation would fail here, and so would rounding halves down, since 531 * 300
// / 72 = 2212.5 must give 2213.
TEST(PrintUnits, PointsToPixelsRoundsHalvesAwayFromZero)
{
    const Conversion cases[] = {
        {"line start x at 600 dpi", 20, 600, 167},
        {"line end x at 600 dpi", 551, 600, 4592},
        {"line y at 600 dpi", 70, 600, 583},
        {"ten-point font", 10, 600, 83},
        {"25-point font", 25, 600, 208},
        {"negative rounds down in magnitude", -20, 600, -167},
        {"exact half rounds up", 3, 12, 1},
        {"negative exact half rounds away", -3, 12, -1},
        {"odd half at 300 dpi", 531, 300, 2213},
        {"zero", 0, 600, 0},
        {"no resolution gives zero, not a crash", 20, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointsToPixels(c.value, c.dpi), c.expected) << c.name;
}

// The inverse scale, value * 72 / dpi: 4760 pixels at 600 dpi are 571.2 points, hence 571, and
// 6814 are 817.68, hence 818. A resolution of 0 must yield 0 rather than divide by it.
TEST(PrintUnits, PixelsToPointsRoundsTheSameWay)
{
    const Conversion cases[] = {
        {"worked page width", 4760, 600, 571}, {"worked page height", 6814, 600, 818},
        {"just below a half", 6817, 600, 818}, {"exact half", 1, 144, 1},
        {"negative exact half", -1, 144, -1},  {"negative", -4592, 600, -551},
        {"no resolution", 100, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixelsToPoints(c.value, c.dpi), c.expected) << c.name;
}

// The box is in points, while `cx` and `cy` are the text's width and height in pixels. `expected`
// is the pixel where the text's top-left corner goes.
struct Placement {
    const char* name;
    BoxPt box;
    int flags;
    int cx;
    int cy;
    PrinterDpi dpi;
    PixelPoint expected;
};

// Box (20, 70, 551, 90) at 600 dpi: left 167, width 4425, top 583, height 167.
constexpr BoxPt kBox{20, 70, 551, 90};
constexpr PrinterDpi k600{600, 600};

// Text larger than its box would otherwise start before it: centring 5000 pixels gives 167 + 2212
// - 2500 = -121, which is held at 167. Likewise a height of 400 gives 583 + 83 - 200 = 466, held
// at 583.
TEST(BoxTextPlacement, FollowsTheFlagsAndClampsToTheBoxStart)
{
    // Centring wins when it is combined with right alignment. Bit 8 has no effect, so 10 (8 + 2)
    // places text just as 2 does, centred vertically only.
    const Placement cases[] = {
        {"left, top", kBox, 0, 100, 93, k600, {167, 583}},
        {"centred horizontally", kBox, TEXT_HCENTER, 100, 93, k600, {167 + 2212 - 50, 583}},
        {"both horizontal flags centre", kBox, TEXT_HCENTER | TEXT_RIGHT, 100, 93, k600, {2329, 583}},
        {"right-aligned", kBox, TEXT_RIGHT, 100, 93, k600, {167 + 4425 - 100, 583}},
        {"odd text width halves towards zero", kBox, TEXT_HCENTER, 101, 93, k600, {2329, 583}},
        {"centred vertically", kBox, TEXT_VCENTER, 100, 93, k600, {167, 583 + 83 - 46}},
        {"centred both ways", kBox, TEXT_HCENTER | TEXT_VCENTER, 100, 93, k600, {2329, 620}},
        {"wide centred text starts at the left edge", kBox, TEXT_HCENTER, 5000, 93, k600, {167, 583}},
        {"wide right-aligned text starts at the left edge", kBox, TEXT_RIGHT, 5000, 93, k600, {167, 583}},
        {"tall text starts at the top edge", kBox, TEXT_VCENTER, 100, 400, k600, {167, 583}},
        {"box of zero height", {20, 70, 551, 70}, TEXT_VCENTER, 100, 93, k600, {167, 583}},
        {"flag 8 is ignored", kBox, 8, 100, 93, k600, {167, 583}},
        {"flags 10 act as 2", kBox, 10, 100, 93, k600, {167, 620}},
        // 300 dpi across, 600 down: x and y use their own resolution.
        {"each axis its own resolution", kBox, TEXT_HCENTER | TEXT_VCENTER, 100, 93, {300, 600}, {83 + 1106 - 50, 620}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeBoxText(c.box, c.flags, c.cx, c.cy, c.dpi), c.expected) << c.name;
}

}   // namespace
}   // namespace zepa
