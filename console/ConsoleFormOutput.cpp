#include <console/ConsoleForm.h>

#include <console/Console.h>

#include "LineChunk.h"

#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>
#include <vcl/TimeOfDay.h>
#include <vcl/Utf8Text.h>

#include <exception>
#include <string_view>

using namespace vcl;

namespace console {

namespace {
// How many of Line's bytes make whole characters: all of them, except under UTF-8 when a cut at
// 255 bytes split the last character, whose bytes are then left out.
std::size_t WholeCharactersLength(std::string_view Line, TTextEncoding Encoding) {
    if (Encoding != teUtf8 || Line.size() < ConsoleString::MaxLength)
        return Line.size();
    return Utf8FinishedLength(Line);
}
} // namespace

ConsoleString TConsoleForm::TimeStampPrefix(bool TimeStamp) {
    if (!TimeStamp)
        return {};
    return ConsoleString(CurrentTimeOfDay()) + " ";
}

void TConsoleForm::EchoInput() {
    EchoInput(Console().LineFormat());
}

void TConsoleForm::EchoInput(const TLineFormat& Format, bool* Shown) {
    const ConsoleString line =
        TimeStampPrefix(Format.TimeStamp) + Format.InputMark + ConsoleString(Edit_In->Text());
    ShowLine(line.str(), Format, lkPlain, Shown);
}

void TConsoleForm::AddLine(const ConsoleString& S, TUnsentInput Unsent, TLineKind Kind,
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
        ShowLine(S.str(), Format, Kind, Shown);
    } else {
        ShowStamped(S.str(), Format, Kind, Shown);
    }
    AdjustOutput();
}

void TConsoleForm::ShowStamped(std::string_view Line, const TLineFormat& Format, TLineKind Kind,
                               bool* Shown) {
    // Without a time stamp the line is shown as it is: copying it would cost a good part of
    // adding it.
    if (Format.TimeStamp)
        ShowLine((TimeStampPrefix(true) + ConsoleString(Line)).str(), Format, Kind, Shown);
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
    Line = Line.substr(0, WholeCharactersLength(Line, Format.Encoding));
    Memo_Out->AppendLine(Line, Kind);
    if (Shown)
        *Shown = true;
    if (Format.Logging)
        JournalWriteText(Line);
}

void TConsoleForm::JournalWrite(const ConsoleString& S) {
    JournalWriteText(S.str());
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
