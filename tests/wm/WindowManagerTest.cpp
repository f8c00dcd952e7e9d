/*
 * Checks the demo's main form and its consoles under a running window manager: frames, stacking,
 * minimising, closing, focus, menus, pasting and the find bar. The fixture creates and shows the
 * global Form1 and deletes it after each test. Tests act through the forms' own methods or through
 * xdotool and wmctrl, and read results from Qt or, through xprop, from the window manager's
 * properties. Outside input and window changes take effect asynchronously, so QTest::qWaitFor runs
 * the event loop until the expected state is there.
 */
#include "Unit1.h"

#include <console/ConsoleFindBar.h>

#include <vcl/Application.h>
#include <vcl/Buttons.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace console;
using namespace vcl;

// What an X client outside the program sees.
QString Outside(const QString& Program, const QStringList& Arguments) {
    // Blocks this thread until Program ends. One that cannot be started yields an empty string,
    // which Stacking turns into an empty list.
    QProcess process;
    process.start(Program, Arguments);
    process.waitForFinished();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The window manager's stacking order of the managed windows, bottom first.
QList<WId> Stacking() {
    QList<WId> ids;
    const QString list = Outside("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    // The ids follow the '#', as in "window id # 0x1200007, 0x1400003", and base 16 accepts the 0x
    // prefix. Output without a '#' gives an empty section and so no ids.
    for (const QString& word : list.section('#', 1).split(',', Qt::SkipEmptyParts))
        ids.append(word.trimmed().toULongLong(nullptr, 16));
    return ids;
}

// True when Upper comes after Lower in the bottom-first list, so the lower window is the first
// argument. indexOf gives -1 for a window that is not listed: a missing Lower fails the first
// test, a missing Upper the second. Positions 1 and 3 give true, 1 and -1 false.
bool Above(const TForm& Lower, const TForm& Upper) {
    const QList<WId> ids = Stacking();
    const auto lower = ids.indexOf(Lower.Widget()->winId());
    const auto upper = ids.indexOf(Upper.Widget()->winId());
    return lower >= 0 && upper > lower;
}

// The window id is read anew on each call, so the answer stays right after a form has taken a new
// native window.
bool StaysOnTopOutside(const TForm& Form) {
    return Outside("xprop", {"-id", QString::number(Form.Widget()->winId()), "_NET_WM_STATE"})
        .contains("_NET_WM_STATE_ABOVE");
}

// A real click through the X server, at a point of Widget.
void RealClick(const QWidget* Widget, QPoint Point) {
    const QPoint at = Widget->mapToGlobal(Point);
    QStringList arguments;
    // xdotool's --sync waits 15 s for a move that never comes if the pointer is there already.
    if (QCursor::pos() != at)
        arguments << "mousemove"
                  << "--sync" << QString::number(at.x()) << QString::number(at.y());
    // Move and click go into one xdotool run, which carries them out in order, so the click cannot
    // overtake the move. With the pointer already in place the run is just "click 1".
    QProcess::execute("xdotool", arguments << "click"
                                           << "1");
}

// Activates and raises Form as a user's click on it would, through the window manager.
void Activate(const TForm& Form) {
    // --sync makes xdotool wait for the activation, but this process sees it only when its event
    // loop runs again, so tests still wait for the window to be active.
    QProcess::execute("xdotool",
                      {"windowactivate", "--sync", QString::number(Form.Widget()->winId())});
}

void RealClick(const TControl& Control) {
    RealClick(Control.Widget(), Control.Widget()->rect().center());
}

// Real key presses through the X server to the window that has the focus, as xdotool names
// them ("ctrl+f", "F3"), or text typed.
void RealKeys(const QStringList& Keys) {
    QProcess::execute("xdotool", QStringList{"key", "--delay", "20"} << Keys);
}
void RealTyping(const QString& Text) {
    QProcess::execute("xdotool", {"type", "--delay", "20", Text});
}

// The form's own idea of its bounds, to compare with Qt's frameGeometry, which includes the title
// bar and borders.
QRect Frame(const TForm& Form) {
    return {Form.Left(), Form.Top(), Form.Width(), Form.Height()};
}

// The demo's main form, made as the program makes it, and shown.
class DemoOnADesktop : public ::testing::Test {
protected:
    DemoOnADesktop() {
        Application->CreateForm(Form1);
        Form1->Show();
        // ASSERT_ macros cannot be used in a constructor, so a window that never becomes active is
        // recorded as a failure and the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    }
    ~DemoOnADesktop() override {
        delete Form1;
        // Form1 is a global that outlives the fixture; clearing it leaves no dangling pointer
        // between tests.
        Form1 = nullptr;
    }
    static TConsoleForm& Window(TConsole* Console) { return *Console->ConsoleForm(); }
};

TEST_F(DemoOnADesktop, TheConsolesFramesAreWhereTheDemoPlacesThem) {
    TConsoleForm& first = Window(Form1->Console1);
    // The frame is added by the window manager after the window is shown, so the outer geometry
    // settles only some time later.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return first.Widget()->frameGeometry() == QRect(0, 0, 300, 200);
    })) << "first.Widget()->frameGeometry()";
    EXPECT_EQ(Frame(first), QRect(0, 0, 300, 200));
    EXPECT_LT(first.ClientHeight(), 200) << "the title bar is part of the outer height";

    RealClick(*Form1->Button2);
    TConsoleForm& second = Window(Form1->Console2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.Visible(); })) << "second.Visible()";
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return second.Widget()->frameGeometry() == QRect(305, 180, 200, 300);
    })) << "second.Widget()->frameGeometry()";
    EXPECT_EQ(Frame(second), QRect(305, 180, 200, 300));
}

TEST_F(DemoOnADesktop, AConsoleWindowIsItsDefinedSizeOutside) {
    auto* console = new TConsole(Form1);
    console->Show();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The size is the outer one, with the frame, of a console whose bounds nobody has set
        // here.
        return console->ConsoleForm()->Widget()->frameGeometry().size() == QSize(355, 233);
    })) << "console->ConsoleForm()->Widget()->frameGeometry().size()";
}

TEST_F(DemoOnADesktop, AStayOnTopConsoleStaysAboveANormalWindowUntilItsStyleIsNormal) {
    TConsoleForm& console = Window(Form1->Console1);
    TForm other(nullptr);
    other.SetBounds(0, 0, 400, 300);
    other.Show();
    // Activating also raises the other window, so a console that is still above it afterwards owes
    // that to its style and not to the order of showing.
    Activate(other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.Widget()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return StaysOnTopOutside(console); }))
        << "StaysOnTopOutside(console)";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Above(other, console); })) << "Above(other, console)";

    RealClick(*console.SpeedButton_StayOnTop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form1->Console1->StayOnTop(); }))
        << "!Form1->Console1->StayOnTop()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !StaysOnTopOutside(console); }))
        << "!StaysOnTopOutside(console)";
    // The style takes a new native window, framed again where the old one was.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Waiting for the new frame keeps the next activation from running into the change of
        // windows.
        return console.Widget()->frameGeometry() == QRect(0, 0, 300, 200);
    })) << "console.Widget()->frameGeometry()";
    // The same step as before, now with the opposite outcome: the normal console goes below.
    Activate(other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.Widget()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Above(console, other); })) << "Above(console, other)";
}

TEST_F(DemoOnADesktop, MinimisingTheMainFormTakesTheConsolesAlong) {
    Form1->Console2->Show();
    QWidget* first = Window(Form1->Console1).Widget();
    QWidget* second = Window(Form1->Console2).Widget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->isVisible(); })) << "second->isVisible()";
    Form1->Widget()->showMinimized();
    // Qt still counts a minimised window as visible, so isMinimized is what tells the two states
    // apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->isMinimized(); })) << "first->isMinimized()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->isMinimized(); })) << "second->isMinimized()";
    Form1->Widget()->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->isMinimized(); })) << "!first->isMinimized()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second->isMinimized(); }))
        << "!second->isMinimized()";
    EXPECT_TRUE(first->isVisible());
}

TEST_F(DemoOnADesktop, TheCloseBoxOnlyHidesTheConsole) {
    TConsoleForm& window = Window(Form1->Console2);
    Form1->Console2->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.Widget()));
    Form1->Console2->WriteLn("kept");
    // The window manager's close command, as its close box sends it; asked for by the window's
    // id, so that it closes this window whichever has the focus.
    QProcess::execute("wmctrl", {"-i", "-c", QString::number(window.Widget()->winId())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Visible(); })) << "!window.Visible()";
    EXPECT_FALSE(Form1->Console2->Active());
    Form1->Console2->Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Visible(); })) << "window.Visible()";
    // The line written before closing is still there, so the close box destroyed neither the form
    // nor its text.
    EXPECT_EQ(window.Memo_Out->Lines()->Count(), 1);
}

TEST_F(DemoOnADesktop, ShowPutsTheFocusIntoTheInputLineAlsoOnAShownWindow) {
    TConsoleForm& window = Window(Form1->Console2);
    RealClick(*Form1->Button2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.Widget(); }))
        << "QApplication::activeWindow() == window.Widget()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Edit_In->Widget()->hasFocus(); }))
        << "window.Edit_In->Widget()->hasFocus()";

    // Takes the focus away while the console stays shown, so that the second click on Button2
    // meets a window that is already visible and has to raise and focus it.
    Activate(*Form1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == Form1->Widget(); }))
        << "QApplication::activeWindow() == Form1->Widget()";
    RealClick(*Form1->Button2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.Widget(); }))
        << "QApplication::activeWindow() == window.Widget()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Above(*Form1, window); })) << "Above(*Form1, window)";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Edit_In->Widget()->hasFocus(); }))
        << "window.Edit_In->Widget()->hasFocus()";
}

// Only an X server has a selection to paste with the middle button. Without the question a
// paste of several lines asks, its lines go through the keys at once, as a terminal's do.
TEST_F(DemoOnADesktop, AMiddleClickTypesTheSelectionIntoTheInputLine) {
    TConsole* console = Form1->Console1;
    console->SetConfirmPaste(false);
    ASSERT_TRUE(console->Show());
    std::string keys;
    std::vector<std::string> lines;
    console->SetOnKeyPress([&](TObject*, char& Key) { keys += Key; });
    console->SetOnInputLine([&](TObject*, ConsoleString Line) { lines.push_back(Line.str()); });
    ASSERT_TRUE(QApplication::clipboard()->supportsSelection());
    // The newline hands in "a" as a line, and "b~" stays in the field. The euro sign leaves
    // nothing behind, neither in the field nor among the keys.
    QApplication::clipboard()->setText("a\nb~\u20AC", QClipboard::Selection);
    QWidget* field = Window(console).Edit_In->ComboBox()->lineEdit();
    // QTest delivers this click directly inside the process, without the X server, so the checks
    // can follow at once.
    QTest::mouseClick(field, Qt::MiddleButton, {}, field->rect().center());
    EXPECT_EQ(lines, std::vector<std::string>{"a"});
    EXPECT_EQ(Window(console).Edit_In->Text(), "b~");
    EXPECT_EQ(keys, "a\nb~");
}

TEST_F(DemoOnADesktop, RealClicksOnTheMenuAndTheToolButtonsReachTheirCommands) {
    TConsoleForm& window = Window(Form1->Console1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.Widget()));
    QMenuBar* bar = window.Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* options = window.MainMenu_Options->Action();
    // Entries of a menu bar are not widgets of their own; actionGeometry gives their place within
    // the bar, which RealClick then maps to the screen.
    RealClick(bar, bar->actionGeometry(options).center());
    QMenu* menu = window.MainMenu_Options->SubMenu();
    // The menu has its place on screen only once it is shown, and the next click is worked out
    // from that place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); })) << "menu->isVisible()";
    RealClick(menu, menu->actionGeometry(window.MainMenu_Options_LineWrap->Action()).center());
    // One click turns the option off, so this relies on LineWrap being on in the demo's first
    // console; the check mark must follow the property.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form1->Console1->LineWrap(); }))
        << "!Form1->Console1->LineWrap()";
    EXPECT_FALSE(window.MainMenu_Options_LineWrap->Checked());

    RealClick(*window.SpeedButton_Options_TimeStamp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form1->Console1->TimeStamp(); }))
        << "Form1->Console1->TimeStamp()";
}

} // namespace

namespace {

TEST_F(DemoOnADesktop, TheFindBarAnswersRealKeys) {
    TConsole& console = *Form1->Console1;
    TConsoleForm& window = Window(&console);
    console.SetFindBar(true);
    // Searching for "beta" finds one match in the first line, none in the second, two in the third
    // and one in the last, 4 in all, so the search ignores case.
    for (const char* line : {"one beta", "two", "beta beta", "Beta"})
        console.WriteLn(line);
    console.Show();
    // The real keys below go to whichever window is active, so the console must be that window,
    // with its input line focused, before ctrl+f.
    Activate(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Edit_In->Widget()->hasFocus(); }))
        << "window.Edit_In->Widget()->hasFocus()";
    TConsoleFindBar& bar = *window.FindBar();
    TMemo& memo = *window.Memo_Out;
    // Waits for the caption instead of reading it once, as the keys that change it are still on
    // their way when xdotool returns.
    const auto countShown = [&](const std::string& Shown) {
        return QTest::qWaitFor([&] { return bar.Label_FindCount->Caption() == Shown; });
    };

    RealKeys({"ctrl+f"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.Edit_Find->Widget()->hasFocus(); }))
        << "the find field has the focus";
    RealTyping("beta");
    ASSERT_TRUE(countShown("1 of 4")) << bar.Label_FindCount->Caption();
    // Remembers where the first match starts: F3 must move the selection further on, and shift+F3
    // must bring it back to exactly this position.
    const int first = memo.SelStart();
    RealKeys({"F3"});
    ASSERT_TRUE(countShown("2 of 4")) << bar.Label_FindCount->Caption();
    EXPECT_GT(memo.SelStart(), first);
    RealKeys({"shift+F3"});
    ASSERT_TRUE(countShown("1 of 4")) << bar.Label_FindCount->Caption();
    EXPECT_EQ(memo.SelStart(), first);
    RealKeys({"Escape"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.Opened(); })) << "the bar closed";
    // The focus may sit on the input control itself or on a child widget inside it, such as the
    // line edit of its combo box; both count.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QWidget* focus = QApplication::focusWidget();
        return focus == window.Edit_In->Widget() || window.Edit_In->Widget()->isAncestorOf(focus);
    })) << "the input line has the focus";
    console.SetFindBar(false);
}

} // namespace
