/*
 * Checks that buttons which do not fit a narrow tool bar move into a chevron's menu and come back
 * once there is room. The fixture shows a console 200 wide with its tool bar on. Both tests set
 * the listed buttons against the menu's actions: one compares what is hidden with what the menu
 * offers, the other triggers an item and then widens the window.
 */
#include "HostedConsole.h"

#include "ToolBarOverflow.h"
#include <console/Console.h>
#include <vcl/Buttons.h>
#include <vcl/ExtCtrls.h>

#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vcl;

// A shown console with its tool bar, at the demo's width for its second console.
class ToolBarAt200 : public HostedConsole {
protected:
    void SetUp() override {
        Console->SetToolBar(true);
        Console->SetWidth(200);
        Console->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().Widget()));
    }
    const console::ToolBarOverflow& Overflow() const { return Window().Overflow(); }
    // The order matters: the hints gathered by walking this list are compared element by element
    // with the menu's items.
    std::vector<TSpeedButton*> Buttons() const {
        const console::TConsoleForm& w = Window();
        return {w.SpeedButton_File_SaveAs,    w.SpeedButton_File_AssignJournal,
                w.SpeedButton_File_Logging,   w.SpeedButton_EditCopy,
                w.SpeedButton_Edit_SelectAll, w.SpeedButton_Edit_SelectToLine,
                w.SpeedButton_EditDelete,     w.SpeedButton_Options_TimeStamp,
                w.SpeedButton_LineWrap,       w.SpeedButton_StayOnTop,
                w.SpeedButton_MainMenu};
    }
    // The menu's items as the user reads them, "(off)" for a disabled one.
    std::vector<std::string> MenuItems() const {
        QMenu& menu = Overflow().Menu();
        // Raising the signal by hand runs whatever is connected to it, as opening the menu would,
        // but without a popup on screen.
        QMetaObject::invokeMethod(&menu, "aboutToShow");
        std::vector<std::string> items;
        for (const QAction* action : menu.actions())
            items.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
        return items;
    }
};

TEST_F(ToolBarAt200, ButtonsThatDoNotFitWholeGoIntoTheChevronsMenuByTheirHints) {
    const QWidget* panel = Window().Panel_ToolBar->Widget();
    const QToolButton& chevron = Overflow().Chevron();
    ASSERT_TRUE(chevron.isVisible());
    // QRect::right() is the last column inside the rectangle, so in a panel 200 wide a flush
    // chevron gives 199.
    EXPECT_EQ(chevron.geometry().right(), panel->width() - 1) << "at the right end";
    std::vector<std::string> hints;
    for (TSpeedButton* button : Buttons()) {
        SCOPED_TRACE(button->Name());
        const bool shown = button->Widget()->isVisible();
        if (shown) {
            // Left plus width is the first column past the button, so touching is allowed: a
            // button at 150, 23 wide, may meet a chevron at 173.
            EXPECT_LE(button->Left() + button->Width(), chevron.x()) << "shown whole";
        } else {
            hints.push_back(button->Hint() + (button->Enabled() ? "" : " (off)"));
        }
    }
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(Overflow().Hidden().size(), hints.size());
    EXPECT_EQ(MenuItems(), hints);
}

TEST_F(ToolBarAt200, AnItemClicksItsButtonAndAWiderWindowShowsEveryButtonAgain) {
    std::vector<std::string> items = MenuItems();
    const auto wrap = std::find(items.begin(), items.end(), Window().SpeedButton_LineWrap->Hint());
    ASSERT_NE(wrap, items.end());
    // MenuItems() adds one string per action, so a position in its list is also the action's
    // index.
    Overflow().Menu().actions()[static_cast<int>(wrap - items.begin())]->trigger();
    EXPECT_FALSE(Console->LineWrap());

    Console->SetWidth(400);
    // Waiting runs the event loop, so a layout that follows the resize later still counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Overflow().Chevron().isVisible(); }));
    for (TSpeedButton* button : Buttons())
        EXPECT_TRUE(button->Widget()->isVisible()) << button->Name();
    EXPECT_TRUE(Overflow().Hidden().empty());
}

} // namespace
