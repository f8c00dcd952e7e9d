/*
 * Builds the console window from its form resource and keeps its controls in step with the
 * TConsole that owns it. The constructor depends on its order: names are published, resources
 * registered and the form read before the controls are wired up. Menu and button commands go
 * through Console() to the console's setters, while the Show methods put a given state on marks,
 * hints, panes and dialogs. The main menu and the find bar can come and go while the window lives.
 */
#include <console/ConsoleForm.h>

#include <console/Console.h>
#include <console/ConsoleFindBar.h>

#include "ToolBarOverflow.h"

#include "ConsoleResources.h"

#include <vcl/Buttons.h>
#include <vcl/Dialogs.h>
#include <vcl/Events.h>
#include <vcl/ExtCtrls.h>
#include <vcl/FormReader.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>
#include <vcl/SysUtils.h>
#include <vcl/TypInfo.h>

#include <QMenu>
#include <QWidget>

using namespace vcl;

namespace console {

namespace {
// The comma expression runs the registration during static initialisation and then yields true as
// the variable's value.
const bool Registered = (RegisterClass(TConsoleForm::StaticClassInfo()), true);
}

TConsoleForm::TConsoleForm(TComponent* AOwner)
    : TForm(AOwner) {
    // Pairs names with the members and handlers below. It has to be filled before
    // ReadComponentResource, which takes it to connect the form's contents to this object.
    TPublished published;
    published.VCL_FIELD(Panel_In)
        .VCL_FIELD(Edit_In)
        .VCL_FIELD(BitBtn_Return)
        .VCL_FIELD(SpeedButton_ClockDn)
        .VCL_FIELD(SpeedButton_ClockUp)
        .VCL_FIELD(SpeedButton_StartLogging)
        .VCL_FIELD(SpeedButton_StopLogging)
        .VCL_FIELD(Panel_ToolBar)
        .VCL_FIELD(SpeedButton_File_SaveAs)
        .VCL_FIELD(SpeedButton_File_AssignJournal)
        .VCL_FIELD(SpeedButton_File_Logging)
        .VCL_FIELD(SpeedButton_EditCopy)
        .VCL_FIELD(SpeedButton_Edit_SelectAll)
        .VCL_FIELD(SpeedButton_Edit_SelectToLine)
        .VCL_FIELD(SpeedButton_EditDelete)
        .VCL_FIELD(SpeedButton_Options_TimeStamp)
        .VCL_FIELD(SpeedButton_LineWrap)
        .VCL_FIELD(SpeedButton_StayOnTop)
        .VCL_FIELD(SpeedButton_MainMenu)
        .VCL_FIELD(Panel_Out)
        .VCL_FIELD(Memo_Out)
        .VCL_FIELD(OpenDialog1)
        .VCL_FIELD(OpenDialog2)
        .VCL_FIELD(MainMenu1)
        .VCL_FIELD(MainMenu_File)
        .VCL_FIELD(MainMenu_File_SaveAs)
        .VCL_FIELD(N2)
        .VCL_FIELD(MainMenu_File_AssignJournal)
        .VCL_FIELD(MainMenu_File_StartLogging)
        .VCL_FIELD(MainMenu_File_StopLogging)
        .VCL_FIELD(MainMenu_Edit)
        .VCL_FIELD(MainMenu_Edit_Copy)
        .VCL_FIELD(MainMenu_Edit_Cut)
        .VCL_FIELD(MainMenu_Edir_SelectAll)
        .VCL_FIELD(MainMenu_Edit_SelectToLine)
        .VCL_FIELD(N1)
        .VCL_FIELD(MainMenu_Edit_Delete)
        .VCL_FIELD(MainMenu_Options)
        .VCL_FIELD(MainMenu_Options_TimeStamp)
        .VCL_FIELD(MainMenu_Options_LineWrap)
        .VCL_FIELD(MainMenu_Options_StayOnTop)
        .VCL_FIELD(MainMenu_Options_ToolBar);
    published.VCL_METHOD(FormClose)
        .VCL_METHOD(Edit_InKeyPress)
        .VCL_METHOD(Memo_OutMouseUp)
        .VCL_METHOD(FormResize)
        .VCL_METHOD(Panel_InResize)
        .VCL_METHOD(BitBtn_ReturnClick)
        .VCL_METHOD(MainMenu_FileClick)
        .VCL_METHOD(MainMenu_File_SaveAsClick)
        .VCL_METHOD(MainMenu_File_AssignJournalClick)
        .VCL_METHOD(MainMenu_File_StartLoggingClick)
        .VCL_METHOD(MainMenu_File_StopLoggingClick)
        .VCL_METHOD(SpeedButton_File_LoggingClick)
        .VCL_METHOD(MainMenu_EditClick)
        .VCL_METHOD(MainMenu_Edit_CopyClick)
        .VCL_METHOD(MainMenu_Edit_CutClick)
        .VCL_METHOD(MainMenu_Edir_SelectAllClick)
        .VCL_METHOD(MainMenu_Edit_SelectToLineClick)
        .VCL_METHOD(MainMenu_Edit_DeleteClick)
        .VCL_METHOD(MainMenu_Options_TimeStampClick)
        .VCL_METHOD(MainMenu_Options_LineWrapClick)
        .VCL_METHOD(MainMenu_Options_StayOnTopClick)
        .VCL_METHOD(MainMenu_Options_ToolBarClick)
        .VCL_METHOD(SpeedButton_MainMenuClick);
    // The form is read from a resource path, so the resources have to be registered first.
    RegisterConsoleResources();
    ReadComponentResource(*this, ":/console/ConsoleForm.form", published);
    // The read above has filled the control pointers. Everything from here on uses them and cannot
    // move before it.
    Memo_Out->SetOnKeyUp([this](TObject* Sender, int& Key, TShiftState Shift) {
        Memo_OutKeyUp(Sender, Key, Shift);
    });
    InstallFocusKeys();
    FToolBarOverflow = std::make_unique<ToolBarOverflow>(
        *Panel_ToolBar,
        std::vector<TSpeedButton*>{
            SpeedButton_File_SaveAs, SpeedButton_File_AssignJournal, SpeedButton_File_Logging,
            SpeedButton_EditCopy, SpeedButton_Edit_SelectAll, SpeedButton_Edit_SelectToLine,
            SpeedButton_EditDelete, SpeedButton_Options_TimeStamp, SpeedButton_LineWrap,
            SpeedButton_StayOnTop, SpeedButton_MainMenu});
    Memo_Out->SetOnZoomRequest(
        [this](TObject* Sender, int Percent) { Memo_OutZoomRequest(Sender, Percent); });
    Memo_Out->SetOnContextPopup(
        [this](TObject* Sender, int X, int Y) { Memo_OutContextPopup(Sender, X, Y); });
    // No block is marked at the start: a negative value clears FMarkEnd, and without a mark
    // Enable_Edit_Functions keeps the Delete command disabled.
    SetSelectedLine(-1);
    ShowConfirmPaste(true);
    Memo_Out->Widget()->setAccessibleName("Console output");
    Memo_Out->SetOnLinkClick(
        [this](TObject* Sender, const std::string& Target, int Line, int Column) {
            Memo_OutLinkClick(Sender, Target, Line, Column);
        });
    // The host's windows decide when a plain Qt program ends, never a console's.
    SetKeepsProgramRunning(false);
}

// Defined here, where ToolBarOverflow and QMenu are complete types, as destroying the unique_ptr
// members requires.
TConsoleForm::~TConsoleForm() = default;

const TClassInfo& TConsoleForm::StaticClassInfo() {
    // Built at the first call, so the registration above can use it during static initialisation,
    // whatever order the files are initialised in.
    static const TClassInfo info{"TConsoleForm", &TForm::StaticClassInfo(), {}, {}};
    return info;
}

const TClassInfo& TConsoleForm::ClassInfo() const {
    return StaticClassInfo();
}

// Throws instead of returning null, so the command handlers can use the result without a check.
// The cast is made at each call and nothing is cached.
TConsole& TConsoleForm::Console() const {
    auto* console = dynamic_cast<TConsole*>(Owner());
    if (!console)
        throw Exception("The console window has no console");
    return *console;
}

void TConsoleForm::Panel_InResize(TObject*) {
    // Puts the button just past the panel's right edge, out of view, and leaves the whole width to
    // the input field. At a client width of 400 the button starts at 400 and the field covers 0 to
    // 399.
    BitBtn_Return->SetLeft(Panel_In->ClientWidth());
    Edit_In->SetLeft(0);
    Edit_In->SetWidth(Panel_In->ClientWidth());
}

void TConsoleForm::FormResize(TObject*) {
    // A cast of its own rather than Console(): a resize while no console owns the window raises no
    // event, where Console() would throw.
    auto* console = dynamic_cast<TConsole*>(Owner());
    if (console)
        RaiseEvent(console->OnResize(), this);
}

// Closing only hides the console. caNone keeps the form itself from being closed, so its text and
// state are there when it is shown again.
void TConsoleForm::FormClose(TObject*, TCloseAction& Action) {
    Console().Hide();
    Action = caNone;
}

void TConsoleForm::MainMenu_Options_TimeStampClick(TObject*) {
    // Only the property is flipped here. The mark and the button are the business of
    // ShowTimeStamp.
    Console().SetTimeStamp(!Console().TimeStamp());
}

void TConsoleForm::MainMenu_Options_ToolBarClick(TObject*) {
    Console().SetToolBar(!Console().ToolBar());
}

void TConsoleForm::SpeedButton_MainMenuClick(TObject*) {
    Console().SetMainMenu(!Console().MainMenu());
}

void TConsoleForm::MainMenu_Options_StayOnTopClick(TObject*) {
    // The mark flips first, and the writer sets it again from the new value.
    MainMenu_Options_StayOnTop->SetChecked(!MainMenu_Options_StayOnTop->Checked());
    Console().SetStayOnTop(!Console().StayOnTop());
}

void TConsoleForm::MainMenu_Options_LineWrapClick(TObject*) {
    // The mark is the state the command asks for: the writer leaves it alone, so that after a
    // host's SetLineWrap(false) the first command only clears the mark.
    MainMenu_Options_LineWrap->SetChecked(!MainMenu_Options_LineWrap->Checked());
    Console().SetLineWrap(MainMenu_Options_LineWrap->Checked());
}

// Takes no value, so it has to run exactly once for each change: a second call for the same change
// would turn the mark and the button back.
void TConsoleForm::ShowTimeStamp() {
    // Flipped, not set from the property: the mark changes with every change of TimeStamp,
    // and the button shows what the mark shows.
    MainMenu_Options_TimeStamp->SetChecked(!MainMenu_Options_TimeStamp->Checked());
    SpeedButton_Options_TimeStamp->CopyGlyphAndHint(
        MainMenu_Options_TimeStamp->Checked() ? *SpeedButton_ClockDn : *SpeedButton_ClockUp);
}

void TConsoleForm::ShowStayOnTop(bool Value) {
    SpeedButton_StayOnTop->SetHint(Value ? "set console form as normal"
                                         : "set console Stay On Top");
    MainMenu_Options_StayOnTop->SetChecked(Value);
}

void TConsoleForm::ShowLineWrap(bool Value) {
    Memo_Out->SetWordWrap(Value);
    // Unlike the other buttons' hints, this one names the state, not the action.
    SpeedButton_LineWrap->SetHint(Value ? "Enable Line Wrap" : "Disable Line Wrap");
    // Wrapped lines need no horizontal bar. This also takes back the ssBoth that
    // ShowBothScrollBarsForWideLastLine may have set meanwhile.
    Memo_Out->SetScrollBars(Value ? ssVertical : ssBoth);
}

void TConsoleForm::ShowCaption(const std::string& Value) {
    SetCaption(Value);
    // Read back from the window after SetCaption, so screen readers hear the same text as the
    // title shows.
    Memo_Out->Widget()->setAccessibleName(Widget()->windowTitle());
}

void TConsoleForm::ShowToolBar(bool Value) {
    Panel_ToolBar->SetVisible(Value);
    MainMenu_Options_ToolBar->SetChecked(Value);
}

// Takes the menu out of the form's ownership, so destroying the form no longer destroys it. The
// caller holds it until AttachMainMenu gives it back to a form.
TMainMenu* TConsoleForm::DetachMainMenu() {
    TMainMenu* menu = MainMenu1;
    RemoveComponent(menu);
    SpeedButton_MainMenu->SetHint("Show Main Menu");
    return menu;
}

void TConsoleForm::AttachMainMenu(TMainMenu* Menu) {
    InsertComponent(Menu);
    SpeedButton_MainMenu->SetHint("Hide Main Menu");
}

// A newly set journal state starts as not logging: Stop is disabled and the button shows Start
// again, enabled only if there is a journal.
void TConsoleForm::ShowJournalAssigned(bool Value) {
    MainMenu_File_StartLogging->SetEnabled(Value);
    MainMenu_File_StopLogging->SetEnabled(false);
    SpeedButton_File_Logging->CopyGlyphAndHint(*SpeedButton_StartLogging);
    SpeedButton_File_Logging->SetEnabled(Value);
}

// Changes the button alone. The Start and Stop menu items are worked out from the console when the
// File menu opens, in MainMenu_FileClick.
void TConsoleForm::ShowLogging(bool Value) {
    SpeedButton_File_Logging->CopyGlyphAndHint(Value ? *SpeedButton_StopLogging
                                                     : *SpeedButton_StartLogging);
}

// Text passes between the pane, the input field, the find field and the dialogs as bytes, so they
// all have to read it in the same encoding.
void TConsoleForm::ShowTextEncoding(TTextEncoding Value) {
    SetTextEncoding(Value);
    OpenDialog1->SetTextEncoding(Value);
    OpenDialog2->SetTextEncoding(Value);
    Memo_Out->SetTextEncoding(Value);
    Edit_In->SetTextEncoding(Value);
    if (FFindBar)
        FFindBar->Edit_Find->SetTextEncoding(Value);
}

void TConsoleForm::ShowAnsiColors(bool Value) {
    Memo_Out->SetAnsiColors(Value);
}

void TConsoleForm::ShowConfirmPaste(bool Value) {
    // Stays empty when Value is false, which replaces the handler set before, so Edit_InPasteLines
    // no longer asks.
    TPasteLinesEvent ask;
    if (Value)
        ask = [this](TObject* Sender, int Lines, bool& Send) {
            Edit_InPasteLines(Sender, Lines, Send);
        };
    Edit_In->SetOnPasteLines(std::move(ask));
}

void TConsoleForm::ShowMaxLines(int Value) {
    Memo_Out->SetMaxLines(static_cast<std::size_t>(Value));
}

void TConsoleForm::ShowLineKindColor(TLineKind Kind, const QColor& Value) {
    Memo_Out->SetLineKindColor(Kind, Value);
}

void TConsoleForm::ShowFindCommands(bool Value) {
    // FFindBar being non-null is itself the on state. A repeated true must not create a second bar
    // over the first, and a repeated false has nothing to delete.
    if (Value == (FFindBar != nullptr))
        return;
    if (Value) {
        FFindBar = new TConsoleFindBar(*this);
    } else {
        delete FFindBar;
        // Other methods test this pointer before they use the bar, so it must not be left pointing
        // at the deleted one.
        FFindBar = nullptr;
    }
}

// Looks from the edge of the selection that lies in the search direction, so the match now
// selected is not found again. With a selection at 10 of length 4, forward starts at 14 and
// backward at 10.
bool TConsoleForm::FindFromSelection(const TextSearch& Search, TFindDirection Direction) {
    const auto start = static_cast<std::size_t>(Memo_Out->SelStart());
    if (Direction == TFindDirection::Backward)
        return Memo_Out->FindMatch(Search, start, Direction).has_value();
    const std::size_t end = start + static_cast<std::size_t>(Memo_Out->SelLength());
    return Memo_Out->FindMatch(Search, end, Direction).has_value();
}

} // namespace console
