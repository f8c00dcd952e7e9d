#pragma once

#include "AnsiText.h"

#include <cstdint>

namespace vcl {

// Which of the two tables of the 16 standard and bright colours suits a background.
enum class TAnsiBackground { Light, Dark };

// 0xRRGGBB of an indexed or 24-bit colour; a default colour is the pane's own and has none
// here (0 is returned).
//
// The 16 standard and bright colours come from one of two tables of our own, picked for the
// pane's background so that every one reads on it: against white, each has a contrast ratio
// (WCAG 2) of at least 4.5:1, white and bright white included, which are greys there; against
// a dark background (#1E1E1E) each has at least 4.5:1 but black, a grey of about 4:1 there.
// Entries 16-255 are the usual 6x6x6 cube and grey ramp, and 24-bit colours are taken as given.
std::uint32_t AnsiColorRgb(const TAnsiColor& Color, TAnsiBackground Background);

// 0xRRGGBB of a background colour, 0 for the default one. The 16 standard and bright colours
// come from a table of grounds of our own, the same under every palette, each either dark
// enough for light text or light enough for dark text (relative luminance at most 0.1 or at
// least 0.3), so that a palette's text or base colour reads on it; the others as
// AnsiColorRgb gives them.
std::uint32_t AnsiBackgroundRgb(const TAnsiColor& Color, TAnsiBackground Background);

// The foreground that Style shows in: with bold, the standard colours 0-7 turn bright, as in
// terminals.
TAnsiColor ShownForeground(const TAnsiStyle& Style);

} // namespace vcl
