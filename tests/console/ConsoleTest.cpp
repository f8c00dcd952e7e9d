/*
 * Drives a TConsole and the TConsoleForm it owns through property writers, button and menu clicks
 * and form loading, then compares the console's properties with what the window's controls show.
 * Most tests take a ready console, its host form and its window from the HostedConsole fixture;
 * the rest build their own owner, since they need a particular name, owner type or definition
 * text. A console property and its window control can differ, so both sides are often asserted.
 * State carries from step to step inside a test, so the order of the calls is part of what is
 * checked.
 */
#include "HostedConsole.h"

#include <console/Console.h>
#include <vcl/Buttons.h>
#include <vcl/ExtCtrls.h>
#include <vcl/FormReader.h>
#include <vcl/FormWriter.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>
#include <vcl/TypInfo.h>

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace console;
using namespace vcl;

using ConsoleFixture = HostedConsole;

TEST_F(ConsoleFixture, ConstructionLeavesAHiddenWindowWithItsDefinedStateForTheEarlyWriters) {
    TConsoleForm& w = Window();
    EXPECT_FALSE(Console->Active());
    EXPECT_FALSE(w.Visible());
    EXPECT_EQ(w.Owner(), Console);
    EXPECT_EQ(Console->Width(), 355);
    EXPECT_EQ(Console->Height(), 233);
    EXPECT_EQ(w.Width(), 355);
    EXPECT_EQ(w.Height(), 233);
    // The console's edges start at 0, as the storing test shows, yet the window still stands at
    // its defined 206, 150 here.
    EXPECT_EQ(w.Left(), 206);
    EXPECT_EQ(w.Top(), 150);
    // The caption on screen stays the defined one, although reading Caption takes the name.
    EXPECT_EQ(w.Caption(), "Console");
    // This read comes between two looks at the window's caption on purpose: GetCaption settles the
    // console's caption from its name, and the second look shows that nothing was pushed to the
    // window.
    EXPECT_EQ(Console->GetCaption(), ConsoleString("Console1"));
    EXPECT_EQ(w.Caption(), "Console");
    // ToolBar reads true, yet the panel keeps its defined, hidden state.
    EXPECT_TRUE(Console->ToolBar());
    EXPECT_TRUE(Console->MainMenu());
    EXPECT_FALSE(w.Panel_ToolBar->Visible());
    EXPECT_TRUE(w.MainMenu_Options_ToolBar->Checked());
    EXPECT_EQ(w.Menu(), w.MainMenu1);
    // The hidden SpeedButton_StartLogging holds the picture that the visible logging button has to
    // carry while logging is off.
    EXPECT_TRUE(w.SpeedButton_File_Logging->Glyph() == w.SpeedButton_StartLogging->Glyph());
    EXPECT_EQ(w.SpeedButton_File_Logging->Hint(), "Start Logging to Journal");
    EXPECT_FALSE(w.SpeedButton_File_Logging->Enabled());
    EXPECT_TRUE(Console->StayOnTop());
    EXPECT_EQ(w.FormStyle(), fsStayOnTop);
    EXPECT_EQ(w.SpeedButton_StayOnTop->Hint(), "set console form as normal");
    EXPECT_TRUE(w.MainMenu_Options_StayOnTop->Checked());
    EXPECT_TRUE(Console->LineWrap());
    EXPECT_TRUE(w.Memo_Out->WordWrap());
    EXPECT_EQ(w.Memo_Out->ScrollBars(), ssVertical);
    EXPECT_EQ(w.SpeedButton_LineWrap->Hint(), "Enable Line Wrap");
    EXPECT_EQ(w.BorderStyle(), bsSizeable);
    EXPECT_EQ(Console->Position(), cpScreen);
    EXPECT_EQ(Console->InputMark(), ConsoleString("==>"));
    EXPECT_TRUE(Console->PendingText().empty());
    EXPECT_FALSE(Console->JournalAssigned());
    EXPECT_FALSE(Console->Logging());
    EXPECT_TRUE(Console->Journal().empty());
    EXPECT_EQ(w.SelectedLine(), -1);
}

// One expected row per button. Top, Width and Height are not fields because they are the same for
// the whole table: 0, 25 and 25.
struct ToolButtonCase {
    const char* Name;
    int Left;
    const char* Hint;
    bool Shown;
    bool Enabled;
    int PictureWidth; // of all its pictures side by side
    int PictureHeight;
    // Compared with NumGlyphs. A 32 by 16 glyph with 2 pictures therefore holds two pictures of 16
    // by 16.
    int Pictures;
};

// One expected row per menu item. Caption is the raw text, so the ampersand before the access key
// is included, and a lone "-" is a separator.
struct MenuItemCase {
    const char* Name;
    const char* Caption;
    bool Enabled;
    bool Visible;
    bool Checked;
};

// The window as its definition builds it, owned by a plain form: every tool button, hidden
// picture store and menu item with the texts and states that the rest of the console relies on.
TEST(ConsoleWindowDefinition, BuildsEveryButtonAndMenuItemAsDefined) {
    TForm host(nullptr);
    // The host owns the window and frees it when it leaves scope, so the raw pointer must not be
    // deleted here.
    auto* window = new TConsoleForm(&host);
    // Within a group the buttons are 24 apart but 25 wide, so neighbours overlap by one pixel; a
    // step of 32, as from 48 to 80, leaves a gap of 7 between groups. The last four rows are the
    // hidden picture stores. They reuse positions such as 24 and 48, which does no harm while they
    // stay invisible.
    const ToolButtonCase buttons[] = {
        {"SpeedButton_File_SaveAs", 0, "Save As", true, true, 16, 16, 1},
        {"SpeedButton_File_AssignJournal", 24, "Assign Journal", true, true, 16, 16, 1},
        {"SpeedButton_File_Logging", 48, "Start Logging to Journal", true, false, 18, 18, 1},
        {"SpeedButton_EditCopy", 80, "Copy to Clipboard", true, false, 32, 16, 2},
        {"SpeedButton_Edit_SelectAll", 104, "Select All", true, true, 18, 20, 1},
        {"SpeedButton_Edit_SelectToLine", 128, "Select to the last arlready selected line", true,
         false, 18, 20, 1},
        {"SpeedButton_EditDelete", 152, "Delete", true, false, 32, 16, 2},
        {"SpeedButton_Options_TimeStamp", 184, "TimeStamp On", true, true, 16, 16, 1},
        {"SpeedButton_LineWrap", 208, "Enable Line Wrap", true, true, 18, 20, 1},
        {"SpeedButton_StayOnTop", 232, "", true, true, 16, 16, 1},
        {"SpeedButton_MainMenu", 256, "Hide Main Menu", true, true, 18, 18, 1},
        {"SpeedButton_ClockDn", 24, "TimeStamp Off", false, true, 16, 16, 1},
        {"SpeedButton_ClockUp", 48, "TimeStamp On", false, true, 16, 16, 1},
        {"SpeedButton_StartLogging", 72, "Start Logging to Journal", false, true, 18, 18, 1},
        {"SpeedButton_StopLogging", 96, "Stop Logging to Journal", false, true, 18, 18, 1},
    };
    for (const ToolButtonCase& c : buttons) {
        SCOPED_TRACE(c.Name);
        auto* button = dynamic_cast<TSpeedButton*>(window->FindComponent(c.Name));
        // The cast gives null both for a missing name and for a component of another type. ASSERT
        // leaves the whole test at that point, which keeps the lines below from dereferencing
        // null.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Left(), c.Left);
        EXPECT_EQ(button->Top(), 0);
        EXPECT_EQ(button->Width(), 25);
        EXPECT_EQ(button->Height(), 25);
        EXPECT_EQ(button->Hint(), c.Hint);
        // This test does not show the window, so true here has to mean the button's own flag and
        // not that it can be seen on screen.
        EXPECT_EQ(button->Visible(), c.Shown);
        EXPECT_EQ(button->Enabled(), c.Enabled);
        EXPECT_EQ(button->Glyph().Width(), c.PictureWidth);
        EXPECT_EQ(button->Glyph().Height(), c.PictureHeight);
        EXPECT_EQ(button->NumGlyphs(), c.Pictures);
    }
    EXPECT_EQ(window->BitBtn_Return->Hint(), "Enter");
    EXPECT_FALSE(window->BitBtn_Return->Visible());

    // Names are looked up as strings, so a row has to spell its name exactly as the definition
    // does. Only MainMenu_Edit_Cut is expected to be disabled and hidden, and the three checked
    // items match options that start switched on.
    const MenuItemCase items[] = {
        {"MainMenu_File", "&File", true, true, false},
        {"MainMenu_File_SaveAs", "&Save As", true, true, false},
        {"N2", "-", true, true, false},
        {"MainMenu_File_AssignJournal", "Assign &Journal", true, true, false},
        {"MainMenu_File_StartLogging", "Start &Logging", true, true, false},
        {"MainMenu_File_StopLogging", "Sto&p Logging", true, true, false},
        {"MainMenu_Edit", "&Edit", true, true, false},
        {"MainMenu_Edit_Copy", "&Copy", true, true, false},
        {"MainMenu_Edit_Cut", "Cu&t", false, false, false},
        {"MainMenu_Edir_SelectAll", "Se&lect All", true, true, false},
        {"MainMenu_Edit_SelectToLine", "Select To &Line", true, true, false},
        {"N1", "-", true, true, false},
        {"MainMenu_Edit_Delete", "&Delete", true, true, false},
        {"MainMenu_Options", "&Options", true, true, false},
        {"MainMenu_Options_TimeStamp", "&Time Stamp", true, true, false},
        {"MainMenu_Options_LineWrap", "Line &Wrap", true, true, true},
        {"MainMenu_Options_StayOnTop", "&Stay On Top", true, true, true},
        {"MainMenu_Options_ToolBar", "Tool &Bar", true, true, true},
    };
    for (const MenuItemCase& c : items) {
        SCOPED_TRACE(c.Name);
        auto* item = dynamic_cast<TMenuItem*>(window->FindComponent(c.Name));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Caption(), c.Caption);
        EXPECT_EQ(item->Enabled(), c.Enabled);
        EXPECT_EQ(item->Visible(), c.Visible);
        EXPECT_EQ(item->Checked(), c.Checked);
        // A shortcut on the action would take its keys away from the focused control, for example
        // while text is being typed.
        EXPECT_TRUE(item->Action()->shortcut().isEmpty());
    }

    // Of what the window shows, the Tab key reaches the input line only.
    QWidget* shell = window->Widget();
    for (QWidget* widget : shell->findChildren<QWidget*>()) {
        // Three kinds of widget are skipped: those in a window of their own, such as popups, those
        // that would stay hidden if the shell were shown, and those that Tab does not reach.
        // isVisibleTo is used because the shell itself is still hidden, which would make isVisible
        // false throughout.
        if (widget->window() != shell || !widget->isVisibleTo(shell) ||
            !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        // A direct child is accepted too, because a composite control may hand the focus to an
        // inner editor.
        EXPECT_TRUE(widget == window->Edit_In->Widget() ||
                    widget->parentWidget() == window->Edit_In->Widget())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
}

// A read without a name returns an empty caption and settles nothing. The first read after SetName
// stores "Later", so renaming to "Renamed" no longer changes it.
TEST(ConsoleCaption, IsTakenFromTheNameAtTheFirstReadOnceThereIsAName) {
    TForm host(nullptr);
    auto* console = new TConsole(&host);
    EXPECT_TRUE(console->GetCaption().empty());
    EXPECT_FALSE(console->CaptionSet());
    console->SetName("Later");
    EXPECT_EQ(console->GetCaption(), ConsoleString("Later"));
    console->SetName("Renamed");
    EXPECT_EQ(console->GetCaption(), ConsoleString("Later"));

    // A caption written before the name wins over it, and unlike one taken from the name it also
    // reaches the window.
    auto* explicitCaption = new TConsole(&host);
    explicitCaption->SetCaption("Mine");
    explicitCaption->SetName("Named");
    EXPECT_EQ(explicitCaption->GetCaption(), ConsoleString("Mine"));
    EXPECT_EQ(explicitCaption->ConsoleForm()->Caption(), "Mine");
}

TEST_F(ConsoleFixture, ShowHideAndActiveFollowTheWindow) {
    EXPECT_TRUE(Console->Show());
    EXPECT_TRUE(Window().Visible());
    Console->SetActive(true);
    EXPECT_TRUE(Console->Active());
    Console->SetActive(false);
    EXPECT_FALSE(Window().Visible());
    EXPECT_FALSE(Console->Active());
    Console->SetActive(false);
    EXPECT_FALSE(Console->Active());
    Console->SetActive(true);
    EXPECT_TRUE(Window().Visible());
}

// Closing must not destroy the window: the same pointer and the same text have to come back, or
// references held by the console would dangle.
TEST_F(ConsoleFixture, ClosingTheWindowHidesItAndAShowBringsBackTheSameWindowAndText) {
    Console->Show();
    TConsoleForm* before = Console->ConsoleForm();
    Window().Memo_Out->Lines()->Add("kept");
    Window().Close();
    EXPECT_FALSE(Console->Active());
    EXPECT_FALSE(Window().Visible());
    Console->Show();
    EXPECT_EQ(Console->ConsoleForm(), before);
    EXPECT_EQ(Window().Memo_Out->Lines()->Strings(0), "kept");
}

TEST_F(ConsoleFixture, TimeStampWriterFlipsTheCheckAndTheButtonOnlyOnAChange) {
    TConsoleForm& w = Window();
    Console->SetTimeStamp(true);
    EXPECT_TRUE(w.MainMenu_Options_TimeStamp->Checked());
    EXPECT_TRUE(w.SpeedButton_Options_TimeStamp->Glyph() == w.SpeedButton_ClockDn->Glyph());
    EXPECT_EQ(w.SpeedButton_Options_TimeStamp->Hint(), "TimeStamp Off");
    // Repeating the value must change nothing. A writer that flipped the check mark on every call
    // would clear it here.
    Console->SetTimeStamp(true);
    EXPECT_TRUE(w.MainMenu_Options_TimeStamp->Checked());
    EXPECT_EQ(w.SpeedButton_Options_TimeStamp->Hint(), "TimeStamp Off");
    // The click goes through the button's command and must end in the same place as the writer:
    // value, check mark, picture and hint change together.
    w.SpeedButton_Options_TimeStamp->Click();
    EXPECT_FALSE(Console->TimeStamp());
    EXPECT_FALSE(w.MainMenu_Options_TimeStamp->Checked());
    EXPECT_TRUE(w.SpeedButton_Options_TimeStamp->Glyph() == w.SpeedButton_ClockUp->Glyph());
    EXPECT_EQ(w.SpeedButton_Options_TimeStamp->Hint(), "TimeStamp On");
}

TEST_F(ConsoleFixture, SizeAndEdgeWritersPlaceTheWindow) {
    Console->SetWidth(300);
    Console->SetHeight(200);
    EXPECT_EQ(Window().Width(), 300);
    EXPECT_EQ(Window().Height(), 200);

    // A host away from the origin makes screen and form coordinates differ. Its size plays no part
    // in the sums below.
    Host->SetBounds(205, 80, 404, 287);
    Console->SetLeftEdge(100);
    Console->SetTopEdge(100);
    EXPECT_EQ(Window().Left(), 100);
    EXPECT_EQ(Window().Top(), 100);
    // Switching to cpForm applies the stored edges again, now from the host's corner: 205 + 100 =
    // 305 and 80 + 100 = 180.
    Console->SetPosition(cpForm);
    EXPECT_EQ(Window().Left(), 305);
    EXPECT_EQ(Window().Top(), 180);
    // The window does not follow later moves of the owner.
    Host->SetLeft(0);
    EXPECT_EQ(Window().Left(), 305);
}

// A plain TComponent has no position to add, so the edges stay 100 even under cpForm. Position is
// written first so that the edge writers themselves run in that mode.
TEST(ConsoleEdges, AreMeasuredFromTheScreenWhenTheOwnerIsNoForm) {
    TComponent owner(nullptr);
    auto* console = new TConsole(&owner);
    console->SetPosition(cpForm);
    console->SetLeftEdge(100);
    console->SetTopEdge(100);
    EXPECT_EQ(console->ConsoleForm()->Left(), 100);
    EXPECT_EQ(console->ConsoleForm()->Top(), 100);
}

TEST_F(ConsoleFixture, DetachingTheMainMenuKeepsTheSameMenuObjectWithItsItemsAndStates) {
    TConsoleForm& w = Window();
    Console->Show();
    TMainMenu* menu = w.MainMenu1;
    // Cut is defined as disabled, so enabling it marks this particular menu. A menu rebuilt from
    // the definition would come back with Cut disabled.
    w.MainMenu_Edit_Cut->SetEnabled(true);
    Console->SetMainMenu(false);
    EXPECT_EQ(w.Menu(), nullptr);
    EXPECT_EQ(Console->SavedMainMenu(), menu);
    // Off the window, the console owns it.
    EXPECT_EQ(menu->Owner(), Console);
    EXPECT_EQ(w.SpeedButton_MainMenu->Hint(), "Show Main Menu");
    // The window has no menu at this point. A second detach that saved the window's menu again
    // would replace the kept pointer with null and lose the menu.
    Console->SetMainMenu(false);
    EXPECT_EQ(Console->SavedMainMenu(), menu);

    w.SpeedButton_MainMenu->Click();
    EXPECT_TRUE(Console->MainMenu());
    EXPECT_EQ(w.Menu(), menu);
    // Ownership goes back to the window along with the menu, so exactly one of console and window
    // is there to free it.
    EXPECT_EQ(menu->Owner(), &w);
    EXPECT_EQ(w.SpeedButton_MainMenu->Hint(), "Hide Main Menu");
    EXPECT_EQ(menu->Items(0), w.MainMenu_File);
    EXPECT_TRUE(w.MainMenu_Edit_Cut->Enabled());
    EXPECT_FALSE(w.MainMenu_Edit_Cut->Visible());
    Console->SetMainMenu(true);
    EXPECT_EQ(menu->Owner(), &w);
}

TEST(ConsoleMenu, ADetachedMenuGoesWithTheConsole) {
    // Run under the address sanitizer, a menu left behind would be reported as a leak.
    TForm host(nullptr);
    auto* console = new TConsole(&host);
    console->SetMainMenu(false);
    delete console;
    // The deleted console has taken itself off the host's list, and the detached menu was not left
    // there either.
    EXPECT_EQ(host.ComponentCount(), 0);
}

// Switching off the last one left switches the other on. With the tool bar off, hiding the menu
// brings the tool bar back; hiding the tool bar then brings the menu back.
TEST_F(ConsoleFixture, AtLeastOneOfMainMenuAndToolBarStaysOn) {
    TConsoleForm& w = Window();
    Console->SetToolBar(false);
    EXPECT_FALSE(w.Panel_ToolBar->Visible());
    EXPECT_FALSE(w.MainMenu_Options_ToolBar->Checked());
    EXPECT_TRUE(Console->MainMenu());
    Console->SetMainMenu(false);
    EXPECT_TRUE(Console->ToolBar());
    EXPECT_TRUE(w.Panel_ToolBar->Visible());
    EXPECT_TRUE(w.MainMenu_Options_ToolBar->Checked());
    Console->SetToolBar(false);
    EXPECT_TRUE(Console->MainMenu());
    EXPECT_EQ(w.Menu(), w.MainMenu1);
    EXPECT_FALSE(Console->ToolBar());
}

// Changing the window flags of a Qt widget hides it, so a style change made that way has to show
// the window again at the same bounds. Text, typed input and history must survive, while the
// selection in the output is expected to be reset.
TEST_F(ConsoleFixture, StayOnTopChangeOnAShownWindowKeepsPlaceSizeTextAndHistory) {
    TConsoleForm& w = Window();
    Console->Show();
    w.Memo_Out->Lines()->Add("first");
    w.Memo_Out->Lines()->Add("second");
    // A start of 3 and a length of 4 differ from the 0 and 0 expected later, so the reset can be
    // told from a selection that was never made.
    w.Memo_Out->SetSelStart(3);
    w.Memo_Out->SetSelLength(4);
    w.Edit_In->SetText("typed");
    w.Edit_In->Items().Add("older");
    QRect before(w.Left(), w.Top(), w.Width(), w.Height());

    w.SpeedButton_StayOnTop->Click();
    EXPECT_FALSE(Console->StayOnTop());
    EXPECT_EQ(w.FormStyle(), fsNormal);
    EXPECT_EQ(w.SpeedButton_StayOnTop->Hint(), "set console Stay On Top");
    EXPECT_FALSE(w.MainMenu_Options_StayOnTop->Checked());
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(QRect(w.Left(), w.Top(), w.Width(), w.Height()), before);
    EXPECT_EQ(w.Memo_Out->Lines()->Count(), 2);
    EXPECT_EQ(w.Memo_Out->SelStart(), 0);
    EXPECT_EQ(w.Memo_Out->SelLength(), 0);
    EXPECT_EQ(w.Edit_In->Text(), "typed");
    EXPECT_EQ(w.Edit_In->Items().Strings(0), "older");

    Console->SetStayOnTop(false);
    EXPECT_EQ(w.FormStyle(), fsNormal);
    w.MainMenu_Options_StayOnTop->Click();
    EXPECT_TRUE(Console->StayOnTop());
    EXPECT_TRUE(w.MainMenu_Options_StayOnTop->Checked());
    EXPECT_EQ(w.FormStyle(), fsStayOnTop);
}

// The command works from the check mark, not from LineWrap. SetLineWrap(false) leaves the mark
// set, so the pair mark/wrap goes from true/false to false/false on the first click and to
// true/true on the second.
TEST_F(ConsoleFixture, LineWrapFromTheHostLeavesTheMenuCheckForTheCommandToSet) {
    TConsoleForm& w = Window();
    w.Memo_Out->Lines()->Add("kept");
    Console->SetLineWrap(false);
    EXPECT_FALSE(w.Memo_Out->WordWrap());
    EXPECT_EQ(w.Memo_Out->ScrollBars(), ssBoth);
    EXPECT_EQ(w.SpeedButton_LineWrap->Hint(), "Disable Line Wrap");
    EXPECT_TRUE(w.MainMenu_Options_LineWrap->Checked());
    EXPECT_EQ(w.Memo_Out->Lines()->Strings(0), "kept");

    // The first command only clears the check mark; the second turns wrapping on again.
    w.MainMenu_Options_LineWrap->Click();
    EXPECT_FALSE(w.MainMenu_Options_LineWrap->Checked());
    EXPECT_FALSE(Console->LineWrap());
    w.SpeedButton_LineWrap->Click();
    EXPECT_TRUE(w.MainMenu_Options_LineWrap->Checked());
    EXPECT_TRUE(Console->LineWrap());
    EXPECT_TRUE(w.Memo_Out->WordWrap());
    EXPECT_EQ(w.Memo_Out->ScrollBars(), ssVertical);
    EXPECT_EQ(w.SpeedButton_LineWrap->Hint(), "Enable Line Wrap");
}

// The main menu stays on here, so nothing forces the tool bar back after the first click.
TEST_F(ConsoleFixture, ToolBarCommandTogglesTheToolBar) {
    TConsoleForm& w = Window();
    w.MainMenu_Options_ToolBar->Click();
    EXPECT_FALSE(Console->ToolBar());
    w.MainMenu_Options_ToolBar->Click();
    EXPECT_TRUE(Console->ToolBar());
    EXPECT_TRUE(w.Panel_ToolBar->Visible());
}

TEST_F(ConsoleFixture, ResizingCallsOnResizeWithTheWindowAndWidensTheInputLine) {
    TObject* sender = nullptr;
    Console->SetOnResize([&](TObject* s) { sender = s; });
    Console->Show();
    Console->SetWidth(500);
    // Lets pending resize and layout events run before the geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(sender, &Window());
    TConsoleForm& w = Window();
    EXPECT_EQ(w.Edit_In->Left(), 0);
    EXPECT_EQ(w.Edit_In->Width(), w.Panel_In->ClientWidth());
    EXPECT_EQ(w.Panel_In->Width(), w.ClientWidth());
    // The button starts exactly where the panel's client area ends, so it lies outside the visible
    // part and the input line can use the full width.
    EXPECT_EQ(w.BitBtn_Return->Left(), w.Panel_In->ClientWidth());
}

// No events are processed before the first checks, so the calls must come from the writers
// themselves: one for the width, one for the height and none for the repeated height.
TEST_F(ConsoleFixture, ASizeWrittenWhileHiddenCallsOnResizeAtOnceAndShowingCallsItAgain) {
    std::vector<TObject*> senders;
    Console->SetOnResize([&](TObject* s) { senders.push_back(s); });
    Console->SetWidth(400);
    EXPECT_EQ(senders, std::vector<TObject*>{&Window()});
    Console->SetHeight(250);
    Console->SetHeight(250);
    EXPECT_EQ(senders.size(), 2u) << "an unchanged size is no resize";
    Console->Show();
    QCoreApplication::processEvents();
    // Showing may bring more than one resize, so only growth beyond 2 is required, not an exact
    // count.
    EXPECT_GT(senders.size(), 2u);
    EXPECT_EQ(Window().Width(), 400);
    EXPECT_EQ(Window().Height(), 250);
}

// A host form loaded from a definition holding a console.
class LoadedHost : public TForm {
public:
    // The published table ties names in the definition to this object: the Console1 field, which
    // the loader fills, and the handler that OnResize names. It must be complete before the text
    // is read. The handler keeps this, so the form must not be moved or copied.
    explicit LoadedHost(const char* Definition)
        : TForm(nullptr) {
        TPublished published;
        published.Field("Console1", Console1)
            .Method("Console1Resize", TNotifyEvent([this](TObject*) {
                        // Records the console's state when its window's size is written.
                        if (Console1 && Console1->ConsoleForm())
                            ActiveWhenResized = ActiveWhenResized || Console1->Active();
                    }));
        ReadComponentFromText(*this, Definition, published);
    }
    // Member initializers run before the constructor body, so this null does not overwrite what
    // the loader stores. The handler tests it because it may be called before the field is filled.
    TConsole* Console1 = nullptr;
    // Values are combined with or, so once one resize has found the console active, later calls
    // cannot clear it.
    bool ActiveWhenResized = false;
};

// The order of the stored lines matters. OnResize stands before Height and Width, so the handler
// is attached when the size is written. Position comes after the edges and moves the window to 205
// + 100 = 305 and 80 + 100 = 180. MainMenu is already on when ToolBar goes off.
TEST(ConsoleLoading, StoredPropertiesApplyInOrderThroughTheWriters) {
    LoadedHost host(R"(object Host: TForm
  Left = 205
  Top = 80
  object Console1: TConsole
    Active = True
    Caption = 'Second Console'
    OnResize = Console1Resize
    InputMark = '>'
    Height = 300
    Width = 200
    TopEdge = 100
    LeftEdge = 100
    Position = cpForm
    MainMenu = True
    ToolBar = False
    StayOnTop = False
    LineWrap = True
  end
end
)");
    ASSERT_NE(host.Console1, nullptr);
    TConsole& console = *host.Console1;
    TConsoleForm& w = *console.ConsoleForm();
    QCoreApplication::processEvents();
    // Active came first, so the window was shown before its size arrived.
    EXPECT_TRUE(host.ActiveWhenResized);
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(w.Caption(), "Second Console");
    EXPECT_EQ(console.InputMark(), ConsoleString(">"));
    EXPECT_EQ(w.Width(), 200);
    EXPECT_EQ(w.Height(), 300);
    EXPECT_EQ(w.Left(), 305);
    EXPECT_EQ(w.Top(), 180);
    EXPECT_FALSE(w.Panel_ToolBar->Visible());
    EXPECT_EQ(w.Menu(), w.MainMenu1);
    EXPECT_EQ(w.FormStyle(), fsNormal);
    // The loading state must be over once reading has finished.
    EXPECT_FALSE(console.ComponentState().Contains(csLoading));
}

TEST(ConsoleStoring, WritesTheStoredPropertiesInTheirOrder) {
    TForm host(nullptr);
    host.SetName("Host");
    auto* console = new TConsole(&host);
    console->SetName("Console1");
    // An explicit caption, so the stored line can be told from one taken from the name Console1.
    console->SetCaption("First Console");
    std::string text = WriteComponentToText(host);
    const char* expected[] = {"Active = False",    "Caption = 'First Console'",
                              "InputMark = '==>'", "TimeStamp = False",
                              "Logging = False",   "Height = 233",
                              "Width = 355",       "TopEdge = 0",
                              "LeftEdge = 0",      "Position = cpScreen",
                              "MainMenu = True",   "ToolBar = True",
                              "StayOnTop = True",  "LineWrap = True"};
    // The search starts at the console's own block, so Height or Width lines of the host before it
    // cannot match.
    std::size_t at = text.find("object Console1: TConsole");
    ASSERT_NE(at, std::string::npos);
    for (const char* line : expected) {
        // Searching on from the previous match checks the order as well as the presence: a line
        // that stands too early is not found. After a miss the position stays put, so the
        // remaining lines are still checked.
        std::size_t next = text.find(line, at);
        EXPECT_NE(next, std::string::npos) << line;
        if (next != std::string::npos)
            at = next;
    }
    // No journal has been assigned, so no Journal line may appear anywhere in the text.
    EXPECT_EQ(text.find("Journal ="), std::string::npos);
}

} // namespace
