/*
 * Checks text search in a console at two levels: calls of Find on the console, and the find bar
 * worked by keys as a user would. Both are judged by the selection they leave in the output memo,
 * whose offsets count bytes, with two for each line break; the bar is judged by its count text as
 * well. The tests share a fixture that writes the lines, and the find bar fixture adds an active
 * window, because keys go to the widget that has the focus. The last test stores the bar's setting
 * and reads it back.
 */
#include "HangWatchdog.h"
#include "HostedConsole.h"
#include "StoredConsole.h"

#include <console/ConsoleFindBar.h>

#include <vcl/ExtCtrls.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>
#include <vcl/SysUtils.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace console;
using namespace vcl;

// A shown console holding Lines.
class ConsoleWithLines : public HostedConsole {
protected:
    // Adds to what the memo already holds, so a test can build its text in parts: the find bar
    // tests put their slow lines after the four that SetUp wrote.
    void Write(const std::vector<std::string>& Lines) {
        Console->Show();
        for (const std::string& line : Lines)
            Console->WriteLn(ConsoleString(line));
    }
    TMemo& Memo() const { return *Window().Memo_Out; }
    // The start goes in first, so that the length then counts from it. Both are byte offsets into
    // the whole text of the memo.
    void Select(int Start, int Length) {
        Memo().SetSelStart(Start);
        Memo().SetSelLength(Length);
    }
};

// Where a match is expected: a line and a byte column in it, or Line -1 for none.
struct TSearchCase {
    // Becomes part of the test's name, so each row needs its own, made of letters, digits and
    // underscores only.
    const char* Name;
    TTextEncoding Encoding;
    std::vector<std::string> Lines;
    // The selection before the search. A forward search goes on after its end and a backward one
    // from before its start, so it decides which of several matches is found.
    int SelStart;
    int SelLength;
    const char* Text; // UTF-8
    TFindOptions Options;
    // With -1 the two fields after this one are not looked at: the selection must then still be
    // SelStart and SelLength.
    int Line;
    int Column;
    // Counted in bytes as stored: a five-letter word with one umlaut has length 6 in UTF-8.
    int Length;
};

class FindSearches : public ConsoleWithLines, public ::testing::WithParamInterface<TSearchCase> {};

TEST_P(FindSearches, SelectTheMatchExpected) {
    const TSearchCase& c = GetParam();
    // The encoding is set before any line is written, so that the row's bytes are taken in it from
    // the start.
    Console->SetTextEncoding(c.Encoding);
    Write(c.Lines);
    Select(c.SelStart, c.SelLength);
    // The text is decoded as UTF-8 for a Latin-1 console too, so a match there shows that Find
    // brought it to the console's bytes: C3 89 in the row finds the single byte C9.
    const bool found = Console->Find(QString::fromUtf8(c.Text), c.Options);
    EXPECT_EQ(found, c.Line >= 0);
    if (c.Line < 0) {
        EXPECT_EQ(Memo().SelStart(), c.SelStart);
        EXPECT_EQ(Memo().SelLength(), c.SelLength);
        return;
    }
    int start = c.Column;
    for (int line = 0; line < c.Line; ++line)
        start += static_cast<int>(c.Lines[static_cast<std::size_t>(line)].size()) + 2;
    EXPECT_EQ(Memo().SelStart(), start);
    EXPECT_EQ(Memo().SelLength(), c.Length);
}

// "alpha beta" starts at 0, "gamma beta" at 12: its beta at 18.
const std::vector<std::string> TwoBetas = {"alpha beta", "gamma beta"};

// In "WholeWords" the first two words go on after alpha with a letter or an underscore, so the
// match is at 9 + 8 = 17. In "Utf8CaseFolding" the sharp s takes two bytes, which puts the second
// word at 4 + 2 + 1 + 1 = 8. In "Utf8NeverHalfACharacter" byte A9 is also the second half of the
// first letter, and the match must be the whole character at 3. The "?" in the last row would be
// found if a euro sign were replaced on its way to Latin-1.
INSTANTIATE_TEST_SUITE_P(
    Table, FindSearches,
    ::testing::Values(
        TSearchCase{"ForwardFromTheStart", teLatin1, TwoBetas, 0, 0, "beta", {}, 0, 6, 4},
        TSearchCase{"ForwardAfterTheSelection", teLatin1, TwoBetas, 6, 4, "beta", {}, 1, 6, 4},
        TSearchCase{"ForwardWrapsAroundTheEnd", teLatin1, TwoBetas, 18, 4, "beta", {}, 0, 6, 4},
        TSearchCase{
            "BackwardBeforeTheSelection", teLatin1, TwoBetas, 18, 4, "beta", {foBackward}, 0, 6, 4},
        TSearchCase{
            "BackwardWrapsAroundTheStart", teLatin1, TwoBetas, 6, 4, "beta", {foBackward}, 1, 6, 4},
        TSearchCase{
            "TheOnlyMatchIsFoundAgain", teLatin1, {"one needle"}, 4, 6, "needle", {}, 0, 4, 6},
        TSearchCase{"CaseIgnoredByDefault", teLatin1, {"Beta beta"}, 0, 0, "beta", {}, 0, 0, 4},
        TSearchCase{"MatchCase", teLatin1, {"Beta beta"}, 0, 0, "beta", {foMatchCase}, 0, 5, 4},
        TSearchCase{"WholeWords",
                    teLatin1,
                    {"alphabet alpha_1 alpha"},
                    0,
                    0,
                    "alpha",
                    {foWholeWord},
                    0,
                    17,
                    5},
        TSearchCase{"RegularExpression",
                    teLatin1,
                    {"id=x id=42"},
                    0,
                    0,
                    "id=\\d+",
                    {foRegularExpression},
                    0,
                    5,
                    5},
        TSearchCase{"RegularExpressionIgnoresCase",
                    teLatin1,
                    {"ID=7"},
                    0,
                    0,
                    "id=\\d",
                    {foRegularExpression},
                    0,
                    0,
                    4},
        TSearchCase{"NoMatchLeavesTheSelection", teLatin1, TwoBetas, 2, 3, "zeta", {}, -1, 0, 0},
        TSearchCase{"NoMatchAcrossALineBreak", teLatin1, TwoBetas, 0, 0, "betagamma", {}, -1, 0, 0},
        TSearchCase{"Utf8CaseFolding",
                    teUtf8,
                    {"Stra\xC3\x9F"
                     "e \xC3\x84RGER"},
                    0,
                    0,
                    "\xC3\xA4rger",
                    {},
                    0,
                    8,
                    6},
        TSearchCase{
            "Utf8FoldsBeyondAsciiToAscii", teUtf8, {"abc \xE2\x84\xAA"}, 0, 0, "k", {}, 0, 4, 3},
        TSearchCase{"Utf8WordCharactersBeyondAscii",
                    teUtf8,
                    {"caf\xC3\xA9 caf"},
                    0,
                    0,
                    "caf",
                    {foWholeWord},
                    0,
                    6,
                    3},
        TSearchCase{"Utf8ExpressionTakesWholeCharacters",
                    teUtf8,
                    {"\xE2\x82\xACuro"},
                    0,
                    0,
                    "^.",
                    {foRegularExpression},
                    0,
                    0,
                    3},
        TSearchCase{"Utf8NeverHalfACharacter",
                    teUtf8,
                    {"\xC3\xA9t\xC2\xA9"},
                    0,
                    0,
                    "\\xA9",
                    {foRegularExpression},
                    0,
                    3,
                    2},
        TSearchCase{
            "Latin1CaseFolding", teLatin1, {"caf\xE9 CAF\xC9"}, 0, 4, "caf\xC3\xA9", {}, 0, 5, 4},
        TSearchCase{"Latin1MatchCase",
                    teLatin1,
                    {"caf\xE9 CAF\xC9"},
                    0,
                    0,
                    "\xC3\x89",
                    {foMatchCase},
                    0,
                    8,
                    1},
        TSearchCase{"Latin1HasNoEuro", teLatin1, {"5 ?"}, 0, 0, "\xE2\x82\xAC", {}, -1, 0, 0}),
    [](const ::testing::TestParamInfo<TSearchCase>& Info) { return Info.param.Name; });

// The wanted message is asked of Qt with the same pattern, so the test does not depend on the
// wording of the installed Qt.
TEST_F(ConsoleWithLines, AnInvalidExpressionRaisesQtsMessage) {
    Write(TwoBetas);
    const QString message = QRegularExpression("(beta").errorString();
    try {
        Console->Find("(beta", {foRegularExpression});
        FAIL() << "no exception";
    } catch (const Exception& Error) {
        EXPECT_EQ(Error.Message(), message.toStdString());
    }
}

// 100,000 lines on which nested repeats try every way of splitting 40 a's, each with a match
// of (a+)+c after them.
std::vector<std::string> RunawayLines() {
    // A run of 40 a's can be cut into pieces in 2^39 ways, and the b after it makes each of them
    // fail. The match of (a+)+c stands at column 42 of the same line, so the engine gives up
    // before it gets there.
    return std::vector<std::string>(100'000, std::string(40, 'a') + "b aac");
}

TEST_F(ConsoleWithLines, AnExpressionTheEngineGivesUpOnRaisesThatItIsTooComplex) {
    HangWatchdog watchdog(std::chrono::seconds(120), "Find of a runaway expression");
    Write(RunawayLines());
    // The first pattern matches nowhere in these lines and the second has a match in each. Both
    // must raise, as a plain false would pass off a search that was cut short as one that found
    // nothing.
    for (const char* pattern : {"(a+)+$", "(a+)+c"}) {
        try {
            Console->Find(pattern, {foRegularExpression});
            // A non-fatal failure, so that the second pattern is still tried when the first raises
            // nothing.
            ADD_FAILURE() << pattern << ": no exception";
        } catch (const ESearchGaveUp& Error) {
            EXPECT_EQ(Error.Message(), "The expression is too complex to search") << pattern;
        }
    }
}

TEST_F(ConsoleWithLines, AConsoleWhoseWindowWentFindsNothing) {
    Write(TwoBetas);
    // The form is deleted while the console lives on, as Host still owns the console. Window() and
    // Memo() have nothing to refer to from here on, so only the console itself may be asked.
    delete &Window();
    EXPECT_FALSE(Console->Find("beta", {}));
    // The expression is checked even with no text to search, so a broken one raises instead of
    // giving false.
    EXPECT_THROW(Console->Find("(beta", {foRegularExpression}), Exception);
}

TEST_F(ConsoleWithLines, AMatchMaySpanTheDisplayLinesOfAWrappedLine) {
    Write({std::string(400, 'x')});
    // How many columns fit depends on font and window width, so a line of 400 x's is written first
    // just to measure the first display row.
    const std::size_t columns = Memo().Buffer().DisplayLine(0).Length;
    // Shows that the long line did wrap. Otherwise the length measured would be that of the whole
    // line.
    ASSERT_LT(columns, 300u);
    Memo().Clear();
    // The needle starts three columns before the row's end, so three of its letters stand on each
    // side of the wrap. With 80 columns it would take up columns 77 to 82.
    Console->WriteLn(ConsoleString(std::string(columns - 3, 'x') + "needle" + "xxxx"));
    ASSERT_TRUE(Console->Find("needle"));
    EXPECT_EQ(Memo().SelStart(), static_cast<int>(columns - 3));
    EXPECT_EQ(Memo().SelLength(), 6);
    const LineBuffer& buffer = Memo().Buffer();
    // The first and the last letter of the needle lie in different display rows, which proves that
    // the match did cross the wrap.
    EXPECT_NE(buffer.DisplayLineAt(columns - 3), buffer.DisplayLineAt(columns + 2));
}

TEST_F(ConsoleWithLines, AMatchScrolledToStopsTheViewFollowingNewLines) {
    std::vector<std::string> lines(500, "filler");
    lines[10] = "needle";
    Write(lines);
    ASSERT_GT(Memo().TopLine(), 400);
    ASSERT_TRUE(Console->Find("needle"));
    const int top = Memo().TopLine();
    // In the middle third of the rows shown, with lines around it.
    const int rows = static_cast<QAbstractScrollArea*>(Memo().Widget())->viewport()->height() /
                     Memo().Widget()->fontMetrics().lineSpacing();
    EXPECT_GE(10, top + rows / 3);
    EXPECT_LT(10, top + rows - rows / 3);
    Console->WriteLn("more");
    // A view at the end of the text moves along with new lines. Here it must stay, or the match
    // would slide out of sight as output goes on.
    EXPECT_EQ(Memo().TopLine(), top);
}

std::vector<std::string> MainMenu_EditCaptions(const TConsoleForm& Form) {
    std::vector<std::string> captions;
    for (int i = 0; i < Form.MainMenu_Edit->Count(); ++i)
        captions.push_back(Form.MainMenu_Edit->Items(i)->Caption());
    return captions;
}

// Lists the entries of each top-level menu in one flat row, with the shortcut in brackets: "&Copy
// []" has none. The captions of the top-level menus themselves are not part of it.
std::vector<std::string> MenuShape(const TConsoleForm& Form) {
    std::vector<std::string> shape;
    const TMainMenu& menu = *Form.MainMenu1;
    for (int i = 0; i < menu.Count(); ++i)
        for (int j = 0; j < menu.Items(i)->Count(); ++j) {
            const TMenuItem& item = *menu.Items(i)->Items(j);
            shape.push_back(item.Caption() + " [" + item.ShortCut() + "]");
        }
    return shape;
}

TEST_F(HostedConsole, WithoutTheFindBarTheWindowHasNoFindCommandsNorShortCuts) {
    const std::vector<std::string> defined = MenuShape(Window());
    EXPECT_EQ(defined, (std::vector<std::string>{
                           "&Save As []", "- []", "Assign &Journal []", "Start &Logging []",
                           "Sto&p Logging []", "&Copy []", "Cu&t []", "Se&lect All []",
                           "Select To &Line []", "- []", "&Delete []", "&Time Stamp []",
                           "Line &Wrap []", "&Stay On Top []", "Tool &Bar []"}));
    // Kept for the end of the test: switching the bar off has to take away each component that
    // switching it on gave the window.
    const int components = Window().ComponentCount();
    // The keys of the window's own shortcuts, which move the focus between input and pane.
    const auto shortCuts = [&] {
        std::vector<std::string> keys;
        for (const QShortcut* shortcut : Window().Widget()->findChildren<QShortcut*>())
            keys.push_back(shortcut->key().toString().toStdString());
        // Sorted, because the order in which Qt lists child objects is not what is tested here.
        // The expected keys are written in the sorted order.
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    const std::vector<std::string> focusKeys = {"Esc", "F6", "Shift+F6"};
    EXPECT_EQ(shortCuts(), focusKeys);
    EXPECT_FALSE(Console->FindBar());
    EXPECT_EQ(Window().FindBar(), nullptr);

    Console->SetFindBar(true);
    ASSERT_NE(Window().FindBar(), nullptr);
    // The find commands go to the end of the Edit menu behind a separator of their own; the six
    // entries before them stay as they were.
    EXPECT_EQ(
        MainMenu_EditCaptions(Window()),
        (std::vector<std::string>{"&Copy", "Cu&t", "Se&lect All", "Select To &Line", "-", "&Delete",
                                  "-", "&Find...", "Find &Next", "Find &Previous"}));
    EXPECT_EQ(Window().FindBar()->MainMenu_Edit_Find->ShortCut(), "Ctrl+F");
    EXPECT_EQ(Window().FindBar()->MainMenu_Edit_FindNext->ShortCut(), "F3");
    EXPECT_EQ(Window().FindBar()->MainMenu_Edit_FindPrevious->ShortCut(), "Shift+F3");

    // Only a larger number is asked for, so the bar may bring more shortcuts than those of its
    // three menu items.
    EXPECT_GT(shortCuts().size(), focusKeys.size());

    Console->SetFindBar(false);
    EXPECT_EQ(MenuShape(Window()), defined);
    EXPECT_EQ(shortCuts(), focusKeys);
    EXPECT_EQ(Window().ComponentCount(), components);
    EXPECT_EQ(Window().FindBar(), nullptr);
}

// A shown, active console with the find bar on, driven by keys.
class FindBarKeys : public ConsoleWithLines {
protected:
    // The lines start at offsets 0, 10, 15 and 26, counting two for each break, so with case
    // ignored "beta" stands at 4, 15, 20 and 26. The offsets and ranks in the find bar tests come
    // from these four.
    void SetUp() override {
        Console->SetFindBar(true);
        Write({"one beta", "two", "beta beta", "Beta"});
        Select(0, 0);
        QApplication::setActiveWindow(Window().Widget());
        // Without an active window there is no focus widget to send keys to, so the test ends here
        // if activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window().Widget()));
    }
    // Valid only while the bar is switched on: after SetFindBar(false) the window's FindBar() is
    // null.
    TConsoleFindBar& Bar() const { return *Window().FindBar(); }
    QWidget* Focus() const { return QApplication::focusWidget(); }
    // Asks for the focus anew at each key, so a key sent after Ctrl+F lands in the bar and one
    // sent after Escape in the input line.
    void Key(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(Focus(), Key, Modifiers);
    }
    // The input line is a combo box with an edit field inside, so focus on either counts.
    bool InInputLine() const {
        const QWidget* inputLine = Window().Edit_In->Widget();
        return Focus() == inputLine || inputLine->isAncestorOf(Focus());
    }
    // The count's whole text, which its caption may show cut.
    std::string Count() const { return Bar().Label_FindCount->Widget()->toolTip().toStdString(); }
    // The count is made between events.
    bool CountBecomes(const std::string& Shown) const {
        // Runs events for up to ten seconds and ends as soon as the text fits.
        return QTest::qWaitFor([&] { return Count() == Shown; }, 10000);
    }
};

TEST_F(FindBarKeys, CtrlFTypingF3ShiftF3AndEscape) {
    EXPECT_FALSE(Bar().Opened());
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Bar().Opened());
    EXPECT_EQ(Focus(), Bar().Edit_Find->Widget());

    QTest::keyClicks(Focus(), "bet");
    EXPECT_EQ(Memo().SelStart(), 4);
    EXPECT_EQ(Memo().SelLength(), 3);
    QTest::keyClicks(Focus(), "a");
    // Typing on keeps the match it extends.
    EXPECT_EQ(Memo().SelStart(), 4);
    EXPECT_EQ(Memo().SelLength(), 4);
    EXPECT_TRUE(CountBecomes("1 of 4")) << Count();

    Key(Qt::Key_Return);
    EXPECT_EQ(Memo().SelStart(), 15);
    EXPECT_EQ(Count(), "2 of 4");
    // One step back to 4 and one forward to 15, so the position has to be the same as before.
    Key(Qt::Key_F3, Qt::ShiftModifier);
    Key(Qt::Key_F3);
    EXPECT_EQ(Memo().SelStart(), 15);
    // Two steps from 15, over 20 to 26, the last of the four.
    Key(Qt::Key_F3);
    Key(Qt::Key_F3);
    EXPECT_EQ(Memo().SelStart(), 26);
    EXPECT_EQ(Count(), "4 of 4");
    // Past the last match F3 wraps round to the first, and Shift+F3 then wraps the other way.
    Key(Qt::Key_F3);
    EXPECT_EQ(Memo().SelStart(), 4);
    EXPECT_EQ(Count(), "1 of 4");
    Key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Memo().SelStart(), 26);
    EXPECT_EQ(Count(), "4 of 4");

    Key(Qt::Key_Escape);
    EXPECT_FALSE(Bar().Opened());
    EXPECT_TRUE(InInputLine());
}

TEST_F(FindBarKeys, AnExpressionTheEngineGivesUpOnIsReportedInTheBarNeverAsNoMatches) {
    HangWatchdog watchdog(std::chrono::seconds(120), "the find bar on a runaway expression");
    // Added after the four lines of SetUp, none of which matches either expression of this test.
    Write(RunawayLines());
    Key(Qt::Key_F, Qt::ControlModifier);
    Bar().CheckBox_RegularExpression->SetChecked(true);
    QTest::keyClicks(Focus(), "(a+)+c");
    EXPECT_TRUE(CountBecomes("The expression is too complex to search.")) << Count();
    // The count and the highlighter give up too, and leave the bar's word standing.
    Window().Widget()->repaint();
    // Lets events run for a while, in which a late count could overwrite the message.
    QTest::qWait(300);
    EXPECT_EQ(Count(), "The expression is too complex to search.");
    // An expression the engine can search finds again.
    Key(Qt::Key_A, Qt::ControlModifier);
    // Typed over the selected pattern. It matches once at the end of each runaway line, hence
    // 100,000 matches.
    QTest::keyClicks(Focus(), "b aac$");
    EXPECT_TRUE(CountBecomes("1 of 100000")) << Count();
}

// Lines that (x+)+$ is slow over, though the engine searches each one to its end.
std::vector<std::string> SlowLines(std::size_t Count = 100'000) {
    // Eighteen x's can be cut into runs in 2^17 = 131,072 ways, and the y makes each fail at $.
    // That is slow, yet few enough for the engine to finish.
    return std::vector<std::string>(Count, std::string(18, 'x') + "y");
}

// Keys sent one after the other let no timer in: the search that each starts runs on between
// events, and the later text's search takes the place of one still running.
TEST_F(FindBarKeys, TypingWhileASlowSearchRunsSearchesTheLaterText) {
    HangWatchdog watchdog(std::chrono::seconds(120), "the find bar on a slow expression");
    Write(SlowLines());
    // This line would match (x+)+$, so the first search has something to find. The checks at the
    // end would notice if that match were selected after the pattern has changed.
    Write({"xxxx"});
    Key(Qt::Key_F, Qt::ControlModifier);
    Bar().CheckBox_RegularExpression->SetChecked(true);
    QTest::keyClicks(Focus(), "(x+)+$");
    // Holds only while the search still runs, which is why there have to be so many slow lines.
    EXPECT_EQ(Count(), "Searching...");
    Key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Focus(), "y$");
    EXPECT_TRUE(CountBecomes("1 of 100000")) << Count();
    const int slowLine = static_cast<int>(Memo().Buffer().LineStart(4));
    EXPECT_EQ(Memo().SelStart(), slowLine + 18);
    EXPECT_EQ(Memo().SelLength(), 1);
}

// Next and Previous asked while a search runs go on from the match it finds, as they would
// once it was done.
TEST_F(FindBarKeys, NextAndPreviousAskedWhileASearchRunsFollowItsMatch) {
    HangWatchdog watchdog(std::chrono::seconds(120), "the find bar on a slow expression");
    for (int i = 0; i < 2; ++i) {
        Write({"gamma"});
        Write(SlowLines(200));
    }
    Write({"gamma"});
    Key(Qt::Key_F, Qt::ControlModifier);
    Bar().CheckBox_RegularExpression->SetChecked(true);
    QTest::keyClicks(Focus(), "gamma|(x+)+$");
    EXPECT_TRUE(CountBecomes("1 of 3")) << Count();
    EXPECT_EQ(Memo().SelStart(), static_cast<int>(Memo().Buffer().LineStart(4)));
    Key(Qt::Key_F3);
    EXPECT_EQ(Count(), "Searching...");
    Key(Qt::Key_F3);
    Key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_TRUE(CountBecomes("2 of 3")) << Count();
    EXPECT_EQ(Memo().SelStart(), static_cast<int>(Memo().Buffer().LineStart(205)));
}

// The console and its bar go while a search runs: the events after find nothing of them.
TEST_F(FindBarKeys, TheConsoleGoesWhileASearchRuns) {
    HangWatchdog watchdog(std::chrono::seconds(120), "the find bar on a slow expression");
    Write(SlowLines());
    Key(Qt::Key_F, Qt::ControlModifier);
    Bar().CheckBox_RegularExpression->SetChecked(true);
    QTest::keyClicks(Focus(), "(x+)+$");
    EXPECT_EQ(Count(), "Searching...");
    // Deleting the console takes it out of Host's components, so Host does not delete it a second
    // time.
    delete Console;
    Console = nullptr;
    // Lets events run, so that a timer left behind by the search would fire now, inside the test.
    QTest::qWait(50);
    EXPECT_EQ(Host->ComponentCount(), 0);
}

TEST_F(FindBarKeys, TheCurrentMatchKeepsItsPlaceWhileTheCapDropsLines) {
    // The memo holds just four lines at this point, so the cap drops nothing yet; from now on each
    // new line pushes out the oldest.
    Console->SetMaxLines(4);
    Key(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(Focus(), "beta");
    Key(Qt::Key_Return);
    EXPECT_TRUE(CountBecomes("2 of 4")) << Count();
    // "one beta" goes: the match on goes from second to first.
    Console->WriteLn("x");
    EXPECT_TRUE(CountBecomes("1 of 3")) << Count();
    // "two" and "beta beta" go, and the current match with them: it has no rank.
    Console->WriteLn("y");
    // After this the memo holds "Beta", "x", "y" and "z", so one match is left, but it is not the
    // one that was current.
    Console->WriteLn("z");
    EXPECT_TRUE(CountBecomes("")) << Count();
    // Longer than the count of four lines and the pause after it take.
    QTest::qWait(400);
    EXPECT_EQ(Count(), "");
    Key(Qt::Key_F3);
    EXPECT_TRUE(CountBecomes("1 of 1")) << Count();
}

TEST_F(FindBarKeys, TheKeysWorkWithTheMenuBarHidden) {
    // The find keys belong to menu items, so the whole run of Ctrl+F, F3 and Shift+F3 is made with
    // the menu bar out of sight.
    Console->SetMainMenu(false);
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Bar().Opened());
    QTest::keyClicks(Focus(), "beta");
    Key(Qt::Key_F3);
    EXPECT_EQ(Memo().SelStart(), 15);
    Key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Memo().SelStart(), 4);
}

TEST_F(FindBarKeys, TheOptionsCountAndTabReachesTheBarOnlyWhileOpen) {
    Key(Qt::Key_F, Qt::ControlModifier);
    Bar().CheckBox_MatchCase->SetChecked(true);
    QTest::keyClicks(Focus(), "Beta");
    // With case matched only the last line fits, so the first search already goes to 26.
    EXPECT_EQ(Memo().SelStart(), 26);
    EXPECT_TRUE(CountBecomes("1 of 1")) << Count();
    // The selection stays on the match at 26, which is the fourth once case is ignored again. All
    // four are whole words, so the next option takes none away.
    Bar().CheckBox_MatchCase->SetChecked(false);
    Bar().CheckBox_WholeWord->SetChecked(true);
    EXPECT_TRUE(CountBecomes("4 of 4")) << Count();
    // Makes the text "Betax", which stands nowhere in the lines.
    QTest::keyClicks(Focus(), "x");
    EXPECT_EQ(Count(), "No matches");

    Bar().CheckBox_RegularExpression->SetChecked(true);
    Bar().Edit_Find->SetText("(");
    // Called by hand, so that the test does not depend on whether SetText raises the change event.
    Bar().Edit_FindChange(nullptr);
    EXPECT_EQ(Count(), QRegularExpression("(").errorString().toStdString());

    const QWidget* field = Bar().Edit_Find->Widget();
    Key(Qt::Key_Tab);
    EXPECT_NE(Focus(), field);
    EXPECT_TRUE(Bar().Panel_Find->Widget()->isAncestorOf(Focus()));
    // Escape closes the bar from any of its controls.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Bar().Opened());
    // Tab is pressed several times, so that controls of the closed bar would be reached if they
    // were still in the tab order.
    for (int i = 0; i < 6; ++i) {
        Key(Qt::Key_Tab);
        EXPECT_TRUE(InInputLine());
    }
}

TEST_F(FindBarKeys, MatchesInTheRowsShownAreHighlighted) {
    QWidget* viewport = static_cast<QAbstractScrollArea*>(Memo().Widget())->viewport();
    // Draws the memo's viewport into an image and counts the pixels that have exactly this colour.
    // Blended edges of letters do not count, so the test asks for none or some and not for a
    // number.
    const auto strongCount = [&](QRgb Colour) {
        const QImage image = viewport->grab().toImage();
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels += image.pixel(x, y) == Colour;
        return pixels;
    };
    // These two have to equal the colours the highlights are painted with, so a change of those
    // has to be made here too.
    const QRgb match = qRgb(255, 236, 139);
    const QRgb current = qRgb(255, 165, 60);
    // Shows that neither text nor background uses the colour, so what is counted later comes from
    // highlights.
    EXPECT_EQ(strongCount(match), 0);
    Key(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(Focus(), "beta");
    EXPECT_GT(strongCount(match), 0);
    // The current match is the selection, which is drawn over its highlight.
    Memo().SetSelStart(0);
    EXPECT_GT(strongCount(current), 0);
    Key(Qt::Key_Escape);
    // Closing the bar has to take the highlights away although the text still holds the matches.
    EXPECT_EQ(strongCount(match), 0);
}

// FindBar is off by default and stays out of the stored text until it is set.
TEST(ConsoleFindBar, IsStoredOnlyWhenOnAndLoadsBack) {
    const StoredConsole stored([](TConsole& Made) { Made.SetFindBar(true); });
    EXPECT_EQ(stored.Before.find("FindBar"), std::string::npos);
    // Indentation and line end are part of the comparison, so the property has to stand on a line
    // of its own.
    EXPECT_NE(stored.After.find("    FindBar = True\n"), std::string::npos) << stored.After;
    TConsole* read = stored.Read;
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->FindBar());
    // Reading the property has to build the bar in the window as well, not just set the flag.
    EXPECT_NE(read->ConsoleForm()->FindBar(), nullptr);
}

} // namespace
