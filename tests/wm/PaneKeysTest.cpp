/*
 * Types and clicks into the output pane of a shown console with xdotool, so input arrives as X
 * events, then checks selection, clipboard, focus and context menu from inside the process. Each
 * test builds its own host form and console and waits for the window to be exposed before any
 * input. QTest::qWaitFor runs the event loop until the effect of an input shows.
 */
#include <console/Console.h>
#include <vcl/Buttons.h>
#include <vcl/Forms.h>
#include <vcl/LineView.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace console;
using namespace vcl;

// Keys typed through the X server into whichever window the window manager gave the focus.
void RealKeys(const QStringList& Keys) {
    // Blocks until xdotool exits; the pane handles the key events only when the event loop runs
    // again, so callers wait for the effect afterwards.
    QProcess::execute("xdotool", QStringList{"key", "--clearmodifiers"} + Keys);
}

TEST(PaneOnADesktop, ClickedIntoItSelectsAndCopiesWithRealKeys) {
    TForm host(nullptr);
    auto* console = new TConsole(&host);
    console->Show();
    TConsoleForm& window = *console->ConsoleForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.Widget()));
    for (const char* line : {"alpha", "beta", "gamma"})
        console->WriteLn(line);
    auto* pane = static_cast<QAbstractScrollArea*>(window.Memo_Out->Widget());
    QGuiApplication::clipboard()->clear();

    // A point in the corner of the viewport, so that the click puts the caret before the first
    // character.
    const QPoint at = pane->viewport()->mapToGlobal(QPoint(3, 3));
    QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(at.x()),
                                  QString::number(at.y()), "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->hasFocus(); })) << "pane->hasFocus()";
    RealKeys({"shift+Down", "shift+End"});
    // "alpha" gives 5, the line break 2 and "beta" 4, which makes 11; the clipboard text below has
    // a single \n for the same break.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Memo_Out->SelLength() == 11; }))
        << "window.Memo_Out->SelLength() == 11";
    EXPECT_EQ(window.Memo_Out->SelStart(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.SpeedButton_EditCopy->Enabled(); }))
        << "the Copy button follows the selection";
    RealKeys({"ctrl+c"});
    ASSERT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::clipboard()->text().isEmpty(); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "alpha\nbeta");
}

TEST(PaneOnADesktop, F6ReachesThePaneAndARealRightClickOpensItsMenu) {
    TForm host(nullptr);
    auto* console = new TConsole(&host);
    console->Show();
    TConsoleForm& window = *console->ConsoleForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.Widget()));
    console->WriteLn("alpha");
    auto* pane = static_cast<QAbstractScrollArea*>(window.Memo_Out->Widget());
    // Keys go to the window that has the focus, so F6 must not be sent earlier.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Widget()->isActiveWindow(); }));

    RealKeys({"F6"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->hasFocus(); })) << "F6 from the input line";
    RealKeys({"shift+End", "Escape"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->hasFocus(); })) << "Escape in the pane";
    EXPECT_EQ(window.Memo_Out->SelLength(), 5);

    const QPoint at = pane->viewport()->mapToGlobal(QPoint(20, 5));
    QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(at.x()),
                                  QString::number(at.y()), "click", "3"});
    // The null test comes first: with no menu and no popup, both sides of the comparison would be
    // null and equal.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return window.PaneMenu() && QApplication::activePopupWidget() == window.PaneMenu();
    })) << "the context menu";
    EXPECT_TRUE(window.PaneMenu()->actions().front()->isEnabled()) << "Copy, with a selection";
    RealKeys({"Escape"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.PaneMenu()->isVisible(); }));
}

} // namespace
