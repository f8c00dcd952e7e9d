#include <console/ConsoleForm.h>

#include <console/Console.h>

#include "LineChunk.h"
#include "LineCut.h"

#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>
#include <vcl/TimeOfDay.h>

#include <exception>
#include <string_view>

using namespace vcl;

namespace console {

std::string TConsoleForm::TimeStampPrefix(bool TimeStamp) {
    if (!TimeStamp)
        return {};
    return std::string(CurrentTimeOfDay()) + " ";
}

void TConsoleForm::EchoInput() {
    EchoInput(Console().LineFormat());
}

void TConsoleForm::EchoInput(const TLineFormat& Format, bool* Shown) {
    const std::string line =
        TimeStampPrefix(Format.TimeStamp) + Format.InputMark.str() + Edit_In->Text();
    ShowLine(line, Format, lkPlain, Shown);
}

void TConsoleForm::AddLine(std::string_view S, TUnsentInput Unsent, TLineKind Kind,
                           const TLineFormat& Format, bool* Shown) {
    if (Unsent == TUnsentInput::Flush && !Edit_In->TextEmpty()) {
        // Input typed but not sent goes first; the line that follows it gets no time stamp.
        // Once its echo is in the pane, it is not echoed again, whatever fails after.
        bool echoed = false;
        try {
            EchoInput(Format, &echoed);
        } catch (...) {
            if (echoed)
                Edit_In->SetText("");
            throw;
        }
        Edit_In->SetText("");
        ShowLine(S, Format, Kind, Shown);
    } else {
        ShowStamped(S, Format, Kind, Shown);
    }
    AdjustOutput();
}

void TConsoleForm::ShowStamped(std::string_view Line, const TLineFormat& Format, TLineKind Kind,
                               bool* Shown) {
    // Without a time stamp the line is shown as it is: copying it would cost a good part of
    // adding it. With one, only the part that the cut can keep is copied.
    if (Format.TimeStamp)
        ShowLine(TimeStampPrefix(true).append(CutLine(Line, Format.MaxLineLength, teLatin1)),
                 Format, Kind, Shown);
    else
        ShowLine(Line, Format, Kind, Shown);
}

TLineFormat TConsoleForm::QueuedLineFormat() const {
    return Console().LineFormat();
}

void TConsoleForm::AddQueuedLine(std::string_view Line, const TLineFormat& Format, TLineKind Kind) {
    ShowStamped(Line, Format, Kind);
    ShowBothScrollBarsForWideLastLine();
}

void TConsoleForm::AdjustAfterQueuedLines() {
    ScrollOutputByItsHeight();
}

void TConsoleForm::AddLines(const LineChunk& Lines, TLineKind Kind) {
    const TLineFormat format = QueuedLineFormat();
    LineChunk held;
    HoldJournalLines(&held);
    std::exception_ptr failure;
    std::size_t shown = 0;
    try {
        for (; shown < Lines.Count(); ++shown)
            AddQueuedLine(Lines.Line(shown), format, Kind);
    } catch (...) {
        failure = std::current_exception();
    }
    HoldJournalLines(nullptr);
    if (shown > 0)
        AdjustAfterQueuedLines();
    if (held.Count() > 0)
        JournalWriteHeld(held);
    if (failure)
        std::rethrow_exception(failure);
}

void TConsoleForm::ShowLine(std::string_view Line, const TLineFormat& Format, TLineKind Kind,
                            bool* Shown) {
    Line = CutLine(Line, Format.MaxLineLength, Format.Encoding);
    Memo_Out->AppendLine(Line, Kind);
    if (Shown)
        *Shown = true;
    if (Format.Logging)
        JournalWriteText(Line);
}

void TConsoleForm::JournalWrite(std::string_view S) {
    JournalWriteText(S);
}

void TConsoleForm::JournalWriteText(std::string_view Line) {
    if (FHeldJournalLines)
        return FHeldJournalLines->Add(Line, "\r\n");
    try {
        Append(JournalFile);
        WriteLn(JournalFile, Line);
        CloseFile(JournalFile);
    } catch (...) {
        StopLoggingAfterJournalFault();
        throw;
    }
}

void TConsoleForm::StopLoggingAfterJournalFault() {
    // A journal that failed once (a full disk, a removed file) fails for every line after:
    // logging stops, so that the fault is heard of once and not at every line.
    Console().SetLogging(false);
}

void TConsoleForm::HoldJournalLines(LineChunk* Held) {
    FHeldJournalLines = Held;
}

void TConsoleForm::JournalWriteHeld(const LineChunk& Lines) {
    try {
        Append(JournalFile);
        WriteLines(JournalFile, Lines.Bytes());
        CloseFile(JournalFile);
    } catch (...) {
        StopLoggingAfterJournalFault();
        throw;
    }
}

void TConsoleForm::AdjustOutput() {
    ShowBothScrollBarsForWideLastLine();
    ScrollOutputByItsHeight();
}

void TConsoleForm::ShowBothScrollBarsForWideLastLine() {
    // The window's encoding, which the console's TextEncoding writer keeps in step.
    if (Memo_Out->ScrollBars() != ssBoth &&
        Canvas().TextWidth(Memo_Out->LastDisplayLine(), TextEncoding()) > Memo_Out->Width())
        Memo_Out->SetScrollBars(ssBoth);
}

void TConsoleForm::ScrollOutputByItsHeight() {
    Memo_Out->ScrollBy(0, -Memo_Out->Height());
}

} // namespace console
