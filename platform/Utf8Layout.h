#pragma once

#include <vcl/CharAdvances.h>
#include <vcl/Utf8Text.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace vcl {

// Measures and wraps UTF-8 text by characters for a LineBuffer. A byte below 0x80 takes its
// advance from the buffer's table; every other character (U+FFFD for a byte outside a valid
// sequence) the advance that the measure gives, asked once per character and kept.
class Utf8Layout {
public:
    using TMeasure = std::function<double(char32_t Code)>;

    // Forgets the advances measured before. Until a measure is set every character is 1 wide.
    void SetMeasure(TMeasure Measure);

    double Advance(const TUtf8Char& C, const TCharAdvances& Bytes) const {
        return C.Code < 0x80 ? Bytes[C.Code] : Measured(C.Code);
    }
    double TextWidth(std::string_view Text, const TCharAdvances& Bytes) const;
    // The end of the display line that starts at Begin, a character boundary: LineBuffer's
    // rule, with characters in place of bytes.
    std::size_t WrapEnd(std::string_view Text, std::size_t Begin, double WidthLimit,
                        const TCharAdvances& Bytes) const;
    // Where every display line of Text starts, 0 first, decoding Text once.
    void Breaks(std::string_view Text, double WidthLimit, const TCharAdvances& Bytes,
                std::vector<std::size_t>& Out) const;
    // The width of the text that Breaks split last, without decoding it again.
    double BrokenTextWidth(const TCharAdvances& Bytes) const;

private:
    using TPage = std::array<double, 256>;

    double Measured(char32_t Code) const;
    // Splits Text into FChars, its places to break not yet known.
    void Split(std::string_view Text) const;
    // FBreaks for FChars, unless known.
    void FindBreaks() const;
    // In FChars, the character where the display line that starts at character Begin ends;
    // SIZE_MAX when that needs characters beyond FChars, which end the text when Whole. A line
    // breaks at the last place that fits where it may: after a space, or where Unicode's
    // line-breaking rules allow (between ideographs, say); or else inside a word wider than the
    // line, but never inside a character cluster (a letter and its combining marks, an emoji
    // sequence).
    std::size_t EndIn(std::size_t Begin, double WidthLimit, const TCharAdvances& Bytes,
                      bool Whole) const;

    TMeasure FMeasure;
    // Advances by code point in pages of 256, made when a character of the page is first
    // measured; negative entries are not measured yet.
    mutable std::vector<std::unique_ptr<TPage>> FPages;
    mutable std::vector<TUtf8Char> FChars; // the characters being wrapped
    // Per character of FChars and one past them, bits: a line may break before it, and a
    // character cluster starts there; empty until FindBreaks.
    enum : std::uint8_t { LineBreak = 1, ClusterStart = 2 };
    mutable std::vector<std::uint8_t> FBreaks;
};

} // namespace vcl
