#include <console/ConsoleForm.h>

#include <console/Console.h>

#include <vcl/Dialogs.h>
#include <vcl/Menus.h>
#include <vcl/TextFiles.h>

#include <string>

using namespace vcl;

namespace console {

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
    // A name is taken whole or refused, as the console's journal writers do.
    CheckNameLength(chosen, ConsoleString::MaxLength);
    return ConsoleString(chosen);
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

} // namespace console
