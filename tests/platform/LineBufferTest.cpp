#include <vcl/LineBuffer.h>
#include <vcl/SysUtils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using vcl::LineBuffer;
using Lines = std::vector<std::string>;

Lines DisplayLines(const LineBuffer& Buffer) {
    Lines lines;
    for (std::size_t i = 0; i < Buffer.DisplayCount(); ++i)
        lines.emplace_back(Buffer.DisplayText(Buffer.DisplayLine(i)));
    return lines;
}

// Widths in characters, measured either with one advance for every byte (the fixed-pitch
// path) or with advances that differ for a byte the texts do not use (the general path).
enum class Metrics { FixedPitch, Proportional };

void UseMetrics(LineBuffer& Buffer, Metrics Kind, double Columns) {
    vcl::TCharAdvances advances;
    advances.fill(2);
    if (Kind == Metrics::Proportional)
        advances[0x01] = 3;
    Buffer.SetAdvances(advances);
    Buffer.SetWrapWidth(Columns * 2);
}

void PrintTo(Metrics Kind, std::ostream* Out) {
    *Out << (Kind == Metrics::FixedPitch ? "FixedPitch" : "Proportional");
}

struct WrapCase {
    std::string Text;
    double Columns;
    Lines Expected;
};

// Names the case in test names: its text with only letters and digits, and its width.
void PrintTo(const WrapCase& Case, std::ostream* Out) {
    std::string name;
    for (char c : Case.Text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    *Out << name << "_at_" << Case.Columns;
}

class WrapRule : public testing::TestWithParam<std::tuple<WrapCase, Metrics>> {};

TEST_P(WrapRule, SplitsALineIntoDisplayLinesThatPartitionIt) {
    const auto& [row, metrics] = GetParam();
    LineBuffer buffer;
    UseMetrics(buffer, metrics, row.Columns);
    buffer.Add(row.Text);
    EXPECT_EQ(DisplayLines(buffer), row.Expected);
    EXPECT_EQ(buffer.Text(0, buffer.TextLength()), row.Text + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, WrapRule,
    testing::Combine(
        testing::Values(WrapCase{"hello world", 20, {"hello world"}},
                        WrapCase{"abcde", 5, {"abcde"}},
                        WrapCase{"hello world", 8, {"hello ", "world"}},
                        // The space after a word that fills the line stays on that line.
                        WrapCase{"hello world", 5, {"hello ", "world"}},
                        WrapCase{"abcdefghij", 4, {"abcd", "efgh", "ij"}},
                        WrapCase{"ab    cd", 3, {"ab    ", "cd"}}, WrapCase{"     ", 3, {"     "}},
                        WrapCase{"   abcdefgh", 4, {"   ", "abcd", "efgh"}},
                        WrapCase{"a b c d e f", 3, {"a b ", "c d ", "e f"}},
                        WrapCase{"aaaa bbbbbbbbb c dddd", 10, {"aaaa ", "bbbbbbbbb ", "c dddd"}},
                        WrapCase{"x verylongword y", 6, {"x ", "verylo", "ngword ", "y"}},
                        WrapCase{"", 5, {""}}, WrapCase{"abc", 0.5, {"a", "b", "c"}}),
        testing::Values(Metrics::FixedPitch, Metrics::Proportional)));

// Under UTF-8, by Unicode's line-breaking rules: between ideographs but not before closing
// punctuation, and never inside a character cluster. Every character is 1 wide, columns 2.
struct Utf8WrapCase {
    const char* Name;
    std::string Text;
    double Columns;
    Lines Expected;
};
void PrintTo(const Utf8WrapCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class Utf8WrapRule : public testing::TestWithParam<Utf8WrapCase> {};

TEST_P(Utf8WrapRule, BreaksWhereUnicodeAllows) {
    const Utf8WrapCase& c = GetParam();
    LineBuffer buffer;
    buffer.SetTextEncoding(vcl::teUtf8);
    buffer.SetCharacterMeasure([](char32_t) { return 2.0; });
    UseMetrics(buffer, Metrics::FixedPitch, c.Columns);
    buffer.Add(c.Text);
    EXPECT_EQ(DisplayLines(buffer), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8WrapRule,
    testing::Values(
        Utf8WrapCase{"between ideographs", "日本語のテキスト", 3, {"日本語", "のテキ", "スト"}},
        Utf8WrapCase{"a stamp keeps ideographs beside it",
                     "12:34 中文中文中文",
                     8,
                     {"12:34 中文", "中文中文"}},
        Utf8WrapCase{"not before a full stop", "ああああ。いい", 4, {"あああ", "あ。いい"}},
        Utf8WrapCase{"not after an opening bracket", "ああ「いい」", 3, {"ああ", "「い", "い」"}},
        Utf8WrapCase{"words still break at spaces", "ab cdé", 4, {"ab ", "cdé"}},
        Utf8WrapCase{"combining marks stay with their letter",
                     "e\u0301e\u0301e\u0301",
                     3,
                     {"e\u0301", "e\u0301", "e\u0301"}},
        Utf8WrapCase{"an emoji sequence stays whole",
                     "ab\U0001F468\u200D\U0001F469cd",
                     3,
                     {"ab", "\U0001F468\u200D\U0001F469", "cd"}},
        Utf8WrapCase{"a word wider than the line", "ééééé", 2, {"éé", "éé", "é"}}));

TEST(LineBufferWrap, ProportionalAdvancesDecideWhatFits) {
    LineBuffer buffer;
    vcl::TCharAdvances advances;
    advances.fill(1);
    advances['i'] = 0.5;
    buffer.SetAdvances(advances);
    buffer.SetWrapWidth(3);
    buffer.Add("iiiiii");
    buffer.Add("iiiiiiab");
    buffer.Add("ab iiii iiab");
    EXPECT_EQ(DisplayLines(buffer), (Lines{"iiiiii", "iiiiii", "ab", "ab ", "iiii ", "iiab"}));
    EXPECT_DOUBLE_EQ(buffer.LongestLineWidth(), 9.0);
}

TEST(LineBufferWrap, WidthAndWrapChangesApplyOnTheNextQuery) {
    LineBuffer buffer;
    buffer.SetWrapWidth(4);
    buffer.Add("abcdefgh");
    buffer.Add("ij");
    EXPECT_EQ(buffer.DisplayCount(), 3u);
    buffer.SetWrapWidth(8);
    EXPECT_EQ(DisplayLines(buffer), (Lines{"abcdefgh", "ij"}));
    buffer.SetWrapWidth(2);
    buffer.SetWordWrap(false);
    EXPECT_EQ(DisplayLines(buffer), (Lines{"abcdefgh", "ij"}));
    buffer.SetWordWrap(true);
    EXPECT_EQ(buffer.DisplayCount(), 5u);
    EXPECT_DOUBLE_EQ(buffer.LongestLineWidth(), 8.0);
}

std::string SavedBytesOfDisplayLines(const LineBuffer& Buffer) {
    std::string bytes;
    for (const std::string& line : DisplayLines(Buffer))
        bytes += line + "\r\n";
    return bytes;
}

// Everything the reader gives, read Capacity bytes at a time.
std::string SavedText(const LineBuffer& Buffer, std::size_t Capacity) {
    LineBuffer::SavedTextReader reader(Buffer);
    std::string text;
    std::string chunk(Capacity, '\0');
    while (std::size_t count = reader.Read(chunk.data(), Capacity)) {
        EXPECT_LE(count, Capacity);
        text.append(chunk, 0, count);
    }
    EXPECT_EQ(reader.Read(chunk.data(), Capacity), 0u) << "more after the end";
    return text;
}

class SavedTextRead : public testing::TestWithParam<std::tuple<Metrics, bool>> {
protected:
    // Calls Check for each width on the same texts, then again after dropping the top lines
    // with a width change not yet applied.
    template <typename Fn> void ForEachLayout(Fn&& Check) {
        const auto& [metrics, wrap] = GetParam();
        const Lines texts = {
            "hello world", "", "abcdefghij",       "ab    cd",           "     ", "   abcdefgh",
            "a b c d e",   "", "x verylongword y", "aaaa bbbbbbbbb c d", "   ",   "z"};
        for (double columns : {0.5, 1.0, 3.0, 4.0, 6.0, 10.0, 40.0}) {
            SCOPED_TRACE(testing::Message() << "columns " << columns);
            LineBuffer buffer;
            buffer.SetWordWrap(wrap);
            UseMetrics(buffer, metrics, columns);
            for (const std::string& text : texts)
                buffer.Add(text);
            Check(buffer);
            buffer.DeleteFirstDisplayLines(2);
            UseMetrics(buffer, metrics, columns + 1);
            SCOPED_TRACE("after dropping the top lines");
            Check(buffer);
        }
    }
};

// The reader is what saving uses instead of asking for every display line by its index. Small
// capacities end reads inside a display line and between the two bytes of a line break.
TEST_P(SavedTextRead, GivesEveryDisplayLineWithALineBreakWhateverTheCapacity) {
    ForEachLayout([](const LineBuffer& Buffer) {
        for (std::size_t capacity : {1, 2, 3, 5, 64}) {
            SCOPED_TRACE(testing::Message() << "capacity " << capacity);
            EXPECT_EQ(SavedText(Buffer, capacity), SavedBytesOfDisplayLines(Buffer));
        }
    });
    EXPECT_EQ(SavedText(LineBuffer(), 8), "");
}

// The line starts are read a block of 4,096 at a time: long lines on both sides of a block's
// edge, with the edge moved by dropping top lines, must still be found.
TEST(SavedTextReadOverManyLines, FindsTheLongLinesAtEveryBlockEdge) {
    LineBuffer buffer;
    UseMetrics(buffer, Metrics::FixedPitch, 10);
    constexpr std::size_t Count = 3 * 4096 + 10;
    const std::set<std::size_t> longLines = {0, 4094, 4095, 4096, 4097, 8191, 8192, Count - 1};
    for (std::size_t line = 0; line < Count; ++line)
        buffer.Add(longLines.contains(line) ? "a long line that wraps" : "short");
    for (std::size_t dropped : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << "dropped " << dropped);
        buffer.DeleteFirstDisplayLines(dropped == 0 ? 0 : buffer.FirstDisplayLineOf(dropped));
        EXPECT_EQ(SavedText(buffer, 1 << 16), SavedBytesOfDisplayLines(buffer));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SavedTextRead,
    testing::Combine(testing::Values(Metrics::FixedPitch, Metrics::Proportional), testing::Bool()));

// "ab", "cdefgh" (wrapped as cde|fgh) and "": the text is ab CR LF cdefgh CR LF CR LF.
class ThreeLines : public testing::Test {
protected:
    void SetUp() override {
        Buffer.SetWrapWidth(3);
        for (const char* line : {"ab", "cdefgh", ""})
            Buffer.Add(line);
    }
    LineBuffer Buffer;
};

TEST_F(ThreeLines, PositionsCountTheLineBreaks) {
    EXPECT_EQ(Buffer.TextLength(), 14u);
    EXPECT_EQ(Buffer.DisplayCount(), 4u);
    const std::vector<std::size_t> starts{0, 4, 7, 12};
    const std::vector<std::size_t> lines{0, 1, 1, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Buffer.DisplayLine(i).Start, starts[i]) << i;
        EXPECT_EQ(Buffer.DisplayLine(i).Line, lines[i]) << i;
    }
    EXPECT_FALSE(Buffer.DisplayLine(1).LastOfLine);
    EXPECT_TRUE(Buffer.DisplayLine(2).LastOfLine);
    EXPECT_EQ(Buffer.FirstDisplayLineOf(1), 1u);
    EXPECT_EQ(Buffer.DisplayLinesOf(1), 2u);
}

TEST_F(ThreeLines, PositionsMapToLinesAndDisplayLines) {
    struct Case {
        std::size_t Position;
        std::size_t Line;
        std::size_t DisplayLine;
        std::size_t AtLineEnd;
    };
    for (const Case& c :
         {Case{0, 0, 0, 0}, Case{2, 0, 0, 0}, Case{3, 0, 0, 0}, Case{4, 1, 1, 1}, Case{7, 1, 2, 1},
          Case{10, 1, 2, 2}, Case{11, 1, 2, 2}, Case{12, 2, 3, 3}, Case{14, 3, 4, 4}}) {
        EXPECT_EQ(Buffer.LineOf(c.Position), c.Line) << c.Position;
        EXPECT_EQ(Buffer.DisplayLineAt(c.Position), c.DisplayLine) << c.Position;
        EXPECT_EQ(Buffer.DisplayLineAt(c.Position, true), c.AtLineEnd) << c.Position;
    }
    EXPECT_EQ(Buffer.OutsideLineBreak(3), 4u);
    EXPECT_EQ(Buffer.OutsideLineBreak(2), 2u);
    EXPECT_EQ(Buffer.OutsideLineBreak(4), 4u);
}

struct RemoveCase {
    std::size_t Start;
    std::size_t End;
    std::string Text;
    Lines Display;
};

void PrintTo(const RemoveCase& Case, std::ostream* Out) {
    *Out << "from_" << Case.Start << "_to_" << Case.End;
}

class RemoveRange : public testing::TestWithParam<RemoveCase> {};

// Lines "one", "two words here" (wrapped at 6 as "two ", "words ", "here") and "three".
TEST_P(RemoveRange, LeavesTheTextWithoutTheRangeAndWrapsItAgain) {
    const RemoveCase& c = GetParam();
    LineBuffer buffer;
    buffer.SetWrapWidth(6);
    for (const char* line : {"one", "two words here", "three"})
        buffer.Add(line);
    buffer.DisplayCount();
    buffer.Remove(c.Start, c.End);
    EXPECT_EQ(buffer.Text(0, buffer.TextLength()), c.Text);
    EXPECT_EQ(DisplayLines(buffer), c.Display);
    EXPECT_EQ(buffer.LineCount(),
              static_cast<std::size_t>(std::count(c.Text.begin(), c.Text.end(), '\n')));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoveRange,
    testing::Values(
        // Nearer the front, the text before the range moves.
        RemoveCase{0, 5, "two words here\r\nthree\r\n", {"two ", "words ", "here", "three"}},
        RemoveCase{
            1, 3, "o\r\ntwo words here\r\nthree\r\n", {"o", "two ", "words ", "here", "three"}},
        RemoveCase{3, 9, "onewords here\r\nthree\r\n", {"onewor", "ds ", "here", "three"}},
        // Nearer the end, the text after it moves.
        RemoveCase{9, 24, "one\r\ntwo ee\r\n", {"one", "two ee"}},
        RemoveCase{
            22, 24, "one\r\ntwo words here\r\ntee\r\n", {"one", "two ", "words ", "here", "tee"}},
        RemoveCase{
            19, 21, "one\r\ntwo words herethree\r\n", {"one", "two ", "words ", "hereth", "ree"}},
        // A bound between CR and LF counts as after the LF.
        RemoveCase{
            4, 6, "one\r\nwo words here\r\nthree\r\n", {"one", "wo ", "words ", "here", "three"}},
        RemoveCase{2, 4, "ontwo words here\r\nthree\r\n", {"ontwo ", "words ", "here", "three"}},
        // Up to the end: the last line break stays when characters of the first line stay.
        RemoveCase{14, 100, "one\r\ntwo words\r\n", {"one", "two ", "words"}},
        RemoveCase{5, 28, "one\r\n", {"one"}}, RemoveCase{6, 28, "one\r\nt\r\n", {"one", "t"}},
        RemoveCase{0, 28, "", {}},
        RemoveCase{21,
                   21,
                   "one\r\ntwo words here\r\nthree\r\n",
                   {"one", "two ", "words ", "here", "three"}}));

TEST(LineBufferDelete, DeletingADisplayLineKeepsTheLinesAroundIt) {
    LineBuffer buffer;
    buffer.SetWrapWidth(6);
    for (const char* line : {"one", "two words here", "three"})
        buffer.Add(line);
    buffer.DeleteDisplayLine(2); // "words ", in the middle of its line
    EXPECT_EQ(buffer.Text(0, buffer.TextLength()), "one\r\ntwo here\r\nthree\r\n");
    EXPECT_EQ(DisplayLines(buffer), (Lines{"one", "two ", "here", "three"}));
    buffer.DeleteDisplayLine(2); // "here", the last of its line: the line break stays
    EXPECT_EQ(buffer.Text(0, buffer.TextLength()), "one\r\ntwo \r\nthree\r\n");
    buffer.DeleteDisplayLine(1); // now the only display line of its line: the line goes
    EXPECT_EQ(buffer.Text(0, buffer.TextLength()), "one\r\nthree\r\n");
    buffer.DeleteDisplayLine(1);
    buffer.DeleteDisplayLine(0);
    EXPECT_EQ(buffer.TextLength(), 0u);
    EXPECT_EQ(buffer.DisplayCount(), 0u);
}

TEST(LineBufferDelete, DeletingAMiddleDisplayLineWrapsTheRestOfItsLineAgain) {
    LineBuffer buffer;
    buffer.SetWrapWidth(10);
    buffer.Add("aaaa bbbbbbbbb c dddd");
    buffer.DeleteDisplayLine(1);
    // "c " now fits after "aaaa ".
    EXPECT_EQ(DisplayLines(buffer), (Lines{"aaaa c ", "dddd"}));
}

// Removing the top block at once leaves what deleting display lines Count - 1 down to 0 one by
// one leaves, for every Count: blocks that end with a whole line, inside a word wrapped by
// force, and inside a line whose earlier display lines take in words once a later one is gone.
class TopBlockDelete : public testing::TestWithParam<Metrics> {};

TEST_P(TopBlockDelete, EqualsDeletingItsLinesFromTheHighestDown) {
    const Lines lines{"first line here",  "abcdefghijklmnop",     "x y z", "",
                      "tail of the text", "ab cdefghijk mn opqr", "end"};
    auto make = [&] {
        LineBuffer buffer;
        UseMetrics(buffer, GetParam(), 4);
        for (const auto& line : lines)
            buffer.Add(line);
        return buffer;
    };
    const std::size_t displayCount = make().DisplayCount();
    for (std::size_t count = 0; count <= displayCount; ++count) {
        LineBuffer atOnce = make();
        atOnce.DeleteFirstDisplayLines(count);
        LineBuffer oneByOne = make();
        for (std::size_t i = count; i-- > 0;)
            oneByOne.DeleteDisplayLine(i);
        EXPECT_EQ(atOnce.Text(0, atOnce.TextLength()), oneByOne.Text(0, oneByOne.TextLength()))
            << count;
        EXPECT_EQ(DisplayLines(atOnce), DisplayLines(oneByOne)) << count;
    }
    LineBuffer cut = make();
    cut.DeleteFirstDisplayLines(6); // "firs", "t ", "line ", "here", "abcd", "efgh"
    EXPECT_EQ(cut.Text(0, 10), "ijklmnop\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, TopBlockDelete,
                         testing::Values(Metrics::FixedPitch, Metrics::Proportional));

// With "cdefghijk " gone, "ab " takes in "mn ": deleting down to "ab " then removes both.
TEST(LineBufferDelete, ABlockEndingInsideAWrappedLineDeletesItsDisplayLinesAsTheyMove) {
    LineBuffer buffer;
    buffer.SetWrapWidth(10);
    buffer.Add("ab cdefghijk mn opqrstuvwx yz");
    buffer.Add("M");
    ASSERT_EQ(DisplayLines(buffer), (Lines{"ab ", "cdefghijk ", "mn ", "opqrstuvwx ", "yz", "M"}));
    buffer.DeleteFirstDisplayLines(2);
    EXPECT_EQ(DisplayLines(buffer), (Lines{"opqrstuvwx ", "yz", "M"}));
}

TEST(LineBufferDelete, DroppingManyTopBlocksKeepsLaterLinesIntact) {
    LineBuffer buffer;
    buffer.SetWrapWidth(12);
    std::size_t next = 0;
    // "line 000123 " and "of text": two display lines each.
    auto lineText = [](std::size_t i) {
        std::string number = std::to_string(i);
        return "line " + std::string(6 - number.size(), '0') + number + " of text";
    };
    std::size_t first = 0;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 20000; ++i)
            buffer.Add(lineText(next++));
        const std::size_t drop = 15000;
        buffer.DeleteFirstDisplayLines(2 * drop);
        first += drop;
        ASSERT_EQ(buffer.LineCount(), next - first);
        ASSERT_EQ(buffer.DisplayCount(), 2 * (next - first));
        for (std::size_t i : {std::size_t{0}, buffer.LineCount() / 2, buffer.LineCount() - 1})
            ASSERT_EQ(buffer.Line(i), lineText(first + i)) << round << " " << i;
        const auto last = buffer.DisplayLine(buffer.DisplayCount() - 1);
        EXPECT_EQ(buffer.DisplayText(last), "of text");
        EXPECT_EQ(last.Start + last.Length + 2, buffer.TextLength());
    }
}

TEST(LineBufferInsert, InsertingSplitsALineOrPutsANewOneBefore) {
    LineBuffer buffer;
    buffer.SetWrapWidth(4);
    buffer.Add("ab");
    buffer.Add("cdefgh");
    buffer.Insert(0, "x");
    buffer.Insert(11, "y"); // before "gh", where "cdefgh" wraps
    buffer.Insert(2, "z");  // between CR and LF: after the line break
    buffer.Insert(1000, "end");
    EXPECT_EQ(buffer.Text(0, buffer.TextLength()), "x\r\nz\r\nab\r\ncdefy\r\ngh\r\nend\r\n");
    EXPECT_EQ(DisplayLines(buffer), (Lines{"x", "z", "ab", "cdef", "y", "gh", "end"}));
}

// CR LF, or a CR or an LF alone, ends a logical line; the parts are added as lines of their own.
TEST(LineBufferBreaks, LineBreaksInAnAddedOrInsertedLineSeparateLines) {
    LineBuffer buffer;
    buffer.Add("a\rb\nc\r\nd\n\re");
    EXPECT_EQ(buffer.Text(0, buffer.TextLength()), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
    EXPECT_EQ(buffer.LineCount(), 6u);
    const std::size_t after = buffer.Insert(3, "x\ny\r");
    EXPECT_EQ(after, 11u);
    EXPECT_EQ(buffer.Text(0, 14), "a\r\nx\r\ny\r\n\r\nb\r\n");

    // All or nothing when the capacity does not take every part.
    buffer.SetCapacity(buffer.TextLength() + 5);
    EXPECT_THROW(buffer.Add("p\nq"), vcl::Exception);
    EXPECT_THROW(buffer.Insert(0, "p\nq"), vcl::Exception);
    EXPECT_EQ(buffer.LineCount(), 9u);
    EXPECT_EQ(buffer.Line(0), "a");
}

TEST(LineBufferCapacity, ALineThatFillsTheCapacityExactlyFits) {
    LineBuffer buffer;
    buffer.SetCapacity(10);
    buffer.Add("abc"); // 5 with its line break
    buffer.Add("def"); // 10: exactly the capacity
    EXPECT_EQ(buffer.Text(0, 100), "abc\r\ndef\r\n");
    EXPECT_THROW(buffer.Add(""), vcl::Exception);
    EXPECT_THROW(buffer.Add("a\nb"), vcl::Exception);
}

// With a cap on the lines, a full store drops the oldest lines until the new one fits: the
// newest lines that fit are kept, an exact fit dropping nothing.
TEST(LineBufferCapacity, ACappedStoreMakesRoomByDroppingTheOldestLines) {
    LineBuffer buffer;
    buffer.SetMaxLines(100);
    buffer.SetCapacity(12);
    buffer.Add("ab"); // 4
    buffer.Add("cd"); // 8
    buffer.Add("ef"); // 12: fits exactly
    EXPECT_EQ(buffer.Text(0, 100), "ab\r\ncd\r\nef\r\n");
    buffer.Add("ghijkl"); // 8 more: "ab" and "cd" go
    EXPECT_EQ(buffer.Text(0, 100), "ef\r\nghijkl\r\n");
    buffer.Add("m\nn"); // 6 more, all or nothing: "ef" and "ghijkl" go
    EXPECT_EQ(buffer.Text(0, 100), "m\r\nn\r\n");
    // A line that no store of this capacity can hold is refused still, and nothing goes.
    EXPECT_THROW(buffer.Add("0123456789ab"), vcl::Exception);
    EXPECT_EQ(buffer.Text(0, 100), "m\r\nn\r\n");
}

TEST(LineBufferMaxLines, KeepsTheNewestLinesAndTheirPlaces) {
    LineBuffer buffer;
    buffer.SetWrapWidth(4);
    for (const char* line : {"one", "two words", "three", "four"})
        buffer.Add(line);
    const std::uint64_t placeOfThree = buffer.PlaceOf(buffer.LineStart(2));
    buffer.SetMaxLines(3); // "one" goes at once
    EXPECT_EQ(buffer.Line(0), "two words");
    buffer.Add("five"); // "two words" goes
    EXPECT_EQ(buffer.Text(0, 100), "three\r\nfour\r\nfive\r\n");
    EXPECT_EQ(buffer.PlaceOf(0), placeOfThree);
    EXPECT_EQ(DisplayLines(buffer), (Lines{"thre", "e", "four", "five"}));
    buffer.Add("a\nb\nc\nd"); // more lines at once than the cap
    EXPECT_EQ(buffer.Text(0, 100), "b\r\nc\r\nd\r\n");
    EXPECT_GT(buffer.Origin(), placeOfThree);
    // Emptied, the text starts after every place it had: none is named twice.
    const std::uint64_t end = buffer.PlaceOf(buffer.TextLength());
    buffer.Clear();
    EXPECT_EQ(buffer.Origin(), end);
}

// An edit inside the text rewrites the shorter side of it: the places of the other side stay,
// and its display lines are carried over as a store that took the same text counts them. The
// text spans several chunks, and the removals cross from one to the next.
TEST(LineBufferEdits, KeepThePlacesOfTheLongerSideAndCountItsDisplayLines) {
    struct TEditCase {
        const char* Name;
        std::size_t Line;     // where the edit starts
        std::size_t RemoveTo; // 0 to insert two lines, or the line whose fifth character ends
                              // the removal
        std::size_t Kept;     // a line of the side that keeps its place, counted before the edit
        std::size_t KeptAt;   // that line's index after the edit
    };
    for (bool wrap : {false, true})
        for (std::size_t cap : {std::size_t{0}, std::size_t{200}})
            for (const TEditCase& c : {TEditCase{"InsertNearTheTop", 10, 0, 150, 152},
                                       TEditCase{"InsertNearTheEnd", 180, 0, 20, 20},
                                       TEditCase{"RemoveNearTheTop", 30, 110, 150, 70},
                                       TEditCase{"RemoveNearTheEnd", 150, 230, 20, 20}}) {
                SCOPED_TRACE(std::string(c.Name) + (wrap ? " wrapped" : "") +
                             (cap ? " capped" : ""));
                LineBuffer buffer;
                buffer.SetWordWrap(wrap);
                buffer.SetWrapWidth(8);
                buffer.SetMaxLines(cap);
                for (int i = 0; i < 250; ++i) {
                    std::string line = std::to_string(i);
                    for (int words = 0; words < (i % 3) * 40; ++words)
                        line += " and some words";
                    buffer.Add(line);
                }
                ASSERT_LT(buffer.PieceAt(0).size(), buffer.TextLength() / 2);
                buffer.DisplayCount();
                const std::uint64_t place = buffer.PlaceOf(buffer.LineStart(c.Kept));
                const std::size_t at = buffer.LineStart(c.Line) + 1;
                if (c.RemoveTo == 0)
                    buffer.Insert(at, "new words\r\nmore");
                else
                    buffer.Remove(at, buffer.LineStart(c.RemoveTo) + 4);
                EXPECT_EQ(buffer.PlaceOf(buffer.LineStart(c.KeptAt)), place);

                LineBuffer fresh;
                fresh.SetWordWrap(wrap);
                fresh.SetWrapWidth(8);
                for (std::size_t line = 0; line < buffer.LineCount(); ++line)
                    fresh.Add(buffer.Line(line));
                EXPECT_EQ(buffer.Text(0, buffer.TextLength()), fresh.Text(0, fresh.TextLength()));
                EXPECT_EQ(DisplayLines(buffer), DisplayLines(fresh));
                for (std::size_t line : {std::size_t{0}, c.Line, c.KeptAt, buffer.LineCount() - 1})
                    EXPECT_EQ(buffer.FirstDisplayLineOf(line), fresh.FirstDisplayLineOf(line));
                EXPECT_EQ(buffer.LongestLineWidth(), fresh.LongestLineWidth());
            }
}

TEST(LineBufferCapacity, ALineBeyondTheCapacityIsNotAdded) {
    LineBuffer buffer;
    buffer.SetCapacity(11);
    buffer.Add("abcdefgh"); // 10 characters with its line break
    try {
        buffer.Add("");
        FAIL() << "no error";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to insert a line");
    }
    EXPECT_THROW(buffer.Insert(0, ""), vcl::Exception);
    EXPECT_EQ(buffer.Text(0, 100), "abcdefgh\r\n");
    EXPECT_EQ(buffer.LineCount(), 1u);
    buffer.Remove(0, 2);
    buffer.Add(""); // now there is room
    EXPECT_EQ(buffer.Text(0, 100), "cdefgh\r\n\r\n");
}

TEST(LineBufferText, CopyIsClippedToTheText) {
    LineBuffer buffer;
    buffer.Add("abc");
    EXPECT_EQ(buffer.Text(2, 100), "c\r\n");
    EXPECT_EQ(buffer.Text(9, 1), "");
    buffer.Clear();
    EXPECT_EQ(buffer.TextLength(), 0u);
    EXPECT_EQ(buffer.LineOf(0), 0u);
    buffer.Add("d");
    EXPECT_EQ(buffer.Text(0, 10), "d\r\n");
}

// A plain model of the same rules: the text as one string, wrapped by a direct reading of the
// rule with one column per character.
class Reference {
public:
    std::string Text;

    Lines LogicalLines() const {
        Lines lines;
        for (std::size_t at = 0; at < Text.size();) {
            const std::size_t end = Text.find("\r\n", at);
            lines.push_back(Text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }

    // Display lines as (text position, length, last of its line).
    std::vector<std::tuple<std::size_t, std::size_t, bool>> Display(std::size_t Columns) const {
        std::vector<std::tuple<std::size_t, std::size_t, bool>> display;
        std::size_t start = 0;
        for (const std::string& line : LogicalLines()) {
            std::size_t p = 0;
            do {
                std::size_t end = line.size();
                if (p + Columns < line.size()) {
                    std::size_t stop = p + Columns;
                    if (line[stop] == ' ') {
                        end = line.find_first_not_of(' ', stop);
                        end = end == std::string::npos ? line.size() : end;
                    } else {
                        const std::size_t space = line.rfind(' ', stop - 1);
                        end = space != std::string::npos && space >= p ? space + 1
                                                                       : std::max(stop, p + 1);
                    }
                }
                display.emplace_back(start + p, end - p, end == line.size());
                p = end;
            } while (p < line.size());
            start += line.size() + 2;
        }
        return display;
    }

    std::size_t Outside(std::size_t Position) const {
        Position = std::min(Position, Text.size());
        return Position > 0 && Position < Text.size() && Text[Position - 1] == '\r' ? Position + 1
                                                                                    : Position;
    }

    // Its characters, and its line break when it is the only display line of its line.
    void DeleteDisplayLine(std::size_t Index, std::size_t Columns) {
        const auto display = Display(Columns);
        const auto [start, size, last] = display[Index];
        const bool only = last && (Index == 0 || std::get<2>(display[Index - 1]));
        Remove(start, start + size + (only ? 2 : 0));
    }

    // The newest Count lines; every line for 0.
    void KeepLast(std::size_t Count) {
        const Lines lines = LogicalLines();
        if (Count == 0 || lines.size() <= Count)
            return;
        std::size_t cut = 0;
        for (std::size_t i = 0; i < lines.size() - Count; ++i)
            cut += lines[i].size() + 2;
        Text.erase(0, cut);
    }

    void Remove(std::size_t Start, std::size_t End) {
        Start = Outside(Start);
        End = Outside(End);
        if (Start >= End)
            return;
        if (End == Text.size() && Start > 0 && Text[Start - 1] != '\n')
            End -= 2;
        if (Start < End)
            Text.erase(Start, End - Start);
    }
};

TEST(LineBufferModel, RandomEditsAgreeWithAPlainModelOfTheRules) {
    std::mt19937 random(7);
    auto below = [&](std::size_t n) { return n ? random() % n : 0; };
    auto randomLine = [&] {
        std::string line;
        for (std::size_t i = 0, n = below(24); i < n; ++i)
            line += below(4) == 0 ? ' ' : static_cast<char>('a' + below(26));
        return line;
    };
    LineBuffer buffer;
    Reference model;
    std::size_t columns = 7;
    std::size_t maxLines = 0;
    buffer.SetWrapWidth(static_cast<double>(columns));
    // Columns as the model wraps at them: without wrapping, a line of any length fits.
    auto shown = [&] { return buffer.WordWrap() ? columns : std::size_t{1} << 40; };
    for (int step = 0; step < 600; ++step) {
        const auto display = model.Display(shown());
        const std::size_t length = model.Text.size();
        switch (below(10)) {
        case 0: { // a burst of lines, enough to fill several chunks of the store
            for (std::size_t i = 0, n = 1 + below(3000); i < n; ++i) {
                const std::string line = randomLine();
                buffer.Add(line);
                model.Text += line + "\r\n";
                model.KeepLast(maxLines);
            }
            break;
        }
        case 1: {
            const std::size_t start = below(length + 3);
            const std::size_t end = start + below(40);
            buffer.Remove(start, end);
            model.Remove(start, end);
            break;
        }
        case 2:
        case 3:
            if (!display.empty()) {
                const std::size_t index = below(display.size());
                buffer.DeleteDisplayLine(index);
                model.DeleteDisplayLine(index, shown());
            }
            break;
        case 4:
        case 5: {
            const std::size_t count = below(display.size() + 2);
            buffer.DeleteFirstDisplayLines(count);
            if (count >= display.size()) {
                model.Text.clear();
            } else if (count > 0) {
                // The display lines of a line cut by the block one by one, the whole lines
                // before it at once.
                std::size_t end = count;
                for (; end > 0 && !std::get<2>(display[end - 1]); --end)
                    model.DeleteDisplayLine(end - 1, shown());
                if (end > 0) {
                    const auto [start, size, last] = display[end - 1];
                    model.Text.erase(0, start + size + 2);
                }
            }
            break;
        }
        case 6: {
            const std::size_t position = below(length + 3);
            const std::string line = randomLine();
            buffer.Insert(position, line);
            const std::size_t at = model.Outside(position);
            model.Text.insert(at, line + "\r\n");
            break;
        }
        case 7:
            columns = 1 + below(12);
            buffer.SetWrapWidth(static_cast<double>(columns));
            break;
        case 8: // a cap, or none
            maxLines = below(3) == 0 ? 0 : 1 + below(5000);
            buffer.SetMaxLines(maxLines);
            model.KeepLast(maxLines);
            break;
        case 9: // the widest line is asked for while lines come and go, and with wrapping off
            buffer.SetWordWrap(!buffer.WordWrap());
            break;
        }
        ASSERT_EQ(buffer.Text(0, buffer.TextLength()), model.Text) << "step " << step;
        const Lines lines = model.LogicalLines();
        std::size_t widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, line.size());
        ASSERT_EQ(buffer.LongestLineWidth(), static_cast<double>(widest)) << "step " << step;
        const auto expected = model.Display(shown());
        ASSERT_EQ(buffer.DisplayCount(), expected.size()) << "step " << step;
        for (std::size_t i = 0; i < expected.size(); i += 1 + expected.size() / 200) {
            const auto line = buffer.DisplayLine(i);
            ASSERT_EQ(std::tuple(line.Start, line.Length, line.LastOfLine), expected[i])
                << "step " << step << " display line " << i;
            ASSERT_EQ(buffer.DisplayLineAt(line.Start), i) << "step " << step;
        }
    }
}

} // namespace
