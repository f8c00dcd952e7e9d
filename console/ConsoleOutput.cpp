#include <console/Console.h>

#include "LineQueue.h"
#include "WorkerOutput.h"

#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>
#include <vcl/Threads.h>
#include <vcl/TimeOfDay.h>

using namespace vcl;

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
    FConsoleForm->AddLine(FPendingText);
    FPendingText = ConsoleString();
}

void TConsole::Flush() {
    CheckGuiThread("TConsole::Flush");
    FWorkerOutput->Flush();
}

ConsoleString TConsoleForm::TimeStampPrefix() {
    if (!Console().TimeStamp())
        return {};
    return ConsoleString(CurrentTimeOfDay()) + " ";
}

void TConsoleForm::EchoInput() {
    ConsoleString line = TimeStampPrefix() + Console().InputMark() + ConsoleString(Edit_In->Text());
    ConsoleString shortened;
    const ConsoleString& whole = Console().WholeCharacters(line, shortened);
    Memo_Out->Lines()->Add(whole.str());
    JournalWrite(whole);
}

void TConsoleForm::AddLine(const ConsoleString& S, TUnsentInput Unsent) {
    ConsoleString prefix;
    if (Unsent == TUnsentInput::Flush && !Edit_In->Text().empty()) {
        // Input typed but not sent goes first; the line that follows it gets no time stamp.
        EchoInput();
        Edit_In->SetText("");
    } else {
        prefix = TimeStampPrefix();
    }
    // Without a prefix the line is S itself: copying it would cost a good part of adding it.
    const ConsoleString stamped = prefix.empty() ? ConsoleString() : prefix + S;
    ConsoleString shortened;
    const ConsoleString& line = Console().WholeCharacters(prefix.empty() ? S : stamped, shortened);
    Memo_Out->Lines()->Add(line.str());
    JournalWrite(line);
    AdjustOutput();
}

void TConsoleForm::JournalWrite(const ConsoleString& S) {
    if (!Console().Logging())
        return;
    if (FHeldJournalLines)
        return FHeldJournalLines->Add(S.str(), "\r\n");
    Append(JournalFile);
    WriteLn(JournalFile, S.str());
    CloseFile(JournalFile);
}

void TConsoleForm::HoldJournalLines(LineChunk* Held) {
    FHeldJournalLines = Held;
}

void TConsoleForm::JournalWriteHeld(const LineChunk& Lines) {
    Append(JournalFile);
    WriteLines(JournalFile, Lines.Bytes());
    CloseFile(JournalFile);
}

void TConsoleForm::AdjustOutput() {
    if (Memo_Out->ScrollBars() != ssBoth) {
        TStrings& lines = *Memo_Out->Lines();
        if (Canvas().TextWidth(lines.Strings(lines.Count() - 1), Console().TextEncoding()) >
            Memo_Out->Width())
            Memo_Out->SetScrollBars(ssBoth);
    }
    Memo_Out->ScrollBy(0, -Memo_Out->Height());
}
