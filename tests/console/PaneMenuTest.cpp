/*
 * Opens the output pane's context menu by mouse and by keys, and compares its items with the state
 * of the selection and of the marked block. A parameterized test runs the same states through each
 * way of opening; a second test triggers items and checks their effect on the console. Both open
 * the menu, wait until Shown returns it, read it through Items and close it before going on.
 */
#include "HostedConsole.h"

#include <console/Console.h>
#include <console/ConsoleFindBar.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// A shown console whose pane holds three lines and was clicked into.
class PaneMenu : public HostedConsole {
protected:
    void SetUp() override {
        Console->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().Widget()));
        for (const char* line : {"alpha", "beta", "gamma"})
            Console->WriteLn(line);
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    }
    // Closes a menu that a failed assertion left open, so that it can't take the input of the next
    // test.
    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    TMemo& Memo() const { return *Window().Memo_Out; }
    QWidget* Viewport() const {
        return static_cast<QAbstractScrollArea*>(Memo().Widget())->viewport();
    }
    // The menu that came up, or nullptr.
    QMenu* Shown() const {
        // Existing isn't enough: the menu must be visible and be the active popup. Until then the
        // result is nullptr, which lets qWaitFor poll this method.
        QMenu* menu = Window().PaneMenu();
        return menu && menu->isVisible() && QApplication::activePopupWidget() == menu ? menu
                                                                                      : nullptr;
    }
    // The items as the user reads them: caption, and "(off)" when disabled, "[x]" when checked.
    std::vector<std::string> Items() const {
        // Shown is dereferenced unchecked, so wait for the menu before calling this. Separators
        // are left out, so an index into this list can differ from one into actions().
        std::vector<std::string> items;
        for (const QAction* action : Shown()->actions()) {
            if (action->isSeparator())
                continue;
            std::string item = action->text().toStdString();
            if (!action->isEnabled())
                item += " (off)";
            if (action->isChecked())
                item += " [x]";
            items.push_back(item);
        }
        return items;
    }
};

struct Opening {
    const char* Name;
    std::function<void(QWidget* Viewport)> Open;
};

// gtest finds this by argument-dependent lookup and prints the case's name in its messages. It has
// to stay in the namespace of Opening.
void PrintTo(const Opening& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class PaneMenuOpening : public PaneMenu, public ::testing::WithParamInterface<Opening> {};

TEST_P(PaneMenuOpening, ShowsTheEditCommandsEnabledAsTheEditMenuIsAndTheToggles) {
    const std::vector<std::string> unselected = {
        "&Copy (off)",    "Se&lect All", "Select To &Line (off)", "&Delete (off)", "&Save As",
        "Line &Wrap [x]", "&Time Stamp"};
    const std::vector<std::string> selected = {"&Copy",         "Se&lect All", "Select To &Line",
                                               "&Delete (off)", "&Save As",    "Line &Wrap [x]",
                                               "&Time Stamp"};
    const std::vector<std::string> marked = {"&Copy",      "Se&lect All", "Select To &Line (off)",
                                             "&Delete",    "&Save As",    "Line &Wrap [x]",
                                             "&Time Stamp"};
    struct State {
        const char* Name;
        std::function<void(console::TConsoleForm&)> Make;
        std::vector<std::string> ByKeys;
        // The right button's release forgets the mark first.
        std::vector<std::string> ByRightButton;
    };
    // The states run in order on one console and nothing resets it between them. "nothing
    // selected" does nothing itself and relies on the fixture's click, so it has to come first.
    // The other two set position 7 and length 2, the "be" of "beta". With the right button the
    // marked case expects the plain selection's items: the mark is gone, so Delete is off and
    // Select To Line is on again, while the selection remains.
    const State states[] = {
        {"nothing selected", [](console::TConsoleForm&) {}, unselected, unselected},
        {"a selection",
         [](console::TConsoleForm& W) {
             W.Memo_Out->SetSelStart(7);
             W.Memo_Out->SetSelLength(2);
         },
         selected, selected},
        {"a block marked by Select To Line",
         [](console::TConsoleForm& W) {
             W.Memo_Out->SetSelStart(7);
             W.Memo_Out->SetSelLength(2);
             W.MainMenu_Edit_SelectToLineClick(nullptr);
         },
         marked, selected},
    };
    // The expected list is picked by the case's name. Renaming "RightButton" would compare the
    // mouse case with the list for keys, and the marked state would then fail.
    const bool rightButton = std::string(GetParam().Name) == "RightButton";
    for (const State& state : states) {
        SCOPED_TRACE(state.Name);
        state.Make(Window());
        GetParam().Open(Viewport());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Shown() != nullptr; }));
        EXPECT_EQ(Items(), rightButton ? state.ByRightButton : state.ByKeys);
        Shown()->close();
    }
}

// The last argument turns the names into parts of the test names, so they must be unique and hold
// only letters, digits and underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(
    ByMouseAndKeys, PaneMenuOpening,
    ::testing::Values(Opening{"RightButton",
                              [](QWidget* Viewport) {
                                  QTest::mouseClick(Viewport, Qt::RightButton, {}, QPoint(20, 5));
                              }},
                      Opening{"MenuKey",
                              [](QWidget* Viewport) { QTest::keyClick(Viewport, Qt::Key_Menu); }},
                      Opening{"ShiftF10",
                              [](QWidget* Viewport) {
                                  QTest::keyClick(Viewport, Qt::Key_F10, Qt::ShiftModifier);
                              }}),
    [](const ::testing::TestParamInfo<Opening>& Info) { return std::string(Info.param.Name); });

TEST_F(PaneMenu, ItsItemsRunTheMenuBarsHandlersAndFindComesWithTheFindBar) {
    // With the find bar on, Find stands between Delete and Save As, at index 4. The lists of the
    // test above, made without it, have Save As there.
    Console->SetFindBar(true);
    QTest::keyClick(Viewport(), Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown() != nullptr; }));
    EXPECT_EQ(Items()[4], "&Find...");
    // The action is fetched while the menu is up and triggered after it closes, so the menu must
    // keep its actions alive once hidden.
    QAction* selectAll = Shown()->actions()[1];
    Shown()->close();
    selectAll->trigger();
    EXPECT_EQ(Memo().SelLength(), Memo().GetTextLen());
    EXPECT_EQ(Window().SelectedLine(), 2) << "Select All marked the lines";

    QTest::keyClick(Viewport(), Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown() != nullptr; }));
    // Counted from the end, so neither Find nor separators further up shift it: Time Stamp is last
    // and Line Wrap comes before it. The caption check guards against a change in that order.
    QAction* lineWrap = Shown()->actions().end()[-2];
    ASSERT_EQ(lineWrap->text(), "Line &Wrap");
    Shown()->close();
    lineWrap->trigger();
    EXPECT_FALSE(Console->LineWrap());
    // The same action is read again without reopening the menu, so the check mark has to follow
    // the setting at once.
    EXPECT_FALSE(lineWrap->isChecked());
}

} // namespace
