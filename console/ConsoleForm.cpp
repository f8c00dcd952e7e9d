#include <console/Console.h>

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

using namespace vcl;

namespace {
const bool Registered = (RegisterClass(TConsoleForm::StaticClassInfo()), true);
}

TConsoleForm::TConsoleForm(TComponent* AOwner)
    : TForm(AOwner) {
    auto notify = [this](void (TConsoleForm::*Handler)(TObject*)) {
        return TNotifyEvent([this, Handler](TObject* Sender) { (this->*Handler)(Sender); });
    };
    TPublished published;
    published.Field("Panel_In", Panel_In)
        .Field("Edit_In", Edit_In)
        .Field("BitBtn_Return", BitBtn_Return)
        .Field("SpeedButton_ClockDn", SpeedButton_ClockDn)
        .Field("SpeedButton_ClockUp", SpeedButton_ClockUp)
        .Field("SpeedButton_StartLogging", SpeedButton_StartLogging)
        .Field("SpeedButton_StopLogging", SpeedButton_StopLogging)
        .Field("Panel_ToolBar", Panel_ToolBar)
        .Field("SpeedButton_File_SaveAs", SpeedButton_File_SaveAs)
        .Field("SpeedButton_File_AssignJournal", SpeedButton_File_AssignJournal)
        .Field("SpeedButton_File_Logging", SpeedButton_File_Logging)
        .Field("SpeedButton_EditCopy", SpeedButton_EditCopy)
        .Field("SpeedButton_Edit_SelectAll", SpeedButton_Edit_SelectAll)
        .Field("SpeedButton_Edit_SelectToLine", SpeedButton_Edit_SelectToLine)
        .Field("SpeedButton_EditDelete", SpeedButton_EditDelete)
        .Field("SpeedButton_Options_TimeStamp", SpeedButton_Options_TimeStamp)
        .Field("SpeedButton_LineWrap", SpeedButton_LineWrap)
        .Field("SpeedButton_StayOnTop", SpeedButton_StayOnTop)
        .Field("SpeedButton_MainMenu", SpeedButton_MainMenu)
        .Field("Panel_Out", Panel_Out)
        .Field("Memo_Out", Memo_Out)
        .Field("OpenDialog1", OpenDialog1)
        .Field("OpenDialog2", OpenDialog2)
        .Field("MainMenu1", MainMenu1)
        .Field("MainMenu_File", MainMenu_File)
        .Field("MainMenu_File_SaveAs", MainMenu_File_SaveAs)
        .Field("N2", N2)
        .Field("MainMenu_File_AssignJournal", MainMenu_File_AssignJournal)
        .Field("MainMenu_File_StartLogging", MainMenu_File_StartLogging)
        .Field("MainMenu_File_StopLogging", MainMenu_File_StopLogging)
        .Field("MainMenu_Edit", MainMenu_Edit)
        .Field("MainMenu_Edit_Copy", MainMenu_Edit_Copy)
        .Field("MainMenu_Edit_Cut", MainMenu_Edit_Cut)
        .Field("MainMenu_Edir_SelectAll", MainMenu_Edir_SelectAll)
        .Field("MainMenu_Edit_SelectToLine", MainMenu_Edit_SelectToLine)
        .Field("N1", N1)
        .Field("MainMenu_Edit_Delete", MainMenu_Edit_Delete)
        .Field("MainMenu_Options", MainMenu_Options)
        .Field("MainMenu_Options_TimeStamp", MainMenu_Options_TimeStamp)
        .Field("MainMenu_Options_LineWrap", MainMenu_Options_LineWrap)
        .Field("MainMenu_Options_StayOnTop", MainMenu_Options_StayOnTop)
        .Field("MainMenu_Options_ToolBar", MainMenu_Options_ToolBar);
    published
        .Method("FormClose", TCloseEvent([this](TObject* Sender, TCloseAction& Action) {
                    FormClose(Sender, Action);
                }))
        .Method("Edit_InKeyPress", TKeyPressEvent([this](TObject* Sender, char& Key) {
                    Edit_InKeyPress(Sender, Key);
                }))
        .Method("Memo_OutMouseUp",
                TMouseEvent([this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                   int Y) { Memo_OutMouseUp(Sender, Button, Shift, X, Y); }))
        .Method("FormResize", notify(&TConsoleForm::FormResize))
        .Method("Panel_InResize", notify(&TConsoleForm::Panel_InResize))
        .Method("BitBtn_ReturnClick", notify(&TConsoleForm::BitBtn_ReturnClick))
        .Method("MainMenu_FileClick", notify(&TConsoleForm::MainMenu_FileClick))
        .Method("MainMenu_File_SaveAsClick", notify(&TConsoleForm::MainMenu_File_SaveAsClick))
        .Method("MainMenu_File_AssignJournalClick",
                notify(&TConsoleForm::MainMenu_File_AssignJournalClick))
        .Method("MainMenu_File_StartLoggingClick",
                notify(&TConsoleForm::MainMenu_File_StartLoggingClick))
        .Method("MainMenu_File_StopLoggingClick",
                notify(&TConsoleForm::MainMenu_File_StopLoggingClick))
        .Method("SpeedButton_File_LoggingClick",
                notify(&TConsoleForm::SpeedButton_File_LoggingClick))
        .Method("MainMenu_EditClick", notify(&TConsoleForm::MainMenu_EditClick))
        .Method("MainMenu_Edit_CopyClick", notify(&TConsoleForm::MainMenu_Edit_CopyClick))
        .Method("MainMenu_Edit_CutClick", notify(&TConsoleForm::MainMenu_Edit_CutClick))
        .Method("MainMenu_Edir_SelectAllClick", notify(&TConsoleForm::MainMenu_Edir_SelectAllClick))
        .Method("MainMenu_Edit_SelectToLineClick",
                notify(&TConsoleForm::MainMenu_Edit_SelectToLineClick))
        .Method("MainMenu_Edit_DeleteClick", notify(&TConsoleForm::MainMenu_Edit_DeleteClick))
        .Method("MainMenu_Options_TimeStampClick",
                notify(&TConsoleForm::MainMenu_Options_TimeStampClick))
        .Method("MainMenu_Options_LineWrapClick",
                notify(&TConsoleForm::MainMenu_Options_LineWrapClick))
        .Method("MainMenu_Options_StayOnTopClick",
                notify(&TConsoleForm::MainMenu_Options_StayOnTopClick))
        .Method("MainMenu_Options_ToolBarClick",
                notify(&TConsoleForm::MainMenu_Options_ToolBarClick))
        .Method("SpeedButton_MainMenuClick", notify(&TConsoleForm::SpeedButton_MainMenuClick));
    ReadComponentResource(*this, ":/console/ConsoleForm.form", published);
    Memo_Out->SetOnKeyUp([this](TObject* Sender, int& Key, TShiftState Shift) {
        Memo_OutKeyUp(Sender, Key, Shift);
    });
    SetSelectedLine(-1);
    // The host's windows decide when a plain Qt program ends, never a console's.
    SetKeepsProgramRunning(false);
}

TConsoleForm::~TConsoleForm() = default;

const TClassInfo& TConsoleForm::StaticClassInfo() {
    static const TClassInfo info{"TConsoleForm", &TForm::StaticClassInfo(), {}, {}};
    return info;
}

const TClassInfo& TConsoleForm::ClassInfo() const {
    return StaticClassInfo();
}

TConsole& TConsoleForm::Console() const {
    auto* console = dynamic_cast<TConsole*>(Owner());
    if (!console)
        throw Exception("The console window has no console");
    return *console;
}

void TConsoleForm::Panel_InResize(TObject*) {
    BitBtn_Return->SetLeft(Panel_In->ClientWidth());
    Edit_In->SetLeft(0);
    Edit_In->SetWidth(Panel_In->ClientWidth());
}

void TConsoleForm::FormResize(TObject*) {
    auto* console = dynamic_cast<TConsole*>(Owner());
    if (console)
        RaiseEvent(console->OnResize(), this);
}

void TConsoleForm::FormClose(TObject*, TCloseAction& Action) {
    Console().Hide();
    Action = caNone;
}

void TConsoleForm::MainMenu_Options_TimeStampClick(TObject*) {
    Console().SetTimeStamp(!Console().TimeStamp());
}

void TConsoleForm::MainMenu_Options_ToolBarClick(TObject*) {
    Console().SetToolBar(!Console().ToolBar());
}

void TConsoleForm::SpeedButton_MainMenuClick(TObject*) {
    Console().SetMainMenu(!Console().MainMenu());
}

void TConsoleForm::MainMenu_Options_StayOnTopClick(TObject*) {
    MainMenu_Options_StayOnTop->SetChecked(!MainMenu_Options_StayOnTop->Checked());
    Console().SetStayOnTop(!Console().StayOnTop());
}

void TConsoleForm::MainMenu_Options_LineWrapClick(TObject*) {
    MainMenu_Options_LineWrap->SetChecked(!MainMenu_Options_LineWrap->Checked());
    Console().SetLineWrap(MainMenu_Options_LineWrap->Checked());
}
