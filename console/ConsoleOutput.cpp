/*
 * Takes output from any thread and splits it by caller. On the GUI thread, text gathers in
 * FPendingText until a WriteLn ends the line and hands it to the form; on other threads everything
 * goes to FWorkerOutput. Both ways apply the same length limit and encoding, and both drop output
 * while FActive is false.
 */
#include <console/Console.h>

#include "ConsoleThread.h"
#include "LineCut.h"
#include "WorkerOutput.h"

#include <vcl/Threads.h>

using namespace vcl;

namespace console {

void TConsole::Write(const ConsoleString& S) {
    WriteText(S.str());
}

void TConsole::WriteLn(const ConsoleString& S) {
    WriteLine(S.str(), lkPlain);
}

void TConsole::WriteLn(const ConsoleString& S, TLineKind Kind) {
    WriteLine(S.str(), Kind);
}

void TConsole::WriteText(std::string_view S) {
    if (!FActive)
        return;
    if (InGuiThread())
        AppendPending(S);
    else
        FWorkerOutput->Write(S, static_cast<std::size_t>(FMaxLineLength.load()), FTextEncoding);
}

// The limit holds for the joined text, not for each piece: with a limit of 10, 8 pending bytes and
// 5 more leave 10. A limit of 0 cuts nothing.
void TConsole::AppendPending(std::string_view S) {
    AppendCut(FPendingText, S, static_cast<std::size_t>(FMaxLineLength.load()), FTextEncoding);
}

void TConsole::WriteLine(std::string_view S, TLineKind Kind) {
    if (!FActive)
        return;
    if (!InGuiThread())
        return FWorkerOutput->WriteLn(S, Kind, static_cast<std::size_t>(FMaxLineLength.load()),
                                      FTextEncoding);
    const TUnsentInput unsent = FKeepInput ? TUnsentInput::Keep : TUnsentInput::Flush;
    // A failure before the line is in the pane leaves it pending, to be shown by the next
    // WriteLn; once it is there (the journal failed), it is never shown again.
    bool shown = false;
    if (!FPendingText.empty()) {
        AppendPending(S);
        try {
            FConsoleForm->AddLine(FPendingText, unsent, Kind, ShownLineFormat(), &shown);
        } catch (...) {
            if (shown)
                FPendingText.clear();
            throw;
        }
        FPendingText.clear();
        return;
    }
    // With nothing pending, S goes to the form without a copy. If it fails unshown it becomes the
    // pending text, so a failed "ab" followed by "cd" appears as one line "abcd".
    try {
        FConsoleForm->AddLine(S, unsent, Kind, ShownLineFormat(), &shown);
    } catch (...) {
        if (!shown)
            AppendPending(S);
        throw;
    }
}

void TConsole::Flush() {
    CheckConsoleThread();
    FWorkerOutput->Flush();
}

} // namespace console
