#include <console/ConsoleForm.h>

#include <console/Console.h>

#include "LineQueue.h"

#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>
#include <vcl/TimeOfDay.h>
#include <vcl/Utf8Text.h>

#include <string_view>

using namespace vcl;

namespace console {

namespace {
// How many of Line's bytes make whole characters: all of them, except under UTF-8 when a cut at
// 255 bytes split the last character, whose bytes are then left out.
std::size_t WholeCharactersLength(const ConsoleString& Line, TTextEncoding Encoding) {
    if (Encoding != teUtf8 || Line.size() < ConsoleString::MaxLength)
        return Line.size();
    return Utf8FinishedLength(Line.str());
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

void TConsoleForm::EchoInput(const TLineFormat& Format) {
    ShowLine(TimeStampPrefix(Format.TimeStamp) + Format.InputMark + ConsoleString(Edit_In->Text()),
             Format);
}

void TConsoleForm::AddLine(const ConsoleString& S, TUnsentInput Unsent) {
    const TLineFormat format = Console().LineFormat();
    ConsoleString prefix;
    if (Unsent == TUnsentInput::Flush && !Edit_In->Text().empty()) {
        // Input typed but not sent goes first; the line that follows it gets no time stamp.
        EchoInput(format);
        Edit_In->SetText("");
    } else {
        prefix = TimeStampPrefix(format.TimeStamp);
    }
    // Without a prefix the line is S itself: copying it would cost a good part of adding it.
    if (prefix.empty())
        ShowLine(S, format);
    else
        ShowLine(prefix + S, format);
    AdjustOutput();
}

void TConsoleForm::ShowLine(const ConsoleString& Line, const TLineFormat& Format) {
    const std::size_t whole = WholeCharactersLength(Line, Format.Encoding);
    if (whole < Line.size())
        return ShowLine(ConsoleString(std::string_view(Line.str()).substr(0, whole)), Format);
    Memo_Out->Lines()->Add(Line.str());
    if (Format.Logging)
        JournalWrite(Line);
}

void TConsoleForm::JournalWrite(const ConsoleString& S) {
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
        // The window's encoding, which the console's TextEncoding writer keeps in step.
        if (Canvas().TextWidth(lines.Strings(lines.Count() - 1), TextEncoding()) >
            Memo_Out->Width())
            Memo_Out->SetScrollBars(ssBoth);
    }
    Memo_Out->ScrollBy(0, -Memo_Out->Height());
}

} // namespace console
