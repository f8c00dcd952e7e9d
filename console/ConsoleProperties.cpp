#include <console/Console.h>

#include <vcl/Threads.h>

#include <utility>

using namespace vcl;

namespace {
// Field, once the caller is known to be on the GUI thread; Member names the caller.
template <class T> const T& OnGuiThread(const char* Member, const T& Field) {
    CheckGuiThread(Member);
    return Field;
}
} // namespace

TTextEncoding TConsole::TextEncoding() const {
    return OnGuiThread("TConsole::TextEncoding", FTextEncoding);
}

bool TConsole::AnsiColors() const {
    return OnGuiThread("TConsole::AnsiColors", FAnsiColors);
}

bool TConsole::Active() const {
    return OnGuiThread("TConsole::Active", FActive);
}

TKeyPressEvent TConsole::OnKeyPress() const {
    return OnGuiThread("TConsole::OnKeyPress", FOnKeyPress);
}

void TConsole::SetOnKeyPress(TKeyPressEvent Value) {
    CheckGuiThread("TConsole::SetOnKeyPress");
    FOnKeyPress = std::move(Value);
}

TInputLineEvent TConsole::OnInputLine() const {
    return OnGuiThread("TConsole::OnInputLine", FOnInputLine);
}

void TConsole::SetOnInputLine(TInputLineEvent Value) {
    CheckGuiThread("TConsole::SetOnInputLine");
    FOnInputLine = std::move(Value);
}

TNotifyEvent TConsole::OnResize() const {
    return OnGuiThread("TConsole::OnResize", FOnResize);
}

void TConsole::SetOnResize(TNotifyEvent Value) {
    CheckGuiThread("TConsole::SetOnResize");
    FOnResize = std::move(Value);
}

ConsoleString TConsole::InputMark() const {
    return OnGuiThread("TConsole::InputMark", FInputMark);
}

void TConsole::SetInputMark(const ConsoleString& Value) {
    CheckGuiThread("TConsole::SetInputMark");
    FInputMark = Value;
}

bool TConsole::TimeStamp() const {
    return OnGuiThread("TConsole::TimeStamp", FTimeStamp);
}

ConsoleString TConsole::Journal() const {
    return OnGuiThread("TConsole::Journal", FJournal);
}

bool TConsole::Logging() const {
    return OnGuiThread("TConsole::Logging", FLogging);
}

std::int16_t TConsole::Height() const {
    return OnGuiThread("TConsole::Height", FHeight);
}

std::int16_t TConsole::Width() const {
    return OnGuiThread("TConsole::Width", FWidth);
}

std::int16_t TConsole::TopEdge() const {
    return OnGuiThread("TConsole::TopEdge", FTopEdge);
}

std::int16_t TConsole::LeftEdge() const {
    return OnGuiThread("TConsole::LeftEdge", FLeftEdge);
}

TConsolePosition TConsole::Position() const {
    return OnGuiThread("TConsole::Position", FPosition);
}

bool TConsole::MainMenu() const {
    return OnGuiThread("TConsole::MainMenu", FMainMenu);
}

bool TConsole::ToolBar() const {
    return OnGuiThread("TConsole::ToolBar", FToolBar);
}

bool TConsole::StayOnTop() const {
    return OnGuiThread("TConsole::StayOnTop", FStayOnTop);
}

bool TConsole::LineWrap() const {
    return OnGuiThread("TConsole::LineWrap", FLineWrap);
}

int TConsole::MaxLines() const {
    return OnGuiThread("TConsole::MaxLines", FMaxLines);
}

TMainMenu* TConsole::SavedMainMenu() const {
    return OnGuiThread("TConsole::SavedMainMenu", FSavedMainMenu);
}

bool TConsole::JournalAssigned() const {
    return OnGuiThread("TConsole::JournalAssigned", FJournalAssigned);
}

bool TConsole::CaptionSet() const {
    return OnGuiThread("TConsole::CaptionSet", FCaptionSet);
}

TConsoleForm* TConsole::ConsoleForm() const {
    return OnGuiThread("TConsole::ConsoleForm", FConsoleForm);
}

ConsoleString TConsole::PendingText() const {
    return OnGuiThread("TConsole::PendingText", FPendingText);
}
