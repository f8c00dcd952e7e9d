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
    // A failure in AddLine leaves the pending text, to be shown again by the next WriteLn.
    if (FPendingText.size() > 0) {
        FPendingText += S;
        FConsoleForm->AddLine(FPendingText, unsent, Kind, ShownLineFormat());
        FPendingText = ConsoleString();
        return;
    }
    try {
        FConsoleForm->AddLine(S, unsent, Kind, ShownLineFormat());
    } catch (...) {
        FPendingText = S;
        throw;
    }
}

void TConsole::Flush() {
    CheckConsoleThread();
    FWorkerOutput->Flush();
}

} // namespace console
