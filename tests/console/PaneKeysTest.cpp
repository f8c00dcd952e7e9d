/*
 * Sends synthetic keys to a console's output pane and checks the selection, the clipboard, the
 * focus and the Copy and Delete commands that follow from them. The fixture's click leaves the
 * caret at position 0 with the pane focused, and the tests start from there. Within a test the
 * keys build on one another: the caret and anchor left by one key are the start of the next, so
 * steps can't be reordered or dropped without recomputing the expected values after them.
 */
#include "HostedConsole.h"

#include "LineViewWidget.h"
#include <console/Console.h>
#include <vcl/Buttons.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vcl;

// A shown console whose pane holds "alpha", "beta", "gamma" (positions 0, 7, 13; 20 in all)
// and was clicked into.
class PaneKeys : public HostedConsole {
protected:
    // The window must be exposed before the click, because the keyboard focus depends on it. A
    // fatal failure here makes gtest skip the test body.
    void SetUp() override {
        Console->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().Widget()));
        for (const char* line : {"alpha", "beta", "gamma"})
            Memo().Lines()->Add(line);
        QTest::mouseClick(View().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        ASSERT_TRUE(View().hasFocus());
    }
    TMemo& Memo() const { return *Window().Memo_Out; }
    // The cast is unchecked, so it relies on the memo's widget being a scroll area. Mouse clicks
    // go to its viewport, keys to the area itself.
    QAbstractScrollArea& View() const {
        return *static_cast<QAbstractScrollArea*>(Memo().Widget());
    }
    // The copy tool button and the Delete tool button, as the user sees them.
    bool CopyEnabled() const { return Window().SpeedButton_EditCopy->Enabled(); }
    bool DeleteEnabled() const { return Window().SpeedButton_EditDelete->Enabled(); }
};

TEST_F(PaneKeys, MoveTheCaretSelectAndKeepTheCommandsEnabledAsTheSelectionIs) {
    struct Step {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int SelStart;
        int SelLength;
        bool Copy;
    };
    // A line break counts as two positions, so "beta" spans 7 to 11 and the empty last line starts
    // at 20. Shift+End selects 0 to 5; Shift+Down then goes from column 5 to the end of the
    // shorter "beta", giving length 11. Right without Shift collapses to that end, 11, and Home
    // goes to 7. From 20, Shift+Up reaches 13 and so selects 7 positions backwards: SelStart is
    // the lower end, not the anchor.
    const Step steps[] = {
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, 0, 5, true},
        {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier, 0, 11, true},
        {"Right collapses", Qt::Key_Right, {}, 11, 0, false},
        {"Home", Qt::Key_Home, {}, 7, 0, false},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 20, 0, false},
        {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier, 13, 7, true},
        {"Shift+Page Up", Qt::Key_PageUp, Qt::ShiftModifier, 0, 20, true},
        {"Page Down", Qt::Key_PageDown, {}, 20, 0, false},
        {"Ctrl+Shift+Home", Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 0, 20, true},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0, 0, false},
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, 0, 1, true},
        {"Left", Qt::Key_Left, {}, 0, 0, false},
    };
    for (const Step& step : steps) {
        QTest::keyClick(&View(), step.Key, step.Modifiers);
        EXPECT_EQ(Memo().SelStart(), step.SelStart) << step.Name;
        EXPECT_EQ(Memo().SelLength(), step.SelLength) << step.Name;
        EXPECT_EQ(CopyEnabled(), step.Copy) << step.Name;
        // The menu item has to agree with the tool button after every key, not just at the end.
        EXPECT_EQ(Window().MainMenu_Edit_Copy->Enabled(), step.Copy) << step.Name;
    }
}

TEST_F(PaneKeys, CtrlCCopiesAsTheCopyCommandDoes) {
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&View(), Qt::Key_End, Qt::ControlModifier);
    // From 20 the two steps up reach 13 and then 7, so the selection covers two whole lines with
    // their breaks. Each break is two positions in the pane but a single "\n" in the clipboard
    // text.
    QTest::keyClick(&View(), Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&View(), Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta\ngamma\n");
    EXPECT_TRUE(CopyEnabled());
}

TEST_F(PaneKeys, KeysKeepTheMarkThatOnlyAClickForgets) {
    Window().MainMenu_Edir_SelectAllClick(nullptr);
    ASSERT_TRUE(DeleteEnabled());
    // Shift+Left changes the selection that Select All made, yet the marked line stays 2 and
    // Delete stays enabled.
    QTest::keyClick(&View(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(DeleteEnabled());
    EXPECT_EQ(Window().SelectedLine(), 2);
}

TEST_F(PaneKeys, TabLeavesThePaneForTheInputLineAndNeverComesBack) {
    QTest::keyClick(&View(), Qt::Key_Tab);
    ASSERT_FALSE(View().hasFocus());
    QWidget* input = QApplication::focusWidget();
    ASSERT_NE(input, nullptr);
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_FALSE(View().hasFocus());
}

TEST_F(PaneKeys, F6MovesTheFocusBetweenInputLineAndPaneAndEscapeGoesBackToTheInputLine) {
    // The focus may sit on a child of the input line's widget, so a descendant counts as well.
    const auto inInputLine = [this] {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == Window().Edit_In->Widget() ||
                         Window().Edit_In->Widget()->isAncestorOf(focus));
    };
    struct Step {
        const char* Key;
        Qt::Key Code;
        Qt::KeyboardModifiers Modifiers;
        bool InPane;
    };
    const Step steps[] = {{"F6 from the pane", Qt::Key_F6, {}, false},
                          {"F6 from the input line", Qt::Key_F6, {}, true},
                          {"Shift+F6 from the pane", Qt::Key_F6, Qt::ShiftModifier, false},
                          {"Shift+F6 from the input line", Qt::Key_F6, Qt::ShiftModifier, true},
                          {"Escape in the pane", Qt::Key_Escape, {}, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Key);
        // The key goes to whichever widget has the focus now, since each step starts where the
        // previous one ended. The last step needs the pane focused, which the fourth leaves.
        QTest::keyClick(QApplication::focusWidget(), step.Code, step.Modifiers);
        EXPECT_EQ(View().hasFocus(), step.InPane);
        EXPECT_EQ(inInputLine(), !step.InPane);
    }
    // Reached by F6, the pane selects by its keys and copies by Ctrl+C.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    // The caret is still at 0 from the fixture's click, as the focus changes don't move it, so
    // Shift+End selects the first line.
    QTest::keyClick(&View(), Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(&View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "alpha");
}

// The caret is a line of the text colour at the start of the empty last line.
TEST_F(PaneKeys, TheCaretIsDrawnOnlyWhileThePaneHasTheFocus) {
    QTest::keyClick(&View(), Qt::Key_End, Qt::ControlModifier);
    const int lineHeight = QFontMetrics(View().font()).lineSpacing();
    // The middle of the fourth row: with a line height of 16 this is y = 3 * 16 + 8 = 56. The row
    // holds no text, so a pixel of the text colour there comes from the caret and not from a
    // letter.
    const QPoint caret(LineViewWidget::TextMargin, 3 * lineHeight + lineHeight / 2);
    const QColor text = View().palette().color(QPalette::Active, QPalette::Text);
    EXPECT_EQ(View().viewport()->grab().toImage().pixelColor(caret), text);
    Window().Edit_In->Widget()->setFocus();
    ASSERT_FALSE(View().hasFocus());
    EXPECT_NE(View().viewport()->grab().toImage().pixelColor(caret), text);
}

} // namespace
