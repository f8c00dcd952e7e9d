#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// A text colour as SGR sequences name it: the pane's own, an entry of the 256-colour palette
// (0-7 standard, 8-15 bright, 16-231 a 6x6x6 cube, 232-255 greys), or 24-bit; or, never from a
// sequence, the colour of the pane's line kind Index (see TMemo::SetLineKindColor).
struct TAnsiColor {
    enum TKind : std::uint8_t { Default, Indexed, Rgb, LineKind };
    TKind Kind = Default;
    std::uint8_t Index = 0;
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;

    static TAnsiColor FromIndex(std::uint8_t Index) { return {Indexed, Index, 0, 0, 0}; }
    static TAnsiColor FromRgb(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
        return {Rgb, 0, R, G, B};
    }
    static TAnsiColor FromLineKind(std::uint8_t Kind) { return {LineKind, Kind, 0, 0, 0}; }
    bool operator==(const TAnsiColor&) const = default;
};

enum TAnsiAttribute : std::uint8_t {
    aaBold = 1,
    aaItalic = 2,
    aaUnderline = 4,
    aaInverse = 8,
};

struct TAnsiStyle {
    TAnsiColor Foreground;
    TAnsiColor Background;
    std::uint8_t Attributes = 0; // TAnsiAttribute bits
    bool operator==(const TAnsiStyle&) const = default;
    bool Plain() const { return *this == TAnsiStyle{}; }
};

// Style holds from Start to the next run's Start, or to the end of the text.
struct TAnsiRun {
    std::size_t Start = 0;
    TAnsiStyle Style;
    bool operator==(const TAnsiRun&) const = default;
};

struct TAnsiLine {
    std::string Text;
    // Rising starts, each inside Text, each style unlike the one before; the text before the
    // first run is plain, and a first run never is.
    std::vector<TAnsiRun> Runs;
};

inline constexpr char AnsiEscape = '\x1b';

inline bool HasAnsiEscape(std::string_view Bytes) {
    return !Bytes.empty() && std::memchr(Bytes.data(), AnsiEscape, Bytes.size()) != nullptr;
}

// Splits one line, which starts plain, into the text it shows and the styles of that text.
// SGR sequences (ESC [ params m) set the style of what follows; every other escape sequence
// (other CSI, the strings of OSC, DCS, SOS, PM and APC up to BEL or ESC \, two-byte escapes) is
// removed, as is one cut off by the end of the line. A sequence broken by a byte that cannot
// be in it loses what came before that byte, which stays text; so only ASCII bytes are ever
// removed and UTF-8 characters stay whole. Unknown SGR parameters are ignored.
TAnsiLine ParseAnsiLine(std::string_view Bytes);

} // namespace vcl
