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
    const TUnsentInput unsent = FKeepInput ? TUnsentInput::Keep : TUnsentInput::Flush;
    // A failure before the line is in the pane leaves it pending, to be shown by the next
    // WriteLn; once it is there (the journal failed), it is never shown again.
    bool shown = false;
    if (FPendingText.size() > 0) {
        FPendingText += S;
        try {
            FConsoleForm->AddLine(FPendingText, unsent, Kind, ShownLineFormat(), &shown);
        } catch (...) {
            if (shown)
                FPendingText = ConsoleString();
            throw;
        }
        FPendingText = ConsoleString();
        return;
    }
    try {
        FConsoleForm->AddLine(S, unsent, Kind, ShownLineFormat(), &shown);
    } catch (...) {
        if (!shown)
            FPendingText = S;
        throw;
    }
}

void TConsole::Flush() {
    CheckConsoleThread();
    FWorkerOutput->Flush();
}

} // namespace console
