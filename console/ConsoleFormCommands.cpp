#include <console/ConsoleForm.h>

#include <console/Console.h>

#include <vcl/Buttons.h>
#include <vcl/Dialogs.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/TextFiles.h>

#include <string_view>

using namespace vcl;

namespace console {

int TConsoleForm::SelectedLine() const {
    const int end = FMarkEnd ? Memo_Out->PositionOf(*FMarkEnd) : -1;
    // The block's last character is its last display line's line break, or where it wraps.
    return end > 0 ? Memo_Out->LineAt(end - 1) : -1;
}

void TConsoleForm::SetSelectedLine(int Value) {
    if (Value < 0)
        FMarkEnd.reset();
    else
        FMarkEnd = Memo_Out->PlaceOf(Memo_Out->LineEnd(Value));
}

void TConsoleForm::Enable_Edit_Functions() {
    bool hasSelection = Memo_Out->SelLength() > 0;
    MainMenu_Edit_Copy->SetEnabled(hasSelection);
    // A filter hides lines that the trimming commands would delete unseen.
    const bool trimming = !Memo_Out->Filtered();
    MainMenu_Edit_SelectToLine->SetEnabled(trimming && hasSelection && SelectedLine() < 0);
    MainMenu_Edit_Delete->SetEnabled(trimming && SelectedLine() >= 0);
    SpeedButton_EditCopy->SetEnabled(hasSelection);
    SpeedButton_Edit_SelectToLine->SetEnabled(MainMenu_Edit_SelectToLine->Enabled());
    SpeedButton_EditDelete->SetEnabled(MainMenu_Edit_Delete->Enabled());
}

void TConsoleForm::MainMenu_EditClick(TObject*) {
    Enable_Edit_Functions();
}

void TConsoleForm::MainMenu_Edit_CopyClick(TObject*) {
    Memo_Out->CopyToClipboard();
    Enable_Edit_Functions();
}

void TConsoleForm::MainMenu_Edit_CutClick(TObject*) {
    Memo_Out->SetReadOnly(false);
    Memo_Out->CutToClipboard();
    Memo_Out->SetReadOnly(true);
    Enable_Edit_Functions();
}

void TConsoleForm::Memo_OutMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    SetSelectedLine(-1);
    Enable_Edit_Functions();
}

void TConsoleForm::Memo_OutKeyUp(TObject*, int&, TShiftState) {
    Enable_Edit_Functions();
}

void TConsoleForm::MainMenu_Edir_SelectAllClick(TObject*) {
    Memo_Out->SelectAll();
    SetSelectedLine(Memo_Out->Lines()->Count() - 1);
    Enable_Edit_Functions();
}

void TConsoleForm::MainMenu_Edit_SelectToLineClick(TObject*) {
    const int length = Memo_Out->GetTextLen();
    if (length == 0 || Memo_Out->Filtered())
        return;
    // A copy as a zero-terminated buffer of length characters: the zero takes the place of the
    // last character. Positions at or past the end of the copy count as no line break.
    std::string copy(static_cast<std::size_t>(length), '\0');
    const int copied = Memo_Out->GetTextBuf(copy.data(), length);
    auto isLineBreak = [&](int position) {
        return position < copied && (copy[position] == '\n' || copy[position] == '\r');
    };
    const int selectionEnd = Memo_Out->SelStart() + Memo_Out->SelLength();
    const TStrings& lines = *Memo_Out->Lines();
    const int count = lines.Count();
    int position = 0;
    for (int i = 0; i < count; ++i) {
        position += static_cast<int>(lines.Strings(i).size());
        if (isLineBreak(position))
            position += 2;
        else if (i != count - 1)
            continue; // the next display line continues this one
        if (position >= selectionEnd) {
            Memo_Out->SetSelStart(0);
            Memo_Out->SetSelLength(position);
            SetSelectedLine(i);
            break;
        }
    }
    Enable_Edit_Functions();
}

void TConsoleForm::MainMenu_Edit_DeleteClick(TObject*) {
    if (Memo_Out->Filtered())
        return;
    Memo_Out->SetReadOnly(false);
    // Removing lines SelectedLine down to 0 is removing the top block in one step.
    if (const int marked = SelectedLine(); marked >= 0)
        Memo_Out->DeleteFirstLines(marked + 1);
    SetSelectedLine(-1);
    Memo_Out->SetReadOnly(true);
    Enable_Edit_Functions();
}

void TConsoleForm::SaveContents(const std::string& Name) {
    // A name is used whole or not at all: cutting it would write another file.
    CheckNameLength(Name, ConsoleString::MaxLength);
    // A failure part-way leaves the file's old content, and the file keeps its owner, group,
    // mode, access lists and links (see RewriteReplacing).
    TextFile file;
    AssignFile(file, Name);
    RewriteReplacing(file);
    WriteFilled(file, Memo_Out->SavedText());
    CloseFile(file);
}

void TConsoleForm::MainMenu_File_SaveAsClick(TObject*) {
    const TWeakComponent<TConsoleForm> self(this);
    // The window's own hide: Active is left as it was.
    Hide();
    const bool chosen = OpenDialog1->Execute();
    // The dialog ran events, which may have destroyed this window.
    if (!self)
        return;
    // A failed save must not leave the user without the window (docked, an empty panel): it
    // comes back before the error reaches the message box.
    try {
        if (chosen)
            SaveContents(OpenDialog1->FileName());
    } catch (...) {
        Show();
        throw;
    }
    Show();
}

} // namespace console
