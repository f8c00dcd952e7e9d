#include <console/Console.h>

#include "ConsoleThread.h"

#include <vcl/MessageBoxes.h>
#include <vcl/TextFiles.h>

#include <string_view>

using namespace vcl;

namespace console {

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
    CheckConsoleThread();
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
    CheckConsoleThread();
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
    CheckConsoleThread();
    if (!Value) {
        if (FLogging)
            SetLogging(false);
        FJournal = ConsoleString();
    }
    if (Value != FJournalAssigned && FConsoleForm)
        FConsoleForm->ShowJournalAssigned(Value);
    FJournalAssigned = Value;
}

void TConsole::SetLogging(bool Value) {
    CheckConsoleThread();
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
    CheckConsoleThread();
    if (!FJournalAssigned) {
        const TWeakComponent<TConsole> self(this);
        AssignJournal(ConsoleString());
        if (!self)
            return;
    }
    if (FJournalAssigned) {
        if (FConsoleForm && !FLogging)
            FConsoleForm->ShowLogging(true);
        FLogging = true;
    } else {
        ShowMessageBox("Journal not assigned, logging isn't activated", ExeFileName());
    }
}

void TConsole::StopLogging() {
    CheckConsoleThread();
    if (FConsoleForm && FLogging)
        FConsoleForm->ShowLogging(false);
    FLogging = false;
}

} // namespace console
