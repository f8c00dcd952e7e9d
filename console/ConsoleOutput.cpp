#include <console/Console.h>

#include "ConsoleThread.h"
#include "WorkerOutput.h"

#include <vcl/Threads.h>

using namespace vcl;

namespace console {

void TConsole::Write(const ConsoleString& S) {
    if (!FActive)
        return;
    if (InGuiThread())
        FPendingText += S;
    else
        FWorkerOutput->Write(S);
}

void TConsole::WriteLn(const ConsoleString& S) {
    WriteLn(S, lkPlain);
}

void TConsole::WriteLn(const ConsoleString& S, TLineKind Kind) {
    if (!FActive)
        return;
    if (!InGuiThread())
        return FWorkerOutput->WriteLn(S, Kind);
    Write(S);
    // A failure before the line is in the pane leaves the pending text, to be shown by the next
    // WriteLn; once it is there (the journal failed), it is never shown again.
    bool shown = false;
    try {
        FConsoleForm->AddLine(FPendingText, FKeepInput ? TUnsentInput::Keep : TUnsentInput::Flush,
                              Kind, &shown);
    } catch (...) {
        if (shown)
            FPendingText = ConsoleString();
        throw;
    }
    FPendingText = ConsoleString();
}

void TConsole::Flush() {
    CheckConsoleThread();
    FWorkerOutput->Flush();
}

} // namespace console
