/*
 * Checks how vcl::ParseAnsiLine turns the bytes of a line with escape sequences into bare text and
 * runs of style, and how palette colours become RGB values. One table of byte strings and expected
 * pieces feeds two tests: the whole line, and the line cut at every byte. A second table puts
 * sequences inside multi-byte characters and compares the two encodings. The style checks go
 * through StyleAt, which looks up the run in force at a column, and ExpectWellFormed, which holds
 * the runs to their rules.
 */
#include "AnsiText.h"
#include "AnsiPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <ostream>
#include <string>
#include <vector>

namespace {

using vcl::TAnsiColor;
using vcl::TAnsiStyle;

TAnsiStyle Fg(std::uint8_t Index) {
    TAnsiStyle style;
    style.Foreground = TAnsiColor::FromIndex(Index);
    return style;
}
TAnsiStyle Bg(std::uint8_t Index) {
    TAnsiStyle style;
    style.Background = TAnsiColor::FromIndex(Index);
    return style;
}
// Replaces the attributes instead of adding to them, so several have to be joined with | in one
// call. Style is a copy, and the caller's value stays as it was.
TAnsiStyle With(TAnsiStyle Style, std::uint8_t Attributes) {
    Style.Attributes = Attributes;
    return Style;
}
// The style of text before the first run, and the one a full reset goes back to.
const TAnsiStyle Plain;

// What a line shows: its text in pieces, each in one style.
struct Piece {
    std::string Text;
    TAnsiStyle Style;
};
struct Case {
    const char* Name;
    std::string Bytes;
    // The pieces joined in order must give the whole shown text, with the sequences gone.
    std::vector<Piece> Shown;
};
void PrintTo(const Case& C, std::ostream* Out) {
    *Out << C.Name;
}

// The last run that starts at or before Column wins, which relies on the runs rising. In "ared
// plain" with red from 1 and plain from 4, column 0 is before any run and so plain, column 2 is
// red and column 5 is plain again.
TAnsiStyle StyleAt(const vcl::TAnsiLine& Line, std::size_t Column) {
    TAnsiStyle style;
    for (const vcl::TAnsiRun& run : Line.Runs)
        if (run.Start <= Column)
            style = run.Style;
    return style;
}

// Runs rise, lie inside the text, never repeat the style before them, and the first is not
// plain.
void ExpectWellFormed(const vcl::TAnsiLine& Line) {
    // Starts out plain, so a first run that is plain fails as a repeat.
    TAnsiStyle before;
    for (std::size_t i = 0; i < Line.Runs.size(); ++i) {
        // A style set after the last character therefore leaves no run: it would start at the
        // text's size.
        EXPECT_LT(Line.Runs[i].Start, Line.Text.size());
        if (i > 0) {
            // Strictly greater, so sequences with no text between them must merge into one run.
            EXPECT_GT(Line.Runs[i].Start, Line.Runs[i - 1].Start);
        }
        EXPECT_NE(Line.Runs[i].Style, before) << "run " << i;
        before = Line.Runs[i].Style;
    }
}

void ExpectShows(const std::string& Bytes, const std::vector<Piece>& Shown) {
    const vcl::TAnsiLine line = vcl::ParseAnsiLine(Bytes);
    std::string text;
    for (const Piece& piece : Shown)
        text += piece.Text;
    // Fatal, because the columns below only line up if the text is right.
    ASSERT_EQ(line.Text, text);
    std::size_t column = 0;
    // Columns count bytes, not characters: a two-byte UTF-8 character takes two columns, and both
    // must have the piece's style.
    for (const Piece& piece : Shown)
        for (std::size_t i = 0; i < piece.Text.size(); ++i, ++column)
            EXPECT_EQ(StyleAt(line, column), piece.Style) << "column " << column;
    ExpectWellFormed(line);
}

class AnsiLine : public testing::TestWithParam<Case> {};

TEST_P(AnsiLine, ShowsItsTextInTheStylesItsSequencesSet) {
    ExpectShows(GetParam().Bytes, GetParam().Shown);
}

// A line cut at any byte shows a start of what the whole line shows, in the same styles: a
// sequence cut off at the end goes, and nothing else changes.
TEST_P(AnsiLine, CutAtEveryByteShowsAStartOfTheWholeLine) {
    const std::string& bytes = GetParam().Bytes;
    const vcl::TAnsiLine whole = vcl::ParseAnsiLine(bytes);
    // Runs from the empty string up to and including the whole line.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        const vcl::TAnsiLine part = vcl::ParseAnsiLine(bytes.substr(0, cut));
        // Also catches a part that shows more than the whole: substr stops at the end of the whole
        // text, and the shorter string then differs.
        ASSERT_EQ(whole.Text.substr(0, part.Text.size()), part.Text) << "cut at " << cut;
        for (std::size_t i = 0; i < part.Text.size(); ++i)
            ASSERT_EQ(StyleAt(part, i), StyleAt(whole, i)) << "cut at " << cut << ", column " << i;
        ExpectWellFormed(part);
    }
}

TAnsiStyle Rgb(std::uint8_t R, std::uint8_t G, std::uint8_t B, bool Background) {
    TAnsiStyle style;
    (Background ? style.Background : style.Foreground) = TAnsiColor::FromRgb(R, G, B);
    return style;
}
TAnsiStyle RedOnGreen() {
    TAnsiStyle style = Fg(1);
    style.Background = TAnsiColor::FromIndex(2);
    return style;
}

// Some literals are split in two because a hex escape takes in every hex digit after it: "\x07b"
// would be one escape. 4294967327 is 2^32 + 31, which would turn into 31, red, if the number
// wrapped at 32 bits. An out-of-range colour leaves the one before it in force, so those cases set
// red first and expect red. In ";32" the empty first parameter counts as 0 and resets the bold
// before 32 sets green.
INSTANTIATE_TEST_SUITE_P(
    Table, AnsiLine,
    testing::Values(
        Case{"PlainText", "plain text", {{"plain text", Plain}}},
        Case{"ColourThenReset",
             "a\x1b[31mred\x1b[0m plain",
             {{"a", Plain}, {"red", Fg(1)}, {" plain", Plain}}},
        Case{"EmptyResets", "\x1b[1;31mx\x1b[my", {{"x", With(Fg(1), vcl::aaBold)}, {"y", Plain}}},
        Case{"EmptyParameterIsZero", "\x1b[1m\x1b[;32mx", {{"x", Fg(2)}}},
        Case{"Palette256",
             "\x1b[38;5;208mo\x1b[48;5;17mb",
             {{"o", Fg(208)},
              {"b",
               [] {
                   // 48 sets only the background, so the foreground from the sequence before it
                   // stays.
                   auto s = Fg(208);
                   s.Background = TAnsiColor::FromIndex(17);
                   return s;
               }()}}},
        Case{"Rgb",
             "\x1b[38;2;10;20;30mf\x1b[0;48;2;1;2;3mb",
             {{"f", Rgb(10, 20, 30, false)}, {"b", Rgb(1, 2, 3, true)}}},
        Case{"Bold", "\x1b[1mb\x1b[22mn", {{"b", With(Plain, vcl::aaBold)}, {"n", Plain}}},
        Case{"Italic", "\x1b[3mi\x1b[23mn", {{"i", With(Plain, vcl::aaItalic)}, {"n", Plain}}},
        Case{
            "Underline", "\x1b[4mu\x1b[24mn", {{"u", With(Plain, vcl::aaUnderline)}, {"n", Plain}}},
        Case{"Inverse", "\x1b[7mv\x1b[27mn", {{"v", With(Plain, vcl::aaInverse)}, {"n", Plain}}},
        Case{"AttributesAdd",
             "\x1b[1m\x1b[4m\x1b[31mx",
             {{"x", With(Fg(1), vcl::aaBold | vcl::aaUnderline)}}},
        Case{"DefaultColours",
             "\x1b[31;42mx\x1b[39my\x1b[49mz",
             {{"x", RedOnGreen()}, {"y", Bg(2)}, {"z", Plain}}},
        Case{"UnknownParametersIgnored", "\x1b[5;31;999;2mx", {{"x", Fg(1)}}},
        Case{"PaletteIndexOutOfRange", "\x1b[31m\x1b[38;5;256mx", {{"x", Fg(1)}}},
        Case{"RgbOutOfRange", "\x1b[31m\x1b[38;2;1;300;3mx", {{"x", Fg(1)}}},
        Case{"ExtendedColourCutShort", "\x1b[38;5mx", {{"x", Plain}}},
        Case{"HugeNumberDoesNotWrap", "\x1b[4294967327mx", {{"x", Plain}}},
        Case{"SubParametersIgnored", "\x1b[38:5:1mx", {{"x", Plain}}},
        Case{"OtherCsiRemoved", "a\x1b[2Kb\x1b[1;1Hc\x1b[?25ld", {{"abcd", Plain}}},
        Case{"PrivateSgrIsNoSgr", "\x1b[>4;2mx", {{"x", Plain}}},
        Case{"OscToBell",
             "a\x1b]0;title\x07"
             "b",
             {{"ab", Plain}}},
        Case{"OscToStringTerminator",
             "a\x1b]8;;http://h/\x1b\\link\x1b]8;;\x1b\\b",
             {{"alinkb", Plain}}},
        Case{"TwoByteEscapes",
             "a\x1b"
             "7b\x1b(Bc",
             {{"abc", Plain}}},
        Case{"CutOffCsi", "ab\x1b[31", {{"ab", Plain}}},
        Case{"CutOffOsc", "ab\x1b]0;tit", {{"ab", Plain}}},
        Case{"LoneEscapeAtEnd", "ab\x1b", {{"ab", Plain}}},
        Case{"StyleAtTheEndShowsOnNothing", "x\x1b[31m", {{"x", Plain}}},
        Case{"CsiBrokenByEscape", "\x1b[31\x1b[32mg", {{"g", Fg(2)}}},
        Case{"OscBrokenByEscape", "\x1b]0;t\x1b[31mr", {{"r", Fg(1)}}},
        Case{"BrokenCsiKeepsUtf8Character", "\x1b[3\xC3\xA9", {{"\xC3\xA9", Plain}}},
        Case{"Latin1Bytes", "\xE9\x1b[31m\xE9", {{"\xE9", Plain}, {"\xE9", Fg(1)}}},
        Case{"Utf8Characters",
             "\xE6\x97\xA5\x1b[32m\xE6\x9C\xAC",
             {{"\xE6\x97\xA5", Plain}, {"\xE6\x9C\xAC", Fg(2)}}}),
    [](const testing::TestParamInfo<Case>& Info) { return std::string(Info.param.Name); });

// What a line shows under each encoding where a sequence stands inside a character.
struct SplitCase {
    const char* Name;
    std::string Bytes;
    // Each byte is a character of its own here, so taking out the sequence just joins the bytes
    // around it.
    std::string Latin1;
    // Each byte of the character before the sequence becomes one replacement character, and the
    // bytes after the sequence stay as they are.
    std::string Utf8;
};
void PrintTo(const SplitCase& C, std::ostream* Out) {
    *Out << C.Name;
}

class SplitCharacter : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCharacter, ShowsTheReplacementCharacterOnlyUnderUtf8) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(vcl::ParseAnsiLine(c.Bytes, vcl::teLatin1).Text, c.Latin1);
    const vcl::TAnsiLine utf8 = vcl::ParseAnsiLine(c.Bytes, vcl::teUtf8);
    EXPECT_EQ(utf8.Text, c.Utf8);
    ExpectWellFormed(utf8);
}

// U+FFFD, the replacement character, which takes three bytes in UTF-8.
const std::string Fffd = "\xEF\xBF\xBD";

// The replacement is made only where removing the sequence would join the bytes into a character.
// A lead byte followed by "x" or by the end of the line stays as it is, and so do whole characters
// on either side of a sequence.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCharacter,
    testing::Values(
        SplitCase{"TwoBytes",
                  "ab\xC3\x1b[31m\xA9"
                  "cd",
                  "ab\xC3\xA9"
                  "cd",
                  "ab" + Fffd +
                      "\xA9"
                      "cd"},
        SplitCase{"ThreeBytesAfterOne", "\xE6\x1b[K\x97\xA5", "\xE6\x97\xA5", Fffd + "\x97\xA5"},
        SplitCase{"ThreeBytesAfterTwo", "\xE6\x97\x1b[K\xA5", "\xE6\x97\xA5", Fffd + Fffd + "\xA5"},
        SplitCase{"FourBytes", "\xF0\x9F\x98\x1b]0;t\x07\x80", "\xF0\x9F\x98\x80",
                  Fffd + Fffd + Fffd + "\x80"},
        SplitCase{"TwoSequences", "\xC3\x1b[1m\x1b[31m\xA9", "\xC3\xA9", Fffd + "\xA9"},
        SplitCase{"WholeCharacterBefore", "\xC3\xA9\x1b[31m\xC3\xA9", "\xC3\xA9\xC3\xA9",
                  "\xC3\xA9\xC3\xA9"},
        SplitCase{"LeadBeforeAscii", "\xC3\x1b[31mx", "\xC3x", "\xC3x"},
        SplitCase{"SequenceBeforeCharacter", "\x1b[31m\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
        SplitCase{"SequenceAtTheEnd", "a\xC3\x1b[31m", "a\xC3", "a\xC3"}),
    [](const testing::TestParamInfo<SplitCase>& Info) { return std::string(Info.param.Name); });

// The red run starts at the second half, after the replacement of the first.
TEST(SplitCharacter, RunsMoveWithTheReplacement) {
    // One byte stands before the sequences, so the run would start at 1; the three-byte
    // replacement moves it to 3. The second sequence sets no style and must add neither a run nor
    // another replacement.
    const vcl::TAnsiLine line = vcl::ParseAnsiLine("\xE6\x1b[31m\x1b[K\x97\xA5", vcl::teUtf8);
    EXPECT_EQ(line.Text, Fffd + "\x97\xA5");
    ASSERT_EQ(line.Runs.size(), 1u);
    EXPECT_EQ(line.Runs[0], (vcl::TAnsiRun{3, Fg(1)}));
}

TEST(AnsiLine, EveryStandardAndBrightCodeSetsItsColour) {
    for (int i = 0; i < 8; ++i) {
        const auto index = static_cast<std::uint8_t>(i);
        const std::string n = std::to_string(i);
        // For i = 3 the four codes are 33, 93, 43 and 103: the bright ones, 93 and 103, give index
        // 3 + 8 = 11.
        ExpectShows("\x1b[3" + n + "mx", {{"x", Fg(index)}});
        ExpectShows("\x1b[9" + n + "mx", {{"x", Fg(static_cast<std::uint8_t>(index + 8))}});
        ExpectShows("\x1b[4" + n + "mx", {{"x", Bg(index)}});
        ExpectShows("\x1b[10" + n + "mx", {{"x", Bg(static_cast<std::uint8_t>(index + 8))}});
    }
}

TEST(AnsiPalette, BoldBrightensOnlyTheStandardColours) {
    // Bold adds 8 to the indexes 0 to 7 only: 1 becomes 9, while 9 and 100 stay.
    EXPECT_EQ(vcl::ShownForeground(With(Fg(1), vcl::aaBold)), TAnsiColor::FromIndex(9));
    EXPECT_EQ(vcl::ShownForeground(With(Fg(9), vcl::aaBold)), TAnsiColor::FromIndex(9));
    EXPECT_EQ(vcl::ShownForeground(With(Fg(100), vcl::aaBold)), TAnsiColor::FromIndex(100));
    EXPECT_EQ(vcl::ShownForeground(Fg(1)), TAnsiColor::FromIndex(1));
}

TEST(AnsiPalette, CubeGreysAndRgbAreTheUsualValues) {
    const auto light = vcl::TAnsiBackground::Light;
    EXPECT_EQ(vcl::AnsiColorRgb(TAnsiColor::FromIndex(16), light), 0x000000u);
    EXPECT_EQ(vcl::AnsiColorRgb(TAnsiColor::FromIndex(196), light), 0xFF0000u);
    // Cube colours are 16 + 36r + 6g + b, with the levels 0, 95, 135, 175, 215 and 255. 67 - 16 =
    // 51 = 36 + 12 + 3, so r, g, b are 1, 2, 3, which gives 5F, 87, AF.
    EXPECT_EQ(vcl::AnsiColorRgb(TAnsiColor::FromIndex(67), light), 0x5F87AFu);
    EXPECT_EQ(vcl::AnsiColorRgb(TAnsiColor::FromIndex(232), light), 0x080808u);
    // Greys are 8 + 10n for index 232 + n, so the last one, n = 23, is 238 or EE.
    EXPECT_EQ(vcl::AnsiColorRgb(TAnsiColor::FromIndex(255), light), 0xEEEEEEu);
    EXPECT_EQ(vcl::AnsiColorRgb(TAnsiColor::FromRgb(1, 2, 3), light), 0x010203u);
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Each channel is made
// linear before the weights apply, since sRGB values do not grow evenly with light.
double Luminance(std::uint32_t Rgb) {
    const auto channel = [](std::uint32_t V) {
        const double c = V / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(Rgb >> 16 & 0xFF) + 0.7152 * channel(Rgb >> 8 & 0xFF) +
           0.0722 * channel(Rgb & 0xFF);
}
double Contrast(std::uint32_t A, std::uint32_t B) {
    const double a = Luminance(A);
    const double b = Luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The promise of the two tables: every one of the 16 colours reads on its background.
TEST(AnsiPalette, StandardAndBrightColoursReadOnTheirBackground) {
    for (std::uint8_t i = 0; i < 16; ++i) {
        EXPECT_GE(Contrast(vcl::AnsiColorRgb(TAnsiColor::FromIndex(i), vcl::TAnsiBackground::Light),
                           0xFFFFFF),
                  4.5)
            << "light, colour " << int(i);
        // Only colour 0 may fall below 4.5 on the dark background, down to 3.5. The index is
        // printed as an int because a std::uint8_t would come out as a character.
        EXPECT_GE(Contrast(vcl::AnsiColorRgb(TAnsiColor::FromIndex(i), vcl::TAnsiBackground::Dark),
                           0x1E1E1E),
                  i == 0 ? 3.5 : 4.5)
            << "dark, colour " << int(i);
    }
}

} // namespace
