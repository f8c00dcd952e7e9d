// What a screen reader reads of the console's window: the pane's name, the buttons' names and
// the window's role. (The demo is also read over AT-SPI: tests/demo/atspi-test.sh.)
#include "HostedConsole.h"

#include <console/ConsoleForm.h>
#include <vcl/Buttons.h>
#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Qt keeps the interface it returns in a cache of its own, so callers use the reference straight
// away and do not delete it. Asking for it creates it on first use.
QAccessibleInterface& Accessible(QWidget* Widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Widget);
    EXPECT_NE(accessible, nullptr);
    return *accessible;
}

QString NameOf(QWidget* Widget) {
    return Accessible(Widget).text(QAccessible::Name);
}

using AccessibleNames = HostedConsole;

// The same widget is asked before and after the caption is set, so the name has to be worked out
// from the console's current caption and not fixed when the pane was made. The role stays that of
// editable text whatever the name is.
TEST_F(AccessibleNames, ThePaneIsConsoleOutputUntilTheConsoleHasACaption) {
    Console->Show();
    QWidget* pane = Window().Memo_Out->Widget();
    EXPECT_EQ(NameOf(pane), "Console output");
    Console->SetCaption("Build");
    EXPECT_EQ(NameOf(pane), "Build");
    EXPECT_EQ(Accessible(pane).role(), QAccessible::EditableText);
}

TEST_F(AccessibleNames, EveryButtonIsNamedByItsHintWhichItFollows) {
    Console->Show();
    int buttons = 0;
    for (int i = 0; i < Window().ComponentCount(); ++i) {
        auto* control = dynamic_cast<vcl::TControl*>(Window().Components(i));
        // A component that is not a control gives nullptr here, and dynamic_cast of nullptr is
        // nullptr again, so the one test skips it as well as controls that are not buttons.
        if (!dynamic_cast<vcl::TSpeedButton*>(control) && !dynamic_cast<vcl::TBitBtn*>(control))
            continue;
        ++buttons;
        EXPECT_FALSE(control->Hint().empty()) << control->Name();
        EXPECT_EQ(NameOf(control->Widget()), QString::fromStdString(control->Hint()));
    }
    // Without a lower bound the loop would pass on a window in which it found no button at all.
    EXPECT_GE(buttons, 15);

    QWidget* lineWrap = Window().SpeedButton_LineWrap->Widget();
    const QString before = NameOf(lineWrap);
    // Toggling, rather than setting true, makes the hint change whatever the initial state is.
    Console->SetLineWrap(!Console->LineWrap());
    EXPECT_NE(NameOf(lineWrap), before);
    EXPECT_EQ(NameOf(lineWrap), lineWrap->toolTip());
}

// The caption wins over the hint while it is not empty, with the & that marks its shortcut key
// left out: "&Run" reads as "Run". Emptying the caption brings the hint back.
TEST_F(AccessibleNames, AButtonWithACaptionIsNamedByItsCaption) {
    auto* button = new vcl::TBitBtn(Host.get());
    button->SetHint("Runs it");
    EXPECT_EQ(NameOf(button->Widget()), "Runs it");
    button->SetCaption("&Run");
    EXPECT_EQ(NameOf(button->Widget()), "Run");
    button->SetCaption("");
    EXPECT_EQ(NameOf(button->Widget()), "Runs it");
}

TEST_F(AccessibleNames, TheWindowIsAWindowUntilItIsEmbedded) {
    Console->Show();
    EXPECT_EQ(Accessible(Window().Widget()).role(), QAccessible::Window);
    QWidget dock;
    Console->Embed(&dock);
    EXPECT_EQ(Accessible(Window().Widget()).role(), QAccessible::Client);
    Console->Embed(nullptr);
    EXPECT_EQ(Accessible(Window().Widget()).role(), QAccessible::Window);
}

} // namespace
