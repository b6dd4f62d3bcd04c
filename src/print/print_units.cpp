#include "print/print_units.h"

#include <cstdint>
#include <limits>

namespace zepa {

namespace {

// a × b / c rounded to the nearest integer, halves away from zero, held in 64
// bits so that no product overflows. A resolution of zero or less gives 0
// rather than a division by zero; results beyond int saturate.
int mulDivRounded(int a, int b, int c)
{
    if (c <= 0)
        return 0;
    const std::int64_t product = std::int64_t(a) * b;
    const std::int64_t magnitude = product < 0 ? -product : product;
    std::int64_t rounded = (magnitude * 2 + c) / (std::int64_t(c) * 2);
    if (product < 0)
        rounded = -rounded;
    if (rounded > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (rounded < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(rounded);
}

}   // namespace

int pointsToPixels(int points, int dpi)
{
    return mulDivRounded(points, dpi, kPointsPerInch);
}

int pixelsToPoints(int pixels, int dpi)
{
    return mulDivRounded(pixels, kPointsPerInch, dpi);
}

}   // namespace zepa
