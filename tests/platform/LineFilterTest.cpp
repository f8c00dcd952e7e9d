/*
 * Checks that a LineFilter shows exactly the lines of a LineBuffer that a TextSearch matches, or
 * the other lines when inverted. FilterAll calls Advance until it reports that all lines are
 * checked, and ShownLines reads the result back by index. Three of the tests hold that result
 * against ShownLineByLine, which runs the same search on each line alone; the test of searches
 * that give up builds its list by hand, because there the plain search throws. The tests differ in
 * what happens to the buffer meanwhile: nothing, lines added and dropped, an edit in the text, or
 * lines too costly to search.
 */
#include "LineFilter.h"

#include <vcl/LineBuffer.h>
#include <vcl/TextChunks.h>
#include <vcl/TextSearch.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vcl;

std::vector<std::size_t> ShownLines(const LineFilter& Filter) {
    std::vector<std::size_t> lines;
    for (std::size_t i = 0; i < Filter.ShownCount(); ++i)
        lines.push_back(Filter.ShownLine(i));
    return lines;
}

// The lines a filter shows, found by matching each line of Buffer on its own.
std::vector<std::size_t> ShownLineByLine(const TextSearch& Search, bool Invert,
                                         const LineBuffer& Buffer) {
    std::vector<std::size_t> lines;
    // Comparing has_value() with Invert keeps matching lines when Invert is false and lines
    // without a match when it is true. An ESearchGaveUp from the search is not caught here, so the
    // buffer must hold no line that provokes it.
    for (std::size_t line = 0; line < Buffer.LineCount(); ++line)
        if (Search.FirstInLine(Buffer.Line(line), 0).has_value() != Invert)
            lines.push_back(line);
    return lines;
}

void FilterAll(LineFilter& Filter, const LineBuffer& Buffer) {
    // A time budget of zero makes Advance return after as little work as it can, so the filter has
    // to resume at many places instead of passing over the text in one go.
    while (!Filter.Advance(Buffer, std::chrono::nanoseconds(0))) {
    }
}

// Lines of 62 characters, 64 bytes with their line breaks: a piece of the store holds
// PieceLines of them and the second piece starts with line PieceLines.
constexpr std::size_t Width = 62;
constexpr std::size_t PieceLines = TextChunks::ChunkSize / (Width + 2);
constexpr std::size_t LineCount = 3 * PieceLines;
constexpr std::size_t LastOfPiece = PieceLines - 1;
constexpr std::size_t FirstOfPiece = PieceLines;
constexpr std::size_t LastLine = LineCount - 1;

struct TPlace {
    std::size_t Line;
    std::size_t Column;
    const char* Text;
};

struct TFilterCase {
    const char* Name;
    std::vector<TPlace> Places; // into lines of dots
    const char* Text;           // UTF-8
    TFindOptions Options;
    TTextEncoding Encoding;
    std::vector<std::size_t> Matching; // the lines with a match
};

class LineFilters : public ::testing::TestWithParam<TFilterCase> {};

// Each case filters plainly and inverted, in slices of one block, against the lines expected
// and against matching line by line.
TEST_P(LineFilters, ShowTheLinesThatMatchOrWithInvertTheOthers) {
    const TFilterCase& c = GetParam();
    std::vector<std::string> lines(LineCount, std::string(Width, '.'));
    // Replacing as many bytes as the text has keeps the line at Width bytes, provided Column plus
    // the length stays within it: "needle" at Width - 6 fills columns 56 to 61. A longer line
    // would shift the piece boundary for all lines after it.
    for (const TPlace& place : c.Places)
        lines[place.Line].replace(place.Column, std::strlen(place.Text), place.Text);
    LineBuffer buffer;
    buffer.SetTextEncoding(c.Encoding);
    for (const std::string& line : lines)
        buffer.Add(line);
    // The boundary cases mean something only if the first piece ends exactly where line
    // FirstOfPiece starts, so this is checked before any filtering.
    ASSERT_EQ(buffer.PieceAt(0).size(), buffer.LineStart(FirstOfPiece));

    // The search text is decoded from UTF-8 in all cases, while the lines are raw bytes in
    // c.Encoding. Under teLatin1 the pattern "caf\xC3\xA9" therefore has to find the single byte
    // E9.
    const auto search =
        std::make_shared<const TextSearch>(QString::fromUtf8(c.Text), c.Options, c.Encoding);
    for (const bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "inverted" : "plain");
        LineFilter filter(search, invert);
        FilterAll(filter, buffer);
        EXPECT_EQ(filter.Checked(), LineCount);
        EXPECT_EQ(ShownLines(filter), ShownLineByLine(*search, invert, buffer));
        // The hand-written list catches a mistake in TextSearch itself, which the comparison line
        // by line would share.
        if (!invert)
            EXPECT_EQ(ShownLines(filter), c.Matching);
        else
            EXPECT_EQ(filter.ShownCount(), LineCount - c.Matching.size());
        for (std::size_t line : c.Matching)
            EXPECT_EQ(filter.Shown(line), !invert) << line;
    }
}

// Texts at Width minus their length end the last line of a piece, and column 0 starts the next
// piece, so a match running over the line break or lost at the boundary would show. In the
// expression case the "needle" at column 10 touches neither end of its line and must stay hidden.
// The bytes E2 84 AA are the Kelvin sign, which equals "k" when case is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, LineFilters,
    ::testing::Values(
        TFilterCase{"AtBothSidesOfAPieceBoundary",
                    {{LastOfPiece, Width - 6, "needle"}, {FirstOfPiece, 0, "NEEDLE"}},
                    "needle",
                    {},
                    teLatin1,
                    {LastOfPiece, FirstOfPiece}},
        TFilterCase{"InTheFirstAndTheLastLine",
                    {{0, 0, "needle"}, {LastLine, Width - 6, "needle"}},
                    "needle",
                    {},
                    teLatin1,
                    {0, LastLine}},
        TFilterCase{"TwiceInALineShowsItOnce",
                    {{7, 0, "needle"}, {7, 20, "needle"}, {8, 3, "needle"}},
                    "needle",
                    {},
                    teLatin1,
                    {7, 8}},
        TFilterCase{"MatchCase",
                    {{LastOfPiece, Width - 6, "Needle"}, {FirstOfPiece, 0, "needle"}},
                    "needle",
                    {foMatchCase},
                    teLatin1,
                    {FirstOfPiece}},
        TFilterCase{"WholeWords",
                    {{10, 5, " needle "}, {11, 5, "needles"}, {FirstOfPiece, 0, "needle "}},
                    "needle",
                    {foWholeWord},
                    teLatin1,
                    {10, FirstOfPiece}},
        TFilterCase{"Latin1BeyondAsciiInEitherCase",
                    {{LastOfPiece, Width - 4, "CAF\xC9"}, {FirstOfPiece, 0, "caf\xE9"}},
                    "caf\xC3\xA9",
                    {},
                    teLatin1,
                    {LastOfPiece, FirstOfPiece}},
        TFilterCase{"Utf8LinesBeyondAsciiBesideAPieceBoundary",
                    {{LastOfPiece, Width - 3, "\xE2\x84\xAA"},
                     {FirstOfPiece, 0, "k"},
                     {FirstOfPiece + 1, 5, "\xC3\xA9K"}},
                    "k",
                    {},
                    teUtf8,
                    {LastOfPiece, FirstOfPiece, FirstOfPiece + 1}},
        TFilterCase{"Utf8MatchCaseBeyondAscii",
                    {{3, 0, "caf\xC3\xA9"}, {LastOfPiece, Width - 5, "CAF\xC3\x89"}},
                    "caf\xC3\xA9",
                    {foMatchCase},
                    teUtf8,
                    {3}},
        TFilterCase{"ExpressionAtLineEndsBesideAPieceBoundary",
                    {{LastOfPiece, Width - 7, "neeedle"},
                     {FirstOfPiece, 0, "needle"},
                     {FirstOfPiece + 2, 10, "needle"}},
                    "ne+dle$|^ne+dle",
                    {foRegularExpression},
                    teLatin1,
                    {LastOfPiece, FirstOfPiece}},
        TFilterCase{"NoLineMatches", {}, "needle", {}, teLatin1, {}}),
    [](const ::testing::TestParamInfo<TFilterCase>& Info) { return Info.param.Name; });

// A buffer whose oldest lines the cap drops while lines come, hidden and shown ones among
// them, with lines added between the slices and checked as they come: the filter keeps showing what
// matching the lines that stay shows.
TEST(LineFilter, FollowsLinesAddedAndTheOldestDropped) {
    LineBuffer buffer;
    buffer.SetMaxLines(5000);
    const auto search = std::make_shared<const TextSearch>("error", TFindOptions{}, teLatin1);
    for (const bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "inverted" : "plain");
        buffer.Clear();
        LineFilter filter(search, invert);
        // The handler passes on the line number of End, so the filter can shift its own numbers by
        // the lines about to go.
        buffer.SetOnDroppingOldest(
            [&](std::size_t End) { filter.DroppingFirst(buffer.LineOf(End)); });
        for (int i = 0; i < 20000; ++i) {
            buffer.Add("line " + std::to_string(i) + (i % 7 == 0 ? " error" : ""));
            if (i % 1500 == 0)
                filter.Advance(buffer, std::chrono::nanoseconds(0));
            else if (i > 10000)
                filter.CheckAdded(buffer);
        }
        FilterAll(filter, buffer);
        EXPECT_EQ(buffer.LineCount(), 5000u);
        EXPECT_EQ(ShownLines(filter), ShownLineByLine(*search, invert, buffer));
        // The handler refers to filter, which ends with this pass, while the buffer lives on into
        // the next one.
        buffer.SetOnDroppingOldest({});
    }
}

// An edit inside the text renumbers the lines: after Restart every line is checked anew.
TEST(LineFilter, RestartChecksEveryLineAnew) {
    LineBuffer buffer;
    for (int i = 0; i < 3000; ++i)
        buffer.Add(i % 3 == 0 ? "an error" : "fine");
    const auto search = std::make_shared<const TextSearch>("error", TFindOptions{}, teLatin1);
    LineFilter filter(search, false);
    FilterAll(filter, buffer);
    buffer.Insert(0, "error one\r\nerror two");
    buffer.Remove(buffer.LineStart(100), buffer.LineStart(200));
    filter.Restart();
    FilterAll(filter, buffer);
    EXPECT_EQ(ShownLines(filter), ShownLineByLine(*search, false, buffer));
    EXPECT_EQ(filter.ShownLine(0), 0u);
    EXPECT_EQ(filter.ShownLine(1), 1u);
}

// A line that the expression is too complex to search in is shown and counted, never hidden
// unreported: checked in slices over the store's pieces, and as lines come.
TEST(LineFilter, ShowsAndCountsTheLinesTheSearchGivesUpOn) {
    // The nested repeat in "(a+)+$" can split 40 letters in 2^39 ways, and the final "b" makes all
    // of them fail.
    const std::string runaway = std::string(40, 'a') + "b";
    LineBuffer buffer;
    for (std::size_t i = 0; i < 3000; ++i)
        buffer.Add(i % 500 == 7 ? runaway : i % 3 ? "x" : "aaa");
    const auto search =
        std::make_shared<const TextSearch>("(a+)+$", TFindOptions{foRegularExpression}, teLatin1);
    // Without this the test could pass on an engine that simply finds no match.
    ASSERT_THROW(search->FirstInLine(runaway, 0), ESearchGaveUp);
    for (const bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "inverted" : "plain");
        LineFilter filter(search, invert);
        FilterAll(filter, buffer);
        std::vector<std::size_t> expected;
        std::size_t given = 0;
        for (std::size_t i = 0; i < buffer.LineCount(); ++i) {
            const std::string_view line = buffer.Line(i);
            // Counted from the buffer and not fixed, since the first pass leaves one more runaway
            // line behind: 6 in the plain pass, 7 in the inverted one.
            given += line == runaway;
            if (line == runaway || (line == "aaa") != invert)
                expected.push_back(i);
        }
        ASSERT_GT(given, 0u);
        EXPECT_EQ(ShownLines(filter), expected);
        EXPECT_EQ(filter.GaveUp(), given);
        buffer.Add(runaway);
        buffer.Add("x");
        filter.CheckAdded(buffer);
        EXPECT_EQ(filter.GaveUp(), given + 1);
        // The runaway line is shown in both passes, whereas the "x" after it does not match and
        // appears only when inverted.
        EXPECT_TRUE(filter.Shown(buffer.LineCount() - 2));
        EXPECT_EQ(filter.Shown(buffer.LineCount() - 1), invert);
    }
}

} // namespace
