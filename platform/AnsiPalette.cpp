/*
 * Turns a terminal colour into a 0xRRGGBB number. Indexes below 16 come from tables, those up to
 * 231 from a 6x6x6 cube and the rest from a grey ramp; text and background colours differ only
 * below 16.
 */
#include "AnsiPalette.h"

#include <array>

namespace vcl {

namespace {

constexpr std::array<std::uint32_t, 16> LightTable{
    0x000000, 0xB3261E, 0x1D7A1D, 0x8A6400, 0x1F4FC4, 0x9B2FAE, 0x0B7285, 0x5C5C5C,
    0x4D4D4D, 0xC42B1C, 0x22802A, 0x8F6B00, 0x2F5FD8, 0xA83BBD, 0x0E7A8A, 0x333333};

constexpr std::array<std::uint32_t, 16> DarkTable{
    0x858585, 0xF14C4C, 0x23D18B, 0xF5F543, 0x3B8EEA, 0xD670D6, 0x29B8DB, 0xCCCCCC,
    0x9A9A9A, 0xFF6E6E, 0x5AF7B0, 0xFFFF8A, 0x6AAEFF, 0xF08CF0, 0x5CD6F0, 0xFFFFFF};

// Serves light and dark panes alike, as AnsiBackgroundRgb ignores its Background argument for
// these indexes.
constexpr std::array<std::uint32_t, 16> BackgroundTable{
    0x000000, 0xA51D1D, 0x0DBC79, 0xE5E510, 0x1A4FA8, 0x8E2A8E, 0x11A8CD, 0xE5E5E5,
    0x4D4D4D, 0xFF6B6B, 0x23D18B, 0xF5F543, 0x5C9EFF, 0xE07EE0, 0x29B8DB, 0xFFFFFF};

std::uint32_t Rgb(unsigned R, unsigned G, unsigned B) {
    return R << 16 | G << 8 | B;
}

} // namespace

std::uint32_t AnsiColorRgb(const TAnsiColor& Color, TAnsiBackground Background) {
    switch (Color.Kind) {
    // The 0 returned here equals black, so a caller must look at Kind to tell them apart.
    case TAnsiColor::Default:
    case TAnsiColor::LineKind: // the view's to say
        return 0;
    case TAnsiColor::Rgb:
        return Rgb(Color.R, Color.G, Color.B);
    case TAnsiColor::Indexed:
        break;
    }
    const unsigned index = Color.Index;
    if (index < 16)
        return (Background == TAnsiBackground::Light ? LightTable : DarkTable)[index];
    if (index < 232) {
        // Steps 0 to 5 give 0, 95, 135, 175, 215 and 255. Index 208 is cube 192, steps 5, 2, 0,
        // hence 0xFF8700.
        const auto level = [](unsigned Step) { return Step == 0 ? 0u : 55 + 40 * Step; };
        const unsigned cube = index - 16;
        return Rgb(level(cube / 36), level(cube / 6 % 6), level(cube % 6));
    }
    // Index 232 gives 8 and 255 gives 238, so the ramp holds neither black nor white.
    const unsigned grey = 8 + 10 * (index - 232);
    return Rgb(grey, grey, grey);
}

std::uint32_t AnsiBackgroundRgb(const TAnsiColor& Color, TAnsiBackground Background) {
    if (Color.Kind == TAnsiColor::Indexed && Color.Index < 16)
        return BackgroundTable[Color.Index];
    return AnsiColorRgb(Color, Background);
}

TAnsiColor ShownForeground(const TAnsiStyle& Style) {
    const TAnsiColor& color = Style.Foreground;
    // Bold moves index 1 to 9; indexes from 8 up and other kinds stay as they are.
    if ((Style.Attributes & aaBold) && color.Kind == TAnsiColor::Indexed && color.Index < 8)
        return TAnsiColor::FromIndex(static_cast<std::uint8_t>(color.Index + 8));
    return color;
}

} // namespace vcl
