/*
 * Builds four styles from each font description and keeps them by slot and style. addFamily()
 * fills the slots in order from 0, while select() and font() hand out pointers into the table
 * itself, which last only as long as the table does.
 */
#include "print/font_table.h"

#include "print/print_units.h"

namespace zepa {

namespace {

bool validCell(int slot, int style)
{
    return slot >= 0 && slot < kFontSlots && style >= 0 && style < kFontStyles;
}

}  // namespace

FontDescription defaultFontDescription(int verticalDpi)
{
    FontDescription description;
    description.height = -pointsToPixels(kDefaultFontPoints, verticalDpi);
    description.weight = kWeightNormal;
    description.pitchAndFamily = kFixedPitch;
    description.faceName = "Arial";
    return description;
}

std::array<FontDescription, kFontStyles> fontStyles(const FontDescription& description, int verticalDpi)
{
    std::array<FontDescription, kFontStyles> styles;
    // One copy is changed step by step, so each style inherits what the one before it set: the
    // weight goes back to 400 before the large style, and the large height stays for the heavy
    // one. A description of weight 700 yields the weights 700, 900, 400 and 900.
    FontDescription changing = description;
    styles[FONT_NORMAL] = changing;
    changing.weight = kWeightHeavy;
    styles[FONT_HEAVY] = changing;
    changing.weight = kWeightNormal;
    changing.height = -pointsToPixels(kLargeFontPoints, verticalDpi);
    styles[FONT_LARGE] = changing;
    changing.weight = kWeightHeavy;
    styles[FONT_LARGE_HEAVY] = changing;
    return styles;
}

int FontTable::addFamily(const FontDescription& description, int verticalDpi)
{
    if (familyCount_ == kFontSlots)
        return -1;
    const auto styles = fontStyles(description, verticalDpi);
    for (int style = 0; style < kFontStyles; ++style)
        fonts_[std::size_t(familyCount_)][std::size_t(style)] = styles[std::size_t(style)];
    ++familyCount_;
    return 0;
}

const FontDescription* FontTable::select(int slot, int style)
{
    if (!validCell(slot, style))
        return nullptr;
    // An unfilled slot within range still becomes current and records the style, though null is
    // returned.
    currentSlot_ = slot;
    slotStyles_[std::size_t(slot)] = style;
    return font(slot, style);
}

int FontTable::slotStyle(int slot) const
{
    return slot >= 0 && slot < kFontSlots ? slotStyles_[std::size_t(slot)] : 0;
}

const FontDescription* FontTable::font(int slot, int style) const
{
    if (!validCell(slot, style))
        return nullptr;
    const auto& cell = fonts_[std::size_t(slot)][std::size_t(style)];
    return cell ? &*cell : nullptr;
}

}  // namespace zepa
