#pragma once

#include <console/ConsoleString.h>
#include <console/LineKind.h>

#include <vcl/Classes.h>
#include <vcl/Export.h>
#include <vcl/Forms.h>
#include <vcl/MouseEvents.h>
#include <vcl/TextEncoding.h>
#include <vcl/TextFiles.h>
#include <vcl/TextSearch.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QColor;
class QMenu;

namespace vcl {
class TBitBtn;
class TComboBox;
class TMainMenu;
class TMemo;
class TMenuItem;
class TOpenDialog;
class TPanel;
class TSpeedButton;
} // namespace vcl

namespace console {

class LineChunk;
class TConsole;
class TConsoleFindBar;
class ToolBarOverflow;

// Whether a line shown by AddLine first shows and clears the text the user typed and did not
// send.
enum class TUnsentInput { Flush, Keep };

// What the window needs of its console's properties to show lines: read once per line it
// shows, or once for a batch of the lines that other threads wrote.
struct TEXTCONSOLEKIT_EXPORT TLineFormat {
    bool TimeStamp = false;
    bool Logging = false;
    vcl::TTextEncoding Encoding = vcl::teLatin1;
    ConsoleString InputMark;
    // The console's MaxLineLength: 0 keeps every line whole.
    std::size_t MaxLineLength = ConsoleString::MaxLength;
};

// The console's window: output pane, input line, tool bar and menu. Its owner is its console,
// and it keeps no reference of its own to it: every handler reaches the console by taking the
// owner as a TConsole.
//
// The two talk through two small faces. The console sets the window's own properties (place,
// size, caption, style, visibility, its journal file) and reaches its controls only through
// the operations under "What the console's writers show". The window reads the console's
// properties through TConsole::LineFormat (see TLineFormat), and changes them only through the
// console's writers, so that the state lives in the console.
class TEXTCONSOLEKIT_EXPORT TConsoleForm : public vcl::TForm {
public:
    explicit TConsoleForm(vcl::TComponent* AOwner);
    ~TConsoleForm() override;

    const vcl::TClassInfo& ClassInfo() const override;
    static const vcl::TClassInfo& StaticClassInfo();

    vcl::TPanel* Panel_In = nullptr;
    vcl::TComboBox* Edit_In = nullptr;
    vcl::TBitBtn* BitBtn_Return = nullptr;
    vcl::TSpeedButton* SpeedButton_ClockDn = nullptr;
    vcl::TSpeedButton* SpeedButton_ClockUp = nullptr;
    vcl::TSpeedButton* SpeedButton_StartLogging = nullptr;
    vcl::TSpeedButton* SpeedButton_StopLogging = nullptr;
    vcl::TPanel* Panel_ToolBar = nullptr;
    vcl::TSpeedButton* SpeedButton_File_SaveAs = nullptr;
    vcl::TSpeedButton* SpeedButton_File_AssignJournal = nullptr;
    vcl::TSpeedButton* SpeedButton_File_Logging = nullptr;
    vcl::TSpeedButton* SpeedButton_EditCopy = nullptr;
    vcl::TSpeedButton* SpeedButton_Edit_SelectAll = nullptr;
    vcl::TSpeedButton* SpeedButton_Edit_SelectToLine = nullptr;
    vcl::TSpeedButton* SpeedButton_EditDelete = nullptr;
    vcl::TSpeedButton* SpeedButton_Options_TimeStamp = nullptr;
    vcl::TSpeedButton* SpeedButton_LineWrap = nullptr;
    vcl::TSpeedButton* SpeedButton_StayOnTop = nullptr;
    vcl::TSpeedButton* SpeedButton_MainMenu = nullptr;
    vcl::TPanel* Panel_Out = nullptr;
    vcl::TMemo* Memo_Out = nullptr;
    vcl::TOpenDialog* OpenDialog1 = nullptr;
    vcl::TOpenDialog* OpenDialog2 = nullptr;
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TMenuItem* MainMenu_File = nullptr;
    vcl::TMenuItem* MainMenu_File_SaveAs = nullptr;
    vcl::TMenuItem* N2 = nullptr;
    vcl::TMenuItem* MainMenu_File_AssignJournal = nullptr;
    vcl::TMenuItem* MainMenu_File_StartLogging = nullptr;
    vcl::TMenuItem* MainMenu_File_StopLogging = nullptr;
    vcl::TMenuItem* MainMenu_Edit = nullptr;
    vcl::TMenuItem* MainMenu_Edit_Copy = nullptr;
    vcl::TMenuItem* MainMenu_Edit_Cut = nullptr;
    vcl::TMenuItem* MainMenu_Edir_SelectAll = nullptr;
    vcl::TMenuItem* MainMenu_Edit_SelectToLine = nullptr;
    vcl::TMenuItem* N1 = nullptr;
    vcl::TMenuItem* MainMenu_Edit_Delete = nullptr;
    vcl::TMenuItem* MainMenu_Options = nullptr;
    vcl::TMenuItem* MainMenu_Options_TimeStamp = nullptr;
    vcl::TMenuItem* MainMenu_Options_LineWrap = nullptr;
    vcl::TMenuItem* MainMenu_Options_StayOnTop = nullptr;
    vcl::TMenuItem* MainMenu_Options_ToolBar = nullptr;

    // Bound by the journal; opened only while one line is written.
    vcl::TextFile JournalFile;
    // The last display line of the top block marked for deletion, as the pane shows it now;
    // -1 when none is marked or all of it is gone. The mark holds on to the block's text:
    // wrapping it anew, lines added after it and lines dropped from the top (MaxLines) leave
    // it the same text. Wide enough for every line the pane can hold.
    int SelectedLine() const;
    // Marks the top block up to and including display line Value; -1 forgets the mark.
    void SetSelectedLine(int Value);

    // What the console's writers show, each only once the console has decided that its
    // property changes (see each writer for when that is).
    // Flips the Time Stamp check mark, and gives the tool button the picture and hint of the
    // state the mark then shows.
    void ShowTimeStamp();
    // The hint and check mark of Stay On Top; the window's style is the console's to set, as
    // it applies only while the window is not embedded in a host's widget.
    void ShowStayOnTop(bool Value);
    // The output pane's wrapping and scroll bars, and the tool button's hint; not the check
    // mark of the Line Wrap item, which only the Line Wrap command sets.
    void ShowLineWrap(bool Value);
    void ShowToolBar(bool Value);
    // The window's caption, which also names the output pane for assistive technology; until
    // a console gives one, the pane is "Console output".
    void ShowCaption(const std::string& Value);
    // The menu bar goes away, its object living on: the caller becomes its owner.
    vcl::TMainMenu* DetachMainMenu();
    // Menu, which DetachMainMenu gave, is the window's menu bar again.
    void AttachMainMenu(vcl::TMainMenu* Menu);
    void ShowJournalAssigned(bool Value);
    void ShowLogging(bool Value);
    void ShowTextEncoding(vcl::TTextEncoding Value);
    void ShowAnsiColors(bool Value);
    void ShowLinks(bool Value);
    void ShowMaxLines(int Value);
    // Whether the input line asks before text with line breaks is pasted into it.
    void ShowConfirmPaste(bool Value);
    void ShowLineKindColor(TLineKind Kind, const QColor& Value);
    // The find bar and its menu items while the console's FindBar is on, else nullptr.
    TConsoleFindBar* FindBar() const { return FFindBar; }
    void ShowFindCommands(bool Value);
    // Selects the first match of Search after the selection, or with Backward the last one
    // before it, wrapping around the ends, and scrolls it into view; whether there was one.
    bool FindFromSelection(const vcl::TextSearch& Search, vcl::TFindDirection Direction);
    // Shows only the lines that Search matches (with Invert those it does not); null shows every
    // line. Forgets the block marked for deletion.
    void ShowFilter(std::shared_ptr<const vcl::TextSearch> Search, bool Invert);

    // Output lines.
    // S in Format, which is the console's LineFormat. With TUnsentInput::Keep the line gets its
    // time stamp and the input line is left as it is. The line has Kind; unsent input echoed
    // first is plain. Shown, when given, is set once S is in the pane: a failure after that is
    // the journal's, and S is not to be shown again.
    void AddLine(std::string_view S, TUnsentInput Unsent, TLineKind Kind, const TLineFormat& Format,
                 bool* Shown = nullptr);
    void EchoInput();
    // The time of day and a space when TimeStamp is on, else nothing.
    static std::string TimeStampPrefix(bool TimeStamp);
    // Appends S and a line end to the journal, or to the held lines while they are held;
    // AddLine and EchoInput call it only while logging is on.
    void JournalWrite(std::string_view S);
    // While Held is set, JournalWrite keeps its line there, with its line end, rather than
    // appending it; JournalWriteHeld appends such lines at once. nullptr ends the holding.
    void HoldJournalLines(LineChunk* Held);
    // Appends Lines, each with its line end, in one open, one write and one close; when that
    // fails, the journal is left as it was. A failure of either stops logging.
    void JournalWriteHeld(const LineChunk& Lines);
    void AdjustOutput();
    // Lines that other threads wrote, shown many at a time: each as AddLine(Line,
    // TUnsentInput::Keep) shows it, in Format, which QueuedLineFormat reads once for them all,
    // and AdjustOutput's scroll done once, by AdjustAfterQueuedLines after the last of them. A
    // line too wide for the pane gives it both scroll bars at once, as AdjustOutput would.
    TLineFormat QueuedLineFormat() const;
    void AddQueuedLine(std::string_view Line, const TLineFormat& Format, TLineKind Kind);
    void AdjustAfterQueuedLines();
    // Lines that came at once (a process's output), each of Kind: shown as AddQueuedLine shows
    // them, in one read of the format, with one scroll, their journal lines in one write. A
    // line that fails raises, once the lines before it are shown and journalled.
    void AddLines(const LineChunk& Lines, TLineKind Kind);

    // The input line.
    void Edit_InKeyPress(vcl::TObject* Sender, char& Key);
    // Asks whether to send the Lines lines of a paste.
    void Edit_InPasteLines(vcl::TObject* Sender, int Lines, bool& Send);
    void BitBtn_ReturnClick(vcl::TObject* Sender);
    // Offers the link to OnLinkClick, opens an address it left unhandled, then emits
    // linkActivated.
    void Memo_OutLinkClick(vcl::TObject* Sender, const std::string& Target, int Line, int Column);

    // The journal.
    ConsoleString AskJournalName();
    void MainMenu_FileClick(vcl::TObject* Sender);
    void MainMenu_File_AssignJournalClick(vcl::TObject* Sender);
    void MainMenu_File_StartLoggingClick(vcl::TObject* Sender);
    void MainMenu_File_StopLoggingClick(vcl::TObject* Sender);
    void SpeedButton_File_LoggingClick(vcl::TObject* Sender);

    // Commands on the output pane.
    void Enable_Edit_Functions();
    void MainMenu_EditClick(vcl::TObject* Sender);
    void MainMenu_Edit_CopyClick(vcl::TObject* Sender);
    void MainMenu_Edit_CutClick(vcl::TObject* Sender);
    void MainMenu_Edir_SelectAllClick(vcl::TObject* Sender);
    void MainMenu_Edit_SelectToLineClick(vcl::TObject* Sender);
    void MainMenu_Edit_DeleteClick(vcl::TObject* Sender);
    void Memo_OutMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                         int X, int Y);
    // The keys that select in the pane keep the commands' enabling up to date, as a click
    // does; they keep the mark.
    void Memo_OutKeyUp(vcl::TObject* Sender, int& Key, vcl::TShiftState Shift);
    // Opens the pane's context menu at X, Y of the pane: Copy, Select All, Select To Line and
    // Delete as the Edit menu enables them, Find... while the find bar is on, Save As, and the
    // Line Wrap and Time Stamp toggles. Its items are the menu bar's own, with their handlers,
    // enabling and check marks.
    void Memo_OutContextPopup(vcl::TObject* Sender, int X, int Y);
    QMenu* PaneMenu() const { return FPaneMenu.get(); }
    // The chevron and menu of the tool buttons that the tool bar's width hides.
    const ToolBarOverflow& Overflow() const { return *FToolBarOverflow; }
    // The zoom that the user asked for over the pane goes through the console's writer.
    void Memo_OutZoomRequest(vcl::TObject* Sender, int Percent);
    // F6 and Shift+F6 move the focus between the input line and the output pane; Escape in
    // the pane gives it back to the input line. The Tab key still reaches the input line only.
    void MoveFocusBetweenInputAndPane();
    void MainMenu_File_SaveAsClick(vcl::TObject* Sender);
    // Writes every display line of the output pane to the file Name, each followed by carriage
    // return and line feed; an existing file keeps its old content unless all of it is written.
    void SaveContents(const std::string& Name);

    // The window.
    void Panel_InResize(vcl::TObject* Sender);
    void FormResize(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void MainMenu_Options_TimeStampClick(vcl::TObject* Sender);
    void MainMenu_Options_ToolBarClick(vcl::TObject* Sender);
    void SpeedButton_MainMenuClick(vcl::TObject* Sender);
    void MainMenu_Options_StayOnTopClick(vcl::TObject* Sender);
    void MainMenu_Options_LineWrapClick(vcl::TObject* Sender);

private:
    TConsole& Console() const;
    void EchoInput(const TLineFormat& Format, bool* Shown = nullptr);
    // Adds Line, at most 255 bytes, to the output pane as a line of Kind and to the journal, as
    // whole characters; sets Shown, when given, between the two.
    void ShowLine(std::string_view Line, const TLineFormat& Format, TLineKind Kind = lkPlain,
                  bool* Shown = nullptr);
    // ShowLine of Line after the time stamp, when Format has one.
    void ShowStamped(std::string_view Line, const TLineFormat& Format, TLineKind Kind,
                     bool* Shown = nullptr);
    void JournalWriteText(std::string_view Line);
    void StopLoggingAfterJournalFault();
    // AdjustOutput's two steps: both scroll bars once the last display line is wider than the
    // pane, and the scroll that repaints it.
    void ShowBothScrollBarsForWideLastLine();
    void ScrollOutputByItsHeight();

    LineChunk* FHeldJournalLines = nullptr;
    // One of the window's components.
    TConsoleFindBar* FFindBar = nullptr;

    std::unique_ptr<QMenu> FPaneMenu;
    std::unique_ptr<ToolBarOverflow> FToolBarOverflow;
    void InstallFocusKeys();

    // Where the marked block ends, as a place of the output pane (see TMemo::PlaceOf).
    std::optional<std::uint64_t> FMarkEnd;
};

} // namespace console
