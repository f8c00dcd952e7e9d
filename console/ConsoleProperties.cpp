/*
 * Holds the plain getters and setters of TConsole, which refuse calls from other threads. Getters
 * pass their field through OnGuiThread, which checks the thread before the value is copied out.
 * Setters check first, then store; a setting the window also shows is passed on to the form if
 * there is one.
 */
#include <console/Console.h>

#include "ConsoleThread.h"

#include <utility>

using namespace vcl;

namespace console {

namespace {
// Field, once the calling getter is known to be on the GUI thread.
template <class T> const T& OnGuiThread(const T& Field, const char* Member = __builtin_FUNCTION()) {
    // The default argument is evaluated where OnGuiThread is called, so Member is the getter's
    // name. It must be passed on, or the error would name OnGuiThread instead.
    CheckConsoleThread(Member);
    return Field;
}
} // namespace

TTextEncoding TConsole::TextEncoding() const {
    return OnGuiThread(FTextEncoding);
}

bool TConsole::AnsiColors() const {
    return OnGuiThread(FAnsiColors);
}

bool TConsole::Links() const {
    return OnGuiThread(FLinks);
}

// Returned by value, so the copy that Memo_OutLinkClick raises stays intact even if the handler
// calls SetOnLinkClick.
TLinkClickEvent TConsole::OnLinkClick() const {
    return OnGuiThread(FOnLinkClick);
}

void TConsole::SetOnLinkClick(TLinkClickEvent Value) {
    CheckConsoleThread();
    FOnLinkClick = std::move(Value);
}

bool TConsole::Active() const {
    return OnGuiThread(FActive);
}

TKeyPressEvent TConsole::OnKeyPress() const {
    return OnGuiThread(FOnKeyPress);
}

void TConsole::SetOnKeyPress(TKeyPressEvent Value) {
    CheckConsoleThread();
    FOnKeyPress = std::move(Value);
}

TInputLineEvent TConsole::OnInputLine() const {
    return OnGuiThread(FOnInputLine);
}

void TConsole::SetOnInputLine(TInputLineEvent Value) {
    CheckConsoleThread();
    FOnInputLine = std::move(Value);
}

TNotifyEvent TConsole::OnResize() const {
    return OnGuiThread(FOnResize);
}

void TConsole::SetOnResize(TNotifyEvent Value) {
    CheckConsoleThread();
    FOnResize = std::move(Value);
}

ConsoleString TConsole::InputMark() const {
    return OnGuiThread(FInputMark);
}

// Nothing is sent to the form: WriteLine asks ShownLineFormat for the mark with each line, so a
// new one counts from the next line.
void TConsole::SetInputMark(const ConsoleString& Value) {
    CheckConsoleThread();
    FInputMark = Value;
}

bool TConsole::TimeStamp() const {
    return OnGuiThread(FTimeStamp);
}

ConsoleString TConsole::Journal() const {
    return OnGuiThread(FJournal);
}

bool TConsole::Logging() const {
    return OnGuiThread(FLogging);
}

std::int16_t TConsole::Height() const {
    return OnGuiThread(FHeight);
}

std::int16_t TConsole::Width() const {
    return OnGuiThread(FWidth);
}

std::int16_t TConsole::TopEdge() const {
    return OnGuiThread(FTopEdge);
}

std::int16_t TConsole::LeftEdge() const {
    return OnGuiThread(FLeftEdge);
}

TConsolePosition TConsole::Position() const {
    return OnGuiThread(FPosition);
}

bool TConsole::MainMenu() const {
    return OnGuiThread(FMainMenu);
}

bool TConsole::ToolBar() const {
    return OnGuiThread(FToolBar);
}

bool TConsole::StayOnTop() const {
    return OnGuiThread(FStayOnTop);
}

bool TConsole::LineWrap() const {
    return OnGuiThread(FLineWrap);
}

int TConsole::MaxLines() const {
    return OnGuiThread(FMaxLines);
}

int TConsole::MaxLineLength() const {
    // load() yields a temporary, which lives until the return statement has copied it, so passing
    // it by reference is sound.
    return OnGuiThread(FMaxLineLength.load());
}

bool TConsole::ConfirmPaste() const {
    return OnGuiThread(FConfirmPaste);
}

void TConsole::SetConfirmPaste(bool Value) {
    CheckConsoleThread();
    FConfirmPaste = Value;
    if (FConsoleForm)
        FConsoleForm->ShowConfirmPaste(Value);
}

bool TConsole::KeepInput() const {
    return OnGuiThread(FKeepInput);
}

// WriteLine reads this for each line, to choose between TUnsentInput::Keep and
// TUnsentInput::Flush.
void TConsole::SetKeepInput(bool Value) {
    CheckConsoleThread();
    FKeepInput = Value;
}

TMainMenu* TConsole::SavedMainMenu() const {
    return OnGuiThread(FSavedMainMenu);
}

bool TConsole::JournalAssigned() const {
    return OnGuiThread(FJournalAssigned);
}

bool TConsole::CaptionSet() const {
    return OnGuiThread(FCaptionSet);
}

// Null while the console has no window, so callers must test it.
TConsoleForm* TConsole::ConsoleForm() const {
    return OnGuiThread(FConsoleForm);
}

ConsoleString TConsole::PendingText() const {
    return ConsoleString(OnGuiThread(FPendingText));
}

// The public way in, with the thread check; WriteLine has already settled which thread it is on
// and calls ShownLineFormat directly.
TLineFormat TConsole::LineFormat() const {
    CheckConsoleThread();
    return ShownLineFormat();
}

TLineFormat TConsole::ShownLineFormat() const {
    // The values are matched to TLineFormat's members by position, so their order here must follow
    // the declaration.
    return {FTimeStamp, FLogging, FTextEncoding, FInputMark,
            static_cast<std::size_t>(FMaxLineLength.load())};
}

} // namespace console
