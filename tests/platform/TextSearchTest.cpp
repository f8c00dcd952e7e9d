/*
 * Compares the searches of TextSearch over a LineBuffer with a plain reference that matches one
 * line after the other. Found runs Next or Previous together with a SlicedFind and expects one
 * answer from both, and ExpectMatches calls it from positions around each expected match. The
 * table tests put terms beside the boundaries of the store's pieces, and a larger buffer mixes
 * dropped and inserted lines. The remaining tests turn to the expression engine: costly or invalid
 * patterns must raise an exception rather than pass for no match, and a few patterns check its
 * Unicode syntax.
 */
#include "HangWatchdog.h"

#include <vcl/LineBuffer.h>
#include <vcl/SlicedFind.h>
#include <vcl/TextChunks.h>
#include <vcl/TextSearch.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vcl;

// Gives start and length as "128+6", or "none", so that optional matches compare as strings and a
// failed check prints both offsets.
std::string Shown(std::optional<TTextMatch> Match) {
    return Match ? std::to_string(Match->Start) + "+" + std::to_string(Match->Length) : "none";
}

// Puts a space after each match, as in "696+6 704+6 "; an empty vector gives an empty string. A
// TTextMatch converts to the optional of the other overload, so this one does not call itself.
std::string Shown(const std::vector<TTextMatch>& Matches) {
    std::string shown;
    for (const TTextMatch& match : Matches)
        shown += Shown(match) + " ";
    return shown;
}

// Every match in Buffer as matching each line in turn finds them, the one after the other.
std::vector<TTextMatch> MatchesLineByLine(const TextSearch& Search, const LineBuffer& Buffer) {
    std::vector<TTextMatch> matches;
    for (std::size_t line = 0; line < Buffer.LineCount(); ++line) {
        const std::string_view text = Buffer.Line(line);
        // FirstInLine counts from the start of the line, so LineStart is added to get an offset in
        // the buffer, and End is turned into a length. Going on from End keeps matches from
        // overlapping. The terms passed in here match at least one character, so each round moves
        // forward.
        for (auto match = Search.FirstInLine(text, 0); match;
             match = Search.FirstInLine(text, match->End))
            matches.push_back({Buffer.LineStart(line) + match->Start, match->End - match->Start});
    }
    return matches;
}

// Next or Previous, and the same find made a block of lines at a time, which must agree.
std::optional<TTextMatch> Found(const TextSearch& Search, const LineBuffer& Buffer,
                                std::size_t From, TFindDirection Direction) {
    const auto match = Direction == TFindDirection::Forward ? Search.Next(Buffer, From)
                                                            : Search.Previous(Buffer, From);
    // Not owned: the find goes before Search.
    SlicedFind sliced(std::shared_ptr<const TextSearch>(std::shared_ptr<void>(), &Search), Buffer,
                      From, Direction);
    // A budget of zero asks for the shortest slices, so that the find is broken off and resumed as
    // often as it can be. Advance returns true once the find is over, and Match is read after
    // that.
    while (!sliced.Advance(Buffer, std::chrono::nanoseconds(0))) {
    }
    EXPECT_EQ(Shown(sliced.Match()), Shown(match)) << "sliced from " << From;
    return match;
}

// Checks Next and Previous from each side of every match, and the count, against Expected.
void ExpectMatches(const TextSearch& Search, const LineBuffer& Buffer,
                   const std::vector<TTextMatch>& Expected) {
    EXPECT_EQ(Search.CountInLines(Buffer, 0, Buffer.LineCount()), Expected.size());
    const std::optional<TTextMatch> none;
    // Without expected matches both directions must answer none. Further down, first and last are
    // also the answers of a find that wraps around; they are dereferenced only inside the loop,
    // which an empty Expected skips.
    const auto first = Expected.empty() ? none : std::optional(Expected.front());
    const auto last = Expected.empty() ? none : std::optional(Expected.back());
    EXPECT_EQ(Shown(Found(Search, Buffer, 0, TFindDirection::Forward)), Shown(first));
    EXPECT_EQ(Shown(Found(Search, Buffer, Buffer.TextLength(), TFindDirection::Backward)),
              Shown(last));
    // Forward accepts a match that starts at From, backward only one that starts before it. With
    // matches at 696 and 704, forward from 696 gives 696 and from 697 gives 704, while backward
    // from 697 gives 696 and from 696 wraps around to 704.
    for (std::size_t i = 0; i < Expected.size(); ++i) {
        const TTextMatch match = Expected[i];
        // After the last match a forward find goes on from the top, and before the first a
        // backward one goes on from the end. A single match is therefore its own neighbour on both
        // sides.
        const TTextMatch after = i + 1 < Expected.size() ? Expected[i + 1] : *first;
        const TTextMatch before = i > 0 ? Expected[i - 1] : *last;
        EXPECT_EQ(Shown(Found(Search, Buffer, match.Start, TFindDirection::Forward)), Shown(match))
            << i;
        EXPECT_EQ(Shown(Found(Search, Buffer, match.Start + 1, TFindDirection::Forward)),
                  Shown(after))
            << i;
        EXPECT_EQ(Shown(Found(Search, Buffer, match.Start + 1, TFindDirection::Backward)),
                  Shown(match))
            << i;
        EXPECT_EQ(Shown(Found(Search, Buffer, match.Start, TFindDirection::Backward)),
                  Shown(before))
            << i;
    }
}

// Lines of 62 characters, 64 bytes with their line breaks, so that a piece of the store holds
// PieceLines of them and the second piece starts with line PieceLines.
constexpr std::size_t Width = 62;
// Comes out even only if ChunkSize is a multiple of 64. The table test checks the boundary in the
// buffer before it relies on this number.
constexpr std::size_t PieceLines = TextChunks::ChunkSize / (Width + 2);
// Three pieces' worth of lines, so that LastLine lies in a later piece than the boundary between
// LastOfPiece and FirstOfPiece.
constexpr std::size_t LineCount = 3 * PieceLines;
constexpr std::size_t LastOfPiece = PieceLines - 1;
constexpr std::size_t FirstOfPiece = PieceLines;
constexpr std::size_t LastLine = LineCount - 1;
// The pane wraps every line into display lines of this many characters.
constexpr double WrapWidth = 20;

// Text written over the dots from Column on. Columns count bytes, so a UTF-8 character of three
// bytes that ends a line starts at Width - 3. The text has to fit into Width: a longer one would
// lengthen the line and shift the piece boundaries.
struct TPlace {
    std::size_t Line;
    std::size_t Column;
    const char* Text;
};

// An expected match in bytes, relative to its line; the test adds LineStart to compare it with
// what a search returns.
struct TAt {
    std::size_t Line;
    std::size_t Column;
    std::size_t Length;
};

struct TPieceCase {
    const char* Name;
    std::vector<TPlace> Places; // into lines of dots
    const char* Text;           // UTF-8
    TFindOptions Options;
    TTextEncoding Encoding;
    std::vector<TAt> Matches;
    bool OverAWrapBreak = false; // the first match spans two display lines
};

class PieceSearches : public ::testing::TestWithParam<TPieceCase> {};

TEST_P(PieceSearches, FindAndCountAsLineByLine) {
    const TPieceCase& c = GetParam();
    std::vector<std::string> lines(LineCount, std::string(Width, '.'));
    for (const TPlace& place : c.Places)
        lines[place.Line].replace(place.Column, std::strlen(place.Text), place.Text);
    LineBuffer buffer;
    // Encoding and wrap width are set while the buffer is empty, so that the lines are added under
    // both.
    buffer.SetTextEncoding(c.Encoding);
    buffer.SetWrapWidth(WrapWidth);
    for (const std::string& line : lines)
        buffer.Add(line);
    // The cases beside a boundary test it only if the first piece ends exactly where line
    // PieceLines starts, so any other split ends the test here.
    ASSERT_EQ(buffer.PieceAt(0).size(), buffer.LineStart(FirstOfPiece));

    std::vector<TTextMatch> expected;
    for (const TAt& at : c.Matches)
        expected.push_back({buffer.LineStart(at.Line) + at.Column, at.Length});
    // A case with this flag needs at least one match, as expected[0] is read. With a wrap after 20
    // characters, six from column 17 take columns 17 to 22, three on each display line. The minus
    // one addresses the last character of the match, not the one behind it.
    if (c.OverAWrapBreak) {
        ASSERT_NE(buffer.DisplayLineAt(expected[0].Start),
                  buffer.DisplayLineAt(expected[0].Start + expected[0].Length - 1));
    }

    const TextSearch search(QString::fromUtf8(c.Text), c.Options, c.Encoding);
    // The reference has to agree with the offsets written by hand first; if it does not, comparing
    // the other searches would tell nothing.
    ASSERT_EQ(Shown(MatchesLineByLine(search, buffer)), Shown(expected));
    ExpectMatches(search, buffer, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PieceSearches,
    ::testing::Values(
        TPieceCase{"AtTheEndOfAPiece",
                   {{LastOfPiece, Width - 6, "needle"}},
                   "needle",
                   {},
                   teLatin1,
                   {{LastOfPiece, Width - 6, 6}}},
        TPieceCase{"AtTheStartOfAPiece",
                   {{FirstOfPiece, 0, "needle"}},
                   "needle",
                   {},
                   teLatin1,
                   {{FirstOfPiece, 0, 6}}},
        TPieceCase{"OnBothSidesOfAPieceBoundary",
                   {{LastOfPiece, Width - 6, "NEEDLE"}, {FirstOfPiece, 0, "Needle"}},
                   "needle",
                   {},
                   teLatin1,
                   {{LastOfPiece, Width - 6, 6}, {FirstOfPiece, 0, 6}}},
        TPieceCase{"MatchCaseOnBothSidesOfAPieceBoundary",
                   {{LastOfPiece, Width - 6, "Needle"}, {FirstOfPiece, 0, "needle"}},
                   "needle",
                   {foMatchCase},
                   teLatin1,
                   {{FirstOfPiece, 0, 6}}},
        TPieceCase{"JustBeforeAndAfterALineEnd",
                   {{10, Width - 6, "needle"}, {11, 0, "needle"}},
                   "needle",
                   {},
                   teLatin1,
                   {{10, Width - 6, 6}, {11, 0, 6}}},
        TPieceCase{"InTheFirstAndTheLastLine",
                   {{0, 0, "needle"}, {LastLine, Width - 6, "needle"}},
                   "needle",
                   {},
                   teLatin1,
                   {{0, 0, 6}, {LastLine, Width - 6, 6}}},
        TPieceCase{"ATermWithALineBreakNeverMatches",
                   {{10, Width - 3, "nee"}, {11, 0, "dle"}},
                   "nee\r\ndle",
                   {},
                   teLatin1,
                   {}},
        TPieceCase{"WholeWordsBesideLineEnds",
                   {{10, Width - 5, " beta"},
                    {11, 0, "betax"},
                    {19, Width - 5, "xbeta"},
                    {20, 0, "beta "}},
                   "beta",
                   {foWholeWord},
                   teLatin1,
                   {{10, Width - 4, 4}, {20, 0, 4}}},
        TPieceCase{"Latin1BeyondAsciiInEitherCase",
                   {{LastOfPiece, Width - 4, "CAF\xC9"}, {FirstOfPiece, 0, "caf\xE9"}},
                   "caf\xC3\xA9",
                   {},
                   teLatin1,
                   {{LastOfPiece, Width - 4, 4}, {FirstOfPiece, 0, 4}}},
        TPieceCase{"Utf8LinesBeyondAsciiDecodedBesideAPieceBoundary",
                   {{LastOfPiece, Width - 3, "\xE2\x84\xAA"},
                    {FirstOfPiece, 0, "k"},
                    {FirstOfPiece + 1, 5, "\xC3\xA9K"}},
                   "k",
                   {},
                   teUtf8,
                   {{LastOfPiece, Width - 3, 3}, {FirstOfPiece, 0, 1}, {FirstOfPiece + 1, 7, 1}}},
        TPieceCase{"Utf8TermBeyondAsciiOnlyInLinesBeyondIt",
                   {{LastOfPiece, Width - 2, "\xC3\x89"}, {LastLine, 0, "\xC3\xA9"}},
                   "\xC3\xA9",
                   {},
                   teUtf8,
                   {{LastOfPiece, Width - 2, 2}, {LastLine, 0, 2}}},
        TPieceCase{"ExpressionAtLineEndsBesideAPieceBoundary",
                   {{LastOfPiece, Width - 7, "neeedle"},
                    {FirstOfPiece, 0, "needle"},
                    {FirstOfPiece + 1, 0, "needle"}},
                   "ne+dle$|^ne+dle",
                   {foRegularExpression},
                   teLatin1,
                   {{LastOfPiece, Width - 7, 7}, {FirstOfPiece, 0, 6}, {FirstOfPiece + 1, 0, 6}}},
        TPieceCase{"OverTheBreakOfAWrappedLine",
                   {{30, 17, "needle"}},
                   "needle",
                   {},
                   teLatin1,
                   {{30, 17, 6}},
                   true}),
    [](const ::testing::TestParamInfo<TPieceCase>& Info) { return Info.param.Name; });

// A store of several chunks whose pieces start anywhere in a chunk: lines dropped from the top,
// and lines put back before the first in a piece of their own, on lines of ASCII and beyond it.
TEST(PieceSearches, EverySearchFindsWhatMatchingLineByLineFinds) {
    LineBuffer buffer;
    for (int i = 0; i < 20000; ++i) {
        std::string line = "line " + std::to_string(i);
        if (i % 53 == 0)
            line += " a needle here";
        if (i % 71 == 0)
            line += " NEEDLE \xE2\x84\xAA caf\xC3\xA9";
        if (i % 89 == 0)
            line += " needles";
        buffer.Add(line);
    }
    buffer.SetMaxLines(15000);
    buffer.Insert(0, "needle at the top\r\nCAF\xC3\x89 needle");
    // A first piece shorter than ten lines shows that the inserted text was not merged into a full
    // piece with the lines after it.
    ASSERT_LT(buffer.PieceAt(0).size(), buffer.LineStart(10));

    struct TSearchCase {
        const char* Text;
        TFindOptions Options;
        TTextEncoding Encoding;
    };
    // Whole words pass over needles, while ne+dles? takes the s along where there is one.
    for (const TSearchCase& c :
         {TSearchCase{"needle", {}, teLatin1}, TSearchCase{"NEEDLE", {foMatchCase}, teLatin1},
          TSearchCase{"needle", {foWholeWord}, teLatin1}, TSearchCase{"k", {}, teUtf8},
          TSearchCase{"caf\xC3\xA9", {}, teUtf8},
          TSearchCase{"\xE2\x84\xAA", {foMatchCase}, teUtf8},
          TSearchCase{"ne+dles?", {foRegularExpression}, teLatin1}}) {
        SCOPED_TRACE(c.Text);
        const TextSearch search(QString::fromUtf8(c.Text), c.Options, c.Encoding);
        const std::vector<TTextMatch> matches = MatchesLineByLine(search, buffer);
        // No table backs these cases, and agreement on an empty list would prove little. Even the
        // rarer terms stay well above the limit: one line in 71 out of 15,000 makes over 200.
        ASSERT_GT(matches.size(), 50u);
        ExpectMatches(search, buffer, matches);
    }
}

// Lines of As a's and then Tail, on which nested repeats try every way of splitting the a's.
LineBuffer RunawayLines(std::size_t Count, std::size_t As, std::string_view Tail = "b") {
    LineBuffer buffer;
    const std::string line = std::string(As, 'a') + std::string(Tail);
    for (std::size_t i = 0; i < Count; ++i)
        buffer.Add(line);
    return buffer;
}

// Letters match only in their own case with this; the check of an upper-case pattern against
// lower-case text leaves foMatchCase out.
const TFindOptions Expression{foRegularExpression, foMatchCase};

struct RunawayCase {
    const char* Name;
    const char* Pattern;
    // After the a's of each line: a match of (a+)+c lies beyond the ones the engine gives up on.
    const char* Tail;
};

class RunawayExpression : public testing::TestWithParam<RunawayCase> {};

// Over 100,000 lines on which the engine gives up, no search says there is no match, however
// the text is searched.
TEST_P(RunawayExpression, GivesUpWhereTheEngineDoesInsteadOfFindingNothing) {
    // Declared first, so that it is in place while the lines are built and outlives the buffer and
    // the search.
    HangWatchdog watchdog(std::chrono::seconds(120), GetParam().Pattern);
    // 40 a's allow 2^39 splits from the first a alone. The b after them defeats (a+)+$, and for
    // (a+)+c the match aac starts only at column 42, behind the whole run.
    const LineBuffer buffer = RunawayLines(100'000, 40, GetParam().Tail);
    const TextSearch search(GetParam().Pattern, Expression, teLatin1);
    // One line is enough for the engine to give up. The searches over the buffer have to pass that
    // on, since none or a count of 0 would claim a result that was not reached.
    EXPECT_THROW(search.FirstInLine(buffer.Line(0), 0), ESearchGaveUp);
    EXPECT_THROW(search.Next(buffer, 0), ESearchGaveUp);
    EXPECT_THROW(search.Previous(buffer, buffer.TextLength()), ESearchGaveUp);
    EXPECT_THROW(search.CountInLines(buffer, 0, buffer.LineCount()), ESearchGaveUp);
}

INSTANTIATE_TEST_SUITE_P(Budget, RunawayExpression,
                         testing::Values(RunawayCase{"AnchoredAtTheEnd", "(a+)+$", "b"},
                                         RunawayCase{"FollowedByALetter", "(a+)+c", "b aac"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ExpressionBudget, AFindOfLinesEachWithinTheEnginesLimitsStopsAtItsTimeBudget) {
    // Each line costs the engine some 2^18 steps, below its limit: all of them would take
    // minutes.
    HangWatchdog watchdog(std::chrono::seconds(60), "a find over its time budget");
    LineBuffer buffer = RunawayLines(100'000, 18);
    const TextSearch search("(a+)+$", Expression, teLatin1);
    // The engine gets through this line and really finds nothing, so the exception from Next below
    // comes from the sum of the lines, not from one of them.
    EXPECT_EQ(search.FirstInLine(buffer.Line(0), 0), std::nullopt);
    EXPECT_THROW(search.Next(buffer, 0), ESearchGaveUp);
    // The budget is the find's own: the next one has all of it again.
    EXPECT_EQ(search.FirstInLine(buffer.Line(1), 0), std::nullopt);
}

TEST(ExpressionBudget, TheEnginesMessageNamesAnInvalidExpressionAndItsSyntaxIsQts) {
    try {
        // The constructor itself has to raise, and the failure is recorded only if it returns.
        // Catching by hand gives access to the message.
        TextSearch("(a", Expression, teUtf8);
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "missing closing parenthesis");
    }
    LineBuffer buffer;
    // In bytes, x is at 0, the accented word takes 2 to 6 with two bytes for each accented letter,
    // and 42 starts at 8: hence 2+5 and 8+2. The first two finds start at 1 because x would match
    // them as well.
    buffer.Add("x \xc3\xa9t\xc3\xa9 42");
    // Unicode properties and classes, as QRegularExpression's UseUnicodePropertiesOption.
    EXPECT_EQ(Shown(TextSearch("\\w+", Expression, teUtf8).Next(buffer, 1)), "2+5");
    EXPECT_EQ(Shown(TextSearch("\\p{L}+", Expression, teUtf8).Next(buffer, 1)), "2+5");
    EXPECT_EQ(Shown(TextSearch("\\d+$", Expression, teUtf8).Next(buffer, 0)), "8+2");
    EXPECT_EQ(Shown(TextSearch("\xc3\x89T\xc3\x89", TFindOptions{foRegularExpression}, teUtf8)
                        .Next(buffer, 0)),
              "2+5");
}

} // namespace
