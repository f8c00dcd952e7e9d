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
    if (!FActive)
        return;
    if (!InGuiThread())
        return FWorkerOutput->WriteLn(S);
    Write(S);
    // A failure in AddLine leaves the pending text, to be shown again by the next WriteLn.
    FConsoleForm->AddLine(FPendingText, FKeepInput ? TUnsentInput::Keep : TUnsentInput::Flush);
    FPendingText = ConsoleString();
}

void TConsole::Flush() {
    CheckConsoleThread();
    FWorkerOutput->Flush();
}

} // namespace console
