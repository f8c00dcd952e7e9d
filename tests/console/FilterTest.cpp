/*
 * Checks the console's line filter: which lines the pane shows, copies and counts while the memo
 * behind it goes on holding the hidden ones too. Tests write lines, set a filter from code or
 * through the find bar, then compare the console's count of shown lines, the clipboard and the
 * memo's own line count. Journal, Save As, line cap, scroll position and writes from several
 * threads are each run with a filter on. Results that come later, such as the find bar's count,
 * are awaited by processing events, since the tests run on the GUI thread.
 */
#include "HostedConsole.h"
#include "TestFiles.h"

#include <console/ConsoleFindBar.h>

#include <vcl/Buttons.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>
#include <vcl/SysUtils.h>

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace console;
using namespace vcl;

// Cuts at '\n' and keeps empty lines in between. A final newline adds no empty line: "a\nb\n" and
// "a\nb" both give a and b, and empty text gives no lines.
std::vector<std::string> Split(const std::string& Text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at = Text.find('\n'); at != std::string::npos; at = Text.find('\n', from)) {
        lines.push_back(Text.substr(from, at - from));
        from = at + 1;
    }
    if (from < Text.size())
        lines.push_back(Text.substr(from));
    return lines;
}

// A shown console and a folder for its files.
class FilterFixture : public HostedConsole {
protected:
    FilterFixture() { Console->Show(); }
    // Asserted here and not in the constructor, because ASSERT macros return from their function;
    // a failure in SetUp also keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(Folder.isValid()); }

    TMemo& Memo() const { return *Window().Memo_Out; }
    // The cast is unchecked: it holds only while the memo's widget is a QAbstractScrollArea.
    QScrollBar& Vertical() const {
        return *static_cast<QAbstractScrollArea*>(Memo().Widget())->verticalScrollBar();
    }
    std::string FileIn(const char* Name) const { return Folder.filePath(Name).toStdString(); }
    void Write(const std::vector<std::string>& Lines) const {
        for (const std::string& line : Lines)
            Console->WriteLn(ConsoleString(line));
    }
    // The lines that Select All and Copy put on the clipboard.
    std::vector<std::string> Copied() const {
        // Cleared first, so that a Copy that does nothing gives an empty list and not the text of
        // an earlier call. Select All replaces the selection, so a test that needs its own
        // selection must set it after this call.
        QGuiApplication::clipboard()->clear();
        Window().MainMenu_Edir_SelectAll->Click();
        Window().MainMenu_Edit_Copy->Click();
        return Split(QGuiApplication::clipboard()->text().toStdString());
    }
    // Processes events until Done holds; false when that takes too long.
    static bool ProcessUntil(const std::function<bool()>& Done) {
        // The limit is two minutes, in rounds of at most 10 ms each. Done is asked once more at
        // the end, so a condition that came true in the last round still counts.
        QDeadlineTimer deadline(120000);
        while (!Done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return Done();
    }

    QTemporaryDir Folder;
};

// The tests count on these words and their order: five of the seven lines contain "error" in some
// case, three contain it in lower case, and only the one at index 3 contains "fine". A changed
// line changes the expected counts below.
const std::vector<std::string> TableLines = {
    "an error here", "Error: disk full", "errors: 3", "all fine", "terror", "ERROR", "warning",
};

struct TFilterCase {
    const char* Name;
    const char* Text;
    TFindOptions Options;
    bool Invert;
    // The lines expected in the pane, in the order written; their number is also the expected
    // ShownLines.
    std::vector<std::string> Shown;
};

class FilterShows : public FilterFixture, public ::testing::WithParamInterface<TFilterCase> {};

TEST_P(FilterShows, TheLinesExpectedWhileTheStoreKeepsEveryLine) {
    const TFilterCase& c = GetParam();
    Write(TableLines);
    Console->SetFilter(QString::fromUtf8(c.Text), c.Options, c.Invert);
    EXPECT_EQ(Console->Filter(), QString::fromUtf8(c.Text));
    EXPECT_EQ(Console->ShownLines(), c.Shown.size());
    EXPECT_EQ(Copied(), c.Shown);
    // The memo counts hidden lines too, so this stays at seven in every case.
    EXPECT_EQ(Memo().Lines()->Count(), static_cast<int>(TableLines.size()));
    // Find from code sees the hidden lines too.
    Memo().SetSelStart(0);
    EXPECT_TRUE(Console->Find("warning"));

    // An empty text takes the filter off, and all lines come back in their old order.
    Console->SetFilter("");
    EXPECT_EQ(Console->Filter(), QString());
    EXPECT_EQ(Console->ShownLines(), TableLines.size());
    EXPECT_EQ(Copied(), TableLines);
}

// Without foMatchCase "Error" and "ERROR" match as well. As a whole word "error" is still found in
// "Error: disk full", where the colon ends the word, but not in "errors: 3" or "terror". The
// inverted cases expect the complement: 7 - 5 = 2 lines for the plain text and 7 - 3 = 4 for whole
// words.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterShows,
    ::testing::Values(
        TFilterCase{"Plain",
                    "error",
                    {},
                    false,
                    {"an error here", "Error: disk full", "errors: 3", "terror", "ERROR"}},
        TFilterCase{
            "MatchCase", "error", {foMatchCase}, false, {"an error here", "errors: 3", "terror"}},
        TFilterCase{"WholeWords",
                    "error",
                    {foWholeWord},
                    false,
                    {"an error here", "Error: disk full", "ERROR"}},
        TFilterCase{
            "Expression", "^e.*:", {foRegularExpression}, false, {"Error: disk full", "errors: 3"}},
        TFilterCase{"Inverted", "error", {}, true, {"all fine", "warning"}},
        TFilterCase{"InvertedWholeWords",
                    "error",
                    {foWholeWord},
                    true,
                    {"errors: 3", "all fine", "terror", "warning"}}),
    [](const ::testing::TestParamInfo<TFilterCase>& Info) { return Info.param.Name; });

TEST_F(FilterFixture, AnInvalidExpressionRaisesAndKeepsTheFilter) {
    Write(TableLines);
    Console->SetFilter("fine");
    // The group is never closed, so the expression cannot compile. The filter set before must
    // survive the exception, both as text and in what is shown.
    EXPECT_THROW(Console->SetFilter("(", {foRegularExpression}), Exception);
    EXPECT_EQ(Console->Filter(), "fine");
    EXPECT_EQ(Copied(), std::vector<std::string>{"all fine"});
}

// Lines written while a filter is on are filtered as they come, and the view at the end
// keeps showing the last shown line; a view scrolled up stays where it was.
TEST_F(FilterFixture, NewLinesAreFilteredAndAViewAtTheEndFollowsThem) {
    Console->SetFilter("match");
    for (int i = 0; i < 300; ++i)
        Console->WriteLn(ConsoleString((i % 3 == 0 ? "match " : "other ") + std::to_string(i)));
    Memo().TopLine(); // applies the pending layout
    // Every third of the 300 lines matches, from 0 to 297, which makes 100.
    EXPECT_EQ(Console->ShownLines(), 100u);
    EXPECT_EQ(Memo().Lines()->Count(), 300);
    const int rows = Vertical().pageStep();
    // The scroll range is made of shown lines only: 100 less the rows on a page, though the memo
    // holds 300.
    EXPECT_EQ(Vertical().maximum(), 100 - rows);
    EXPECT_EQ(Vertical().value(), Vertical().maximum());

    // Away from the end the view must not follow. Two of the next three lines match, so the range
    // grows to 102 - rows while the position stays at 10.
    Vertical().setValue(10);
    Write({"match late", "other late", "match later"});
    Memo().TopLine(); // applies the pending layout
    EXPECT_EQ(Vertical().maximum(), 102 - rows);
    EXPECT_EQ(Vertical().value(), 10);

    // Back at the end the view follows again: the 103rd shown line moves the position along with
    // the maximum.
    Vertical().setValue(Vertical().maximum());
    Write({"match last"});
    Memo().TopLine(); // applies the pending layout
    EXPECT_EQ(Vertical().value(), 103 - rows);
}

// The cap drops the oldest lines whether they are hidden or shown.
TEST_F(FilterFixture, TheCapDropsHiddenAndShownLines) {
    Console->SetMaxLines(50);
    Console->SetFilter("keep");
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        const std::string line = (i % 4 == 0 ? "keep " : "drop ") + std::to_string(i);
        Console->WriteLn(ConsoleString(line));
        if (i >= 150 && i % 4 == 0)
            expected.push_back(line);
    }
    EXPECT_EQ(Memo().Lines()->Count(), 50);
    EXPECT_EQ(Console->ShownLines(), expected.size());
    EXPECT_EQ(Copied(), expected);
}

// No hidden line may be deleted: while a filter is on the trimming commands are disabled,
// after Select All too, and Copy takes only the lines shown.
TEST_F(FilterFixture, TrimmingIsDisabledAndCopyTakesTheShownLines) {
    Write(TableLines);
    // Inverted, so only "all fine" is hidden and a selection of everything spans a hidden line.
    Console->SetFilter("fine", {}, true);
    Window().MainMenu_Edir_SelectAll->Click();
    // The Edit menu is clicked before the state of its items is read, here and again once the
    // filter is off.
    Window().MainMenu_Edit->Click();
    EXPECT_TRUE(Window().MainMenu_Edit_Copy->Enabled());
    EXPECT_FALSE(Window().MainMenu_Edit_SelectToLine->Enabled());
    EXPECT_FALSE(Window().MainMenu_Edit_Delete->Enabled());
    EXPECT_FALSE(Window().SpeedButton_Edit_SelectToLine->Enabled());
    EXPECT_FALSE(Window().SpeedButton_EditDelete->Enabled());
    // Calls the handlers directly, past the disabled items, so the handlers themselves must leave
    // the lines alone.
    Window().MainMenu_Edit_DeleteClick(nullptr);
    Window().MainMenu_Edit_SelectToLineClick(nullptr);
    EXPECT_EQ(Memo().Lines()->Count(), static_cast<int>(TableLines.size()));
    std::vector<std::string> shown = TableLines;
    shown.erase(shown.begin() + 3);
    EXPECT_EQ(Copied(), shown);

    Console->SetFilter("");
    Memo().SetSelStart(0);
    Memo().SetSelLength(3);
    Window().MainMenu_Edit->Click();
    EXPECT_TRUE(Window().MainMenu_Edit_SelectToLine->Enabled());
}

TEST_F(FilterFixture, SaveAsAndTheJournalHoldEveryLine) {
    const std::string journal = FileIn("journal.txt");
    Console->SetJournal(journal);
    Console->SetLogging(true);
    Console->SetFilter("error");
    Write(TableLines);
    std::string all;
    for (const std::string& line : TableLines)
        all += line + "\r\n";
    // Read while logging is still on, so the lines must have reached the file without the journal
    // being closed.
    EXPECT_EQ(FileBytes(journal), all);
    const std::string saved = FileIn("saved.txt");
    Window().SaveContents(saved);
    EXPECT_EQ(FileBytes(saved), all);
}

// Four workers and the GUI thread write while a filter is on: every matching line is shown,
// each writer's in the order written.
TEST_F(FilterFixture, LinesFromWorkersAndTheGuiThreadAreFiltered) {
    Console->SetFilter("even");
    constexpr int Workers = 4;
    constexpr int LinesEach = 2000;
    std::atomic<int> finished = 0;
    std::vector<std::thread> writers;
    for (int w = 0; w < Workers; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < LinesEach; ++i) {
                // Appended piece by piece: g++ 12 at -O3 takes "w" + std::string for an
                // overlapping copy (-Wrestrict), which fails the release build.
                std::string line = "w";
                line += std::to_string(w);
                line += i % 2 ? " odd " : " even ";
                line += std::to_string(i);
                Console->WriteLn(ConsoleString(line));
            }
            // Counted only after the worker's last WriteLn has returned. Its lines may still be on
            // their way to the memo then, which is why the wait below also asks for the line
            // count.
            ++finished;
        });
    for (int i = 0; i < LinesEach; ++i) {
        Console->WriteLn(
            ConsoleString(std::string(i % 2 ? "g odd " : "g even ") + std::to_string(i)));
        // Lets events run between the GUI thread's own lines, so that they mix with those of the
        // workers.
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    const int total = (Workers + 1) * LinesEach;
    ASSERT_TRUE(
        ProcessUntil([&] { return finished == Workers && Memo().Lines()->Count() >= total; }));
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(Memo().Lines()->Count(), total);
    EXPECT_EQ(Console->ShownLines(), static_cast<std::size_t>(total / 2));
    // The number expected next from each writer, the GUI thread in the last place. It starts at 0
    // and goes up by 2, so a lost, repeated or swapped line fails at once, and after 1998 each
    // entry ends at 2000, which is LinesEach.
    std::vector<int> next(Workers + 1, 0);
    for (const std::string& line : Copied()) {
        ASSERT_NE(line.find(" even "), std::string::npos) << line;
        // "w3 even 8" gives writer 3 and number 8. The writer is read from a single digit, so
        // Workers must not exceed 10.
        const int writer = line[0] == 'g' ? Workers : line[1] - '0';
        EXPECT_EQ(std::stoi(line.substr(line.rfind(' ') + 1)), next[writer]) << line;
        next[writer] += 2;
    }
    EXPECT_EQ(next, std::vector<int>(Workers + 1, LinesEach));
}

// The find bar's Filter box makes its text filter the pane, Invert shows the other lines, and
// the count tells the lines shown; unchecking Filter shows every line again.
TEST_F(FilterFixture, TheFindBarFiltersWithItsTextAndOptions) {
    Console->SetFindBar(true);
    Write(TableLines);
    TConsoleFindBar& bar = *Window().FindBar();
    bar.Open();
    // Read from the tool tip, not from the caption.
    const auto count = [&] { return bar.Label_FindCount->Widget()->toolTip().toStdString(); };
    bar.Edit_Find->SetText("error");
    bar.CheckBox_Filter->SetChecked(true);
    EXPECT_EQ(Console->Filter(), "error");
    EXPECT_TRUE(ProcessUntil([&] { return count() == "5 of 7 lines"; })) << count();
    // Find Next is off while the box filters, and comes back when it is unchecked.
    EXPECT_FALSE(bar.Button_FindNext->Enabled());

    // Matching case drops "Error: disk full" and "ERROR", 5 - 2 = 3; Invert then shows the other 7
    // - 3 = 4.
    bar.CheckBox_MatchCase->SetChecked(true);
    EXPECT_TRUE(ProcessUntil([&] { return count() == "3 of 7 lines"; })) << count();
    bar.CheckBox_Invert->SetChecked(true);
    EXPECT_TRUE(ProcessUntil([&] { return count() == "4 of 7 lines"; })) << count();
    EXPECT_EQ(Copied(),
              (std::vector<std::string>{"Error: disk full", "all fine", "ERROR", "warning"}));
    // Match case and Invert are still on, so "new error" is hidden and the 10000 others are shown:
    // 4 + 10000 of 7 + 1 + 10000.
    Write({"new error"});
    Write(std::vector<std::string>(10000, "new line"));
    const std::string counted = "10004 of 10008 lines";
    EXPECT_TRUE(ProcessUntil([&] { return count() == counted; })) << count();
    // The count is not clipped.
    EXPECT_GE(bar.Label_FindCount->Width(),
              QFontMetrics(bar.Label_FindCount->Widget()->font())
                  .horizontalAdvance(QString::fromStdString(counted)));

    bar.CheckBox_RegularExpression->SetChecked(true);
    bar.Edit_Find->SetText("(");
    // Calls the change handler directly, so the error can be read at once without processing
    // events.
    bar.Edit_FindChange(nullptr);
    EXPECT_EQ(count(), QRegularExpression("(").errorString().toStdString());
    // The filter before goes on checking its lines.
    EXPECT_TRUE(ProcessUntil([&] { return Memo().FilterDone(); }));
    EXPECT_EQ(Console->ShownLines(), 10004u);

    bar.CheckBox_Filter->SetChecked(false);
    EXPECT_EQ(Console->Filter(), QString());
    EXPECT_EQ(Console->ShownLines(), 10008u);
    EXPECT_TRUE(bar.Button_FindNext->Enabled());
}

// A line the expression is too complex to search in is shown, and the find bar's count says
// how many there are.
TEST_F(FilterFixture, LinesTooComplexToSearchAreShownAndCounted) {
    Console->SetWidth(800);
    Console->SetFindBar(true);
    Write({"aaa", "x", std::string(40, 'a') + "b", "x"});
    TConsoleFindBar& bar = *Window().FindBar();
    bar.Open();
    bar.CheckBox_RegularExpression->SetChecked(true);
    // A run of a's can be split between the two pluses in a number of ways that doubles with each
    // letter. "aaa" matches at once, but the 40 a's before a "b" make the search try those ways
    // until it gives up. That line counts as shown, hence 2 of 4.
    bar.Edit_Find->SetText("(a+)+$");
    bar.CheckBox_Filter->SetChecked(true);
    EXPECT_EQ(Console->ShownLines(), 2u);
    EXPECT_EQ(Console->FilterGaveUp(), 1u);
    EXPECT_TRUE(ProcessUntil([&] {
        return bar.Label_FindCount->Caption() == "2 of 4 lines, 1 too complex to search";
    })) << bar.Label_FindCount->Caption();
    EXPECT_EQ(Copied(), (std::vector<std::string>{"aaa", std::string(40, 'a') + "b"}));
}

} // namespace
