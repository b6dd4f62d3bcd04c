#pragma once
// The print engine's page coordinates are whole points (1/72 inch); the printer
// works in device pixels. Both conversions round halves away from zero.

namespace zepa {

inline constexpr int kPointsPerInch = 72;

// points × dpi / 72, rounded to the nearest pixel, halves away from zero.
int pointsToPixels(int points, int dpi);
// pixels × 72 / dpi, rounded the same way.
int pixelsToPoints(int pixels, int dpi);

// The integer half of n, rounded towards zero (the placement of centred texts).
constexpr int halfTowardZero(int n)
{
    return n / 2;
}

}   // namespace zepa
