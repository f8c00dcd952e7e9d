#include <console/Console.h>

#include <vcl/Threads.h>

#include <utility>

using namespace vcl;

// The properties' plain reads, and the events' writes: each checks for the GUI thread.

TTextEncoding TConsole::TextEncoding() const {
    CheckGuiThread("TConsole::TextEncoding");
    return FTextEncoding;
}

bool TConsole::Active() const {
    CheckGuiThread("TConsole::Active");
    return FActive;
}

TKeyPressEvent TConsole::OnKeyPress() const {
    CheckGuiThread("TConsole::OnKeyPress");
    return FOnKeyPress;
}

void TConsole::SetOnKeyPress(TKeyPressEvent Value) {
    CheckGuiThread("TConsole::SetOnKeyPress");
    FOnKeyPress = std::move(Value);
}

TInputLineEvent TConsole::OnInputLine() const {
    CheckGuiThread("TConsole::OnInputLine");
    return FOnInputLine;
}

void TConsole::SetOnInputLine(TInputLineEvent Value) {
    CheckGuiThread("TConsole::SetOnInputLine");
    FOnInputLine = std::move(Value);
}

TNotifyEvent TConsole::OnResize() const {
    CheckGuiThread("TConsole::OnResize");
    return FOnResize;
}

void TConsole::SetOnResize(TNotifyEvent Value) {
    CheckGuiThread("TConsole::SetOnResize");
    FOnResize = std::move(Value);
}

ConsoleString TConsole::InputMark() const {
    CheckGuiThread("TConsole::InputMark");
    return FInputMark;
}

void TConsole::SetInputMark(const ConsoleString& Value) {
    CheckGuiThread("TConsole::SetInputMark");
    FInputMark = Value;
}

bool TConsole::TimeStamp() const {
    CheckGuiThread("TConsole::TimeStamp");
    return FTimeStamp;
}

ConsoleString TConsole::Journal() const {
    CheckGuiThread("TConsole::Journal");
    return FJournal;
}

bool TConsole::Logging() const {
    CheckGuiThread("TConsole::Logging");
    return FLogging;
}

std::int16_t TConsole::Height() const {
    CheckGuiThread("TConsole::Height");
    return FHeight;
}

std::int16_t TConsole::Width() const {
    CheckGuiThread("TConsole::Width");
    return FWidth;
}

std::int16_t TConsole::TopEdge() const {
    CheckGuiThread("TConsole::TopEdge");
    return FTopEdge;
}

std::int16_t TConsole::LeftEdge() const {
    CheckGuiThread("TConsole::LeftEdge");
    return FLeftEdge;
}

TConsolePosition TConsole::Position() const {
    CheckGuiThread("TConsole::Position");
    return FPosition;
}

bool TConsole::MainMenu() const {
    CheckGuiThread("TConsole::MainMenu");
    return FMainMenu;
}

bool TConsole::ToolBar() const {
    CheckGuiThread("TConsole::ToolBar");
    return FToolBar;
}

bool TConsole::StayOnTop() const {
    CheckGuiThread("TConsole::StayOnTop");
    return FStayOnTop;
}

bool TConsole::LineWrap() const {
    CheckGuiThread("TConsole::LineWrap");
    return FLineWrap;
}

TMainMenu* TConsole::SavedMainMenu() const {
    CheckGuiThread("TConsole::SavedMainMenu");
    return FSavedMainMenu;
}

bool TConsole::JournalAssigned() const {
    CheckGuiThread("TConsole::JournalAssigned");
    return FJournalAssigned;
}

bool TConsole::CaptionSet() const {
    CheckGuiThread("TConsole::CaptionSet");
    return FCaptionSet;
}

TConsoleForm* TConsole::ConsoleForm() const {
    CheckGuiThread("TConsole::ConsoleForm");
    return FConsoleForm;
}

ConsoleString TConsole::PendingText() const {
    CheckGuiThread("TConsole::PendingText");
    return FPendingText;
}
