#pragma once
// The print engine's font table: up to ten font families, each ready in four
// styles. The table keeps the descriptions; the printer layer makes the real
// fonts from them.

#include <array>
#include <optional>
#include <string>

namespace zepa {

// Styles of a font slot.
inline constexpr int FONT_NORMAL = 0;        // as described
inline constexpr int FONT_HEAVY = 1;         // as described, weight 900
inline constexpr int FONT_LARGE = 2;         // 25 points, weight 400
inline constexpr int FONT_LARGE_HEAVY = 3;   // 25 points, weight 900

inline constexpr int kFontSlots = 10;
inline constexpr int kFontStyles = 4;
inline constexpr int kLargeFontPoints = 25;
inline constexpr int kDefaultFontPoints = 10;
inline constexpr int kWeightNormal = 400;
inline constexpr int kWeightHeavy = 900;
inline constexpr int kFixedPitch = 1;        // pitch-and-family value: fixed pitch, no family

// A complete font description. `height` < 0 is a character height in device
// pixels (the size without internal leading); > 0 a cell height; 0 the default.
struct FontDescription {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = kWeightNormal;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 0;
    int outPrecision = 0;
    int clipPrecision = 0;
    int quality = 0;
    int pitchAndFamily = 0;
    std::string faceName;

    bool operator==(const FontDescription&) const = default;
};

// The engine's default family: "Arial" at 10 points, weight 400, fixed pitch asked for.
FontDescription defaultFontDescription(int verticalDpi);

// The four styles made from one description, in style order.
std::array<FontDescription, kFontStyles> fontStyles(const FontDescription& description, int verticalDpi);

class FontTable {
public:
    // Fills the next free slot with the four styles of `description`.
    // Returns 0, or -1 when all ten slots are filled (the table is then unchanged).
    int addFamily(const FontDescription& description, int verticalDpi);

    // Makes `slot` the current slot and records `style` as its style. Returns the
    // font to put into the drawing context, or nothing when the slot is not
    // filled (or out of range), in which case the context keeps its font.
    const FontDescription* select(int slot, int style);

    int familyCount() const { return familyCount_; }
    int currentSlot() const { return currentSlot_; }
    int slotStyle(int slot) const;
    const FontDescription* font(int slot, int style) const;

private:
    std::array<std::array<std::optional<FontDescription>, kFontStyles>, kFontSlots> fonts_{};
    int familyCount_ = 0;
    int currentSlot_ = 0;
    std::array<int, kFontSlots> slotStyles_{};
};

}  // namespace zepa
