#include <console/Console.h>

#include <vcl/Buttons.h>
#include <vcl/Dialogs.h>
#include <vcl/Menus.h>
#include <vcl/MessageBoxes.h>
#include <vcl/TextFiles.h>
#include <vcl/Threads.h>

#include <string_view>

using namespace vcl;

namespace {
// Whether binding Name must create it. Only a name that holds nothing is created: a device or a
// pipe that exists is appended to as it is (opening a pipe to create it would wait for a
// reader), and a folder is left to Rewrite to refuse.
bool JournalNeedsCreating(const std::string& Name) {
    return !NameExists(Name) || DirectoryExists(Name);
}

// Name as a ConsoleString, whole: a longer name is refused, since cutting it would name
// another file.
ConsoleString WholeFileName(std::string_view Name) {
    CheckNameLength(Name, ConsoleString::MaxLength);
    return ConsoleString(Name);
}
} // namespace

void TConsole::SetJournal(std::string_view Value) {
    CheckGuiThread("TConsole::SetJournal");
    const ConsoleString name = WholeFileName(Value);
    ConsoleString previous = FJournal;
    FJournal = name;
    // An empty name stored in a form definition asks nothing while the form loads.
    if (!FConsoleForm || (FJournal.empty() && ComponentState().Contains(csLoading)))
        return;
    try {
        AssignJournal(FJournal);
    } catch (...) {
        // The journal stays bound to the previous name, so the property tells that name.
        FJournal = previous;
        throw;
    }
}

void TConsole::AssignJournal(std::string_view FileName) {
    CheckGuiThread("TConsole::AssignJournal");
    ConsoleString name = WholeFileName(FileName);
    if (!FConsoleForm)
        return;
    if (name.empty()) {
        const TWeakComponent<TConsole> self(this);
        name = FConsoleForm->AskJournalName();
        // The dialog ran events, which may have destroyed this console or its window.
        if (!self || !FConsoleForm)
            return;
    }
    if (!name.empty()) {
        // Bound and created aside first, so that a failure leaves the earlier binding in force.
        TextFile journal;
        AssignFile(journal, name.str());
        if (JournalNeedsCreating(name.str())) {
            Rewrite(journal);
            CloseFile(journal);
        }
        FConsoleForm->JournalFile = std::move(journal);
        FJournal = name;
    }
    SetJournalAssigned(!FJournal.empty());
}

void TConsole::SetJournalAssigned(bool Value) {
    CheckGuiThread("TConsole::SetJournalAssigned");
    if (!Value) {
        if (FLogging)
            SetLogging(false);
        FJournal = ConsoleString();
    }
    if (Value != FJournalAssigned && FConsoleForm) {
        FConsoleForm->MainMenu_File_StartLogging->SetEnabled(Value);
        FConsoleForm->MainMenu_File_StopLogging->SetEnabled(false);
        FConsoleForm->SpeedButton_File_Logging->CopyGlyphAndHint(
            *FConsoleForm->SpeedButton_StartLogging);
        FConsoleForm->SpeedButton_File_Logging->SetEnabled(Value);
    }
    FJournalAssigned = Value;
}

void TConsole::SetLogging(bool Value) {
    CheckGuiThread("TConsole::SetLogging");
    if (Value == FLogging)
        return;
    if (Value) {
        const TWeakComponent<TConsole> self(this);
        StartLogging();
        if (!self || !FJournalAssigned)
            return;
    } else {
        StopLogging();
    }
    FLogging = Value;
}

void TConsole::StartLogging() {
    CheckGuiThread("TConsole::StartLogging");
    if (!FJournalAssigned) {
        const TWeakComponent<TConsole> self(this);
        AssignJournal(ConsoleString());
        if (!self)
            return;
    }
    if (FJournalAssigned) {
        if (FConsoleForm && !FLogging) {
            FConsoleForm->SpeedButton_File_Logging->CopyGlyphAndHint(
                *FConsoleForm->SpeedButton_StopLogging);
        }
        FLogging = true;
    } else {
        ShowMessageBox("Journal not assigned, logging isn't activated", ExeFileName());
    }
}

void TConsole::StopLogging() {
    CheckGuiThread("TConsole::StopLogging");
    if (FConsoleForm && FLogging) {
        FConsoleForm->SpeedButton_File_Logging->CopyGlyphAndHint(
            *FConsoleForm->SpeedButton_StartLogging);
    }
    FLogging = false;
}

ConsoleString TConsoleForm::AskJournalName() {
    const TWeakComponent<TConsoleForm> self(this);
    Hide();
    OpenDialog2->SetTitle((ConsoleString("Assign Journal for ") + Caption()).str());
    // False also when the dialog went with this window.
    const std::string chosen = OpenDialog2->Execute() ? OpenDialog2->FileName() : std::string();
    // The dialog ran events, which may have destroyed this window.
    if (!self)
        return {};
    // The window's own show: Active is left as it was.
    Show();
    return WholeFileName(chosen);
}

void TConsoleForm::MainMenu_FileClick(TObject*) {
    TConsole& console = Console();
    MainMenu_File_StartLogging->SetEnabled(console.JournalAssigned() && !console.Logging());
    MainMenu_File_StopLogging->SetEnabled(console.JournalAssigned() && console.Logging());
}

void TConsoleForm::MainMenu_File_AssignJournalClick(TObject*) {
    ConsoleString name = AskJournalName();
    if (!name.empty())
        Console().AssignJournal(name);
}

void TConsoleForm::MainMenu_File_StartLoggingClick(TObject*) {
    Console().SetLogging(true);
}

void TConsoleForm::MainMenu_File_StopLoggingClick(TObject*) {
    Console().SetLogging(false);
}

void TConsoleForm::SpeedButton_File_LoggingClick(TObject* Sender) {
    if (Console().Logging())
        MainMenu_File_StopLoggingClick(Sender);
    else
        MainMenu_File_StartLoggingClick(Sender);
}
