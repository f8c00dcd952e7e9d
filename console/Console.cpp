/*
 * Creates the console component's window and keeps the component's properties and that window in
 * step. The constructor makes the form, which the console owns, and then the channel that carries
 * other threads' output to it; the destructor takes these down in the reverse order. The setters
 * here check that they run on the GUI thread, store their value and pass it on while a window
 * exists, so properties still work after the window has gone. Visibility runs the other way:
 * FActive is read back from the form after a show or hide, and a change is announced as a signal.
 * The class also publishes its properties in a table by which they can be reached by name.
 */
#include <console/Console.h>

#include "ConsoleEmbedding.h"
#include "ConsoleThread.h"
#include "WorkerOutput.h"

#include <vcl/Menus.h>
#include <vcl/SysUtils.h>
#include <vcl/TypInfo.h>

using namespace vcl;

namespace console {

namespace {
// Registers the class while static objects are initialized, before any code here is called; the
// comma operator drops the call's own result and leaves true to store.
const bool Registered = (RegisterClass(TConsole::StaticClassInfo()), true);

// AOwner, once the caller is known to be on the GUI thread, where the console must be made.
TComponent* OwnerOnGuiThread(TComponent* AOwner, const char* Member = __builtin_FUNCTION()) {
    // Member's default is evaluated at the call site, so the check is given the name of the
    // calling function, not of this helper.
    CheckConsoleThread(Member);
    return AOwner;
}
} // namespace

// The thread check sits in the base initializer because a check in the body would come after
// TComponent had already been built with the owner.
TConsole::TConsole(TComponent* AOwner)
    : TComponent(OwnerOnGuiThread(AOwner)) {
    FCaptionSet = false;
    // There is no window yet, so these only store true.
    SetMainMenu(true);
    SetToolBar(true);
    FConsoleForm = new TConsoleForm(this);
    // The stored size starts out as whatever the new form has, so Width and Height are right
    // before anyone sets them.
    SetWidth(static_cast<std::int16_t>(FConsoleForm->Width()));
    SetHeight(static_cast<std::int16_t>(FConsoleForm->Height()));
    FJournal = ConsoleString();
    FActive = false;
    FLogging = false;
    FConsoleForm->ShowLogging(false);
    SetStayOnTop(true);
    SetLineWrap(true);
    FPosition = cpScreen;
    FInputMark = "==>";
    FPendingText.clear();
    // Made last because it takes a reference to the form, which must therefore exist first and
    // outlive it.
    FWorkerOutput = std::make_unique<WorkerOutput>(*FConsoleForm);
}

TConsole::~TConsole() {
    // No source writes to the console from here on.
    SetCaptureQtMessages(false);
    SetCaptureStandardStreams(false);
    // Lines that other threads write from here on are dropped; those queued are shown, and
    // reach the journal, while the window is still there.
    FActive = false;
    FWorkerOutput.reset();
    // The window goes with the components this console owns, exactly once.
    FConsoleForm = nullptr;
}

// Handles the window being destroyed while the console lives on. The pointer is cleared first, so
// that whatever runs from here on finds no window; the helpers that deal with the window are told
// next, and listeners last.
void TConsole::ComponentRemoved(TComponent* AComponent) {
    if (AComponent != FConsoleForm)
        return;
    FConsoleForm = nullptr;
    FWorkerOutput->WindowDestroyed();
    if (FEmbedding) {
        FEmbedding->WindowDestroyed();
        FEmbedding.reset();
    }
    // A console that was already hidden sends no signal. FActive changes before the signal, so
    // slots run with the new state in place.
    if (FActive) {
        FActive = false;
        Q_EMIT FSignals->activeChanged(false);
    }
}

const TClassInfo& TConsole::StaticClassInfo() {
    // A function-local static is built on first use, which lets the registration above call this
    // during static initialization whatever the order of other files.
    static const TClassInfo info{
        "TConsole",
        &TComponent::StaticClassInfo(),
        {BooleanProperty<TConsole>("Active", &TConsole::Active, &TConsole::SetActive),
         StringProperty<TConsole>(
             "Caption", [](TConsole& c) { return c.GetCaption().str(); },
             [](TConsole& c, const std::string& v) { c.SetCaption(v); }),
         EventProperty<TConsole, TKeyPressEvent>("OnKeyPress", &TConsole::OnKeyPress,
                                                 &TConsole::SetOnKeyPress),
         EventProperty<TConsole, TInputLineEvent>("OnInputLine", &TConsole::OnInputLine,
                                                  &TConsole::SetOnInputLine),
         EventProperty<TConsole, TNotifyEvent>("OnResize", &TConsole::OnResize,
                                               &TConsole::SetOnResize),
         StringProperty<TConsole>(
             "InputMark", [](TConsole& c) { return c.InputMark().str(); },
             [](TConsole& c, const std::string& v) { c.SetInputMark(v); }),
         BooleanProperty<TConsole>("TimeStamp", &TConsole::TimeStamp, &TConsole::SetTimeStamp),
         StringProperty<TConsole>(
             "Journal", [](TConsole& c) { return c.Journal().str(); },
             [](TConsole& c, const std::string& v) { c.SetJournal(v); }),
         BooleanProperty<TConsole>("Logging", &TConsole::Logging, &TConsole::SetLogging),
         IntegerProperty<TConsole>("Height", &TConsole::Height, &TConsole::SetHeight),
         IntegerProperty<TConsole>("Width", &TConsole::Width, &TConsole::SetWidth),
         IntegerProperty<TConsole>("TopEdge", &TConsole::TopEdge, &TConsole::SetTopEdge),
         IntegerProperty<TConsole>("LeftEdge", &TConsole::LeftEdge, &TConsole::SetLeftEdge),
         EnumProperty<TConsole>("Position", {"cpScreen", "cpForm"}, &TConsole::Position,
                                &TConsole::SetPosition),
         BooleanProperty<TConsole>("MainMenu", &TConsole::MainMenu, &TConsole::SetMainMenu),
         BooleanProperty<TConsole>("ToolBar", &TConsole::ToolBar, &TConsole::SetToolBar),
         BooleanProperty<TConsole>("StayOnTop", &TConsole::StayOnTop, &TConsole::SetStayOnTop),
         BooleanProperty<TConsole>("LineWrap", &TConsole::LineWrap, &TConsole::SetLineWrap),
         WithDefault(EnumProperty<TConsole>("TextEncoding", {"teLatin1", "teUtf8"},
                                            &TConsole::TextEncoding, &TConsole::SetTextEncoding),
                     std::string("teLatin1")),
         WithDefault(BooleanProperty<TConsole>("AnsiColors", &TConsole::AnsiColors,
                                               &TConsole::SetAnsiColors),
                     false),
         WithDefault(BooleanProperty<TConsole>("Links", &TConsole::Links, &TConsole::SetLinks),
                     false),
         EventProperty<TConsole, TLinkClickEvent>("OnLinkClick", &TConsole::OnLinkClick,
                                                  &TConsole::SetOnLinkClick),
         WithDefault(
             IntegerProperty<TConsole>("MaxLines", &TConsole::MaxLines, &TConsole::SetMaxLines),
             std::int64_t{0}),
         WithDefault(IntegerProperty<TConsole>("MaxLineLength", &TConsole::MaxLineLength,
                                               &TConsole::SetMaxLineLength),
                     std::int64_t{ConsoleString::MaxLength}),
         WithDefault(
             BooleanProperty<TConsole>("FindBar", &TConsole::FindBar, &TConsole::SetFindBar),
             false),
         WithDefault(
             BooleanProperty<TConsole>("KeepInput", &TConsole::KeepInput, &TConsole::SetKeepInput),
             false),
         WithDefault(BooleanProperty<TConsole>("ConfirmPaste", &TConsole::ConfirmPaste,
                                               &TConsole::SetConfirmPaste),
                     true),
         WithDefault(BooleanProperty<TConsole>("CaptureQtMessages", &TConsole::CaptureQtMessages,
                                               &TConsole::SetCaptureQtMessages),
                     false),
         WithDefault(BooleanProperty<TConsole>("CaptureStandardStreams",
                                               &TConsole::CaptureStandardStreams,
                                               &TConsole::SetCaptureStandardStreams),
                     false),
         WithDefault(IntegerProperty<TConsole>("Zoom", &TConsole::Zoom, &TConsole::SetZoom),
                     std::int64_t{100})},
        Creator<TConsole>()};
    return info;
}

const TClassInfo& TConsole::ClassInfo() const {
    return StaticClassInfo();
}

// Returns whether the console is showing afterwards, false if its window has been destroyed.
// FActive is read after the signal has gone out, so a slot that hides the console at once can turn
// the result to false.
bool TConsole::Show() {
    CheckConsoleThread();
    if (!FConsoleForm)
        return false;
    FConsoleForm->Show();
    FollowWindow();
    return FActive;
}

void TConsole::Hide() {
    CheckConsoleThread();
    if (!FConsoleForm)
        return;
    FConsoleForm->Hide();
    FollowWindow();
}

// Needs a non-null FConsoleForm, which callers check. Only a change is signalled: a first Show
// finds true against false and emits activeChanged(true), a second finds them equal and returns.
void TConsole::FollowWindow() {
    const bool shown = FConsoleForm->Visible();
    if (shown == FActive)
        return;
    FActive = shown;
    Q_EMIT FSignals->activeChanged(shown);
}

// Setting true when the window is gone leaves FActive false, since Show returns early.
void TConsole::SetActive(bool Value) {
    CheckConsoleThread();
    if (FActive && !Value)
        Hide();
    else if (Value && !FActive)
        Show();
}

// Until a caption is set, the first call made while the component has a name adopts that name for
// good: named "Log" and later renamed "Trace", the caption stays "Log". With no name yet, nothing
// is fixed and the next call tries again.
ConsoleString TConsole::GetCaption() {
    CheckConsoleThread();
    if (!FCaptionSet && !Name().empty()) {
        FCaption = Name();
        FCaptionSet = true;
    }
    return FCaption;
}

void TConsole::SetCaption(const ConsoleString& Value) {
    CheckConsoleThread();
    FCaption = Value;
    // An empty caption counts as set too, so the name no longer replaces it.
    FCaptionSet = true;
    if (FConsoleForm)
        FConsoleForm->ShowCaption(Value.str());
}

void TConsole::SetTimeStamp(bool Value) {
    CheckConsoleThread();
    // Called only on a change, and before the field is updated, so FTimeStamp still holds the old
    // value while the form reacts.
    if (FConsoleForm && Value != FTimeStamp)
        FConsoleForm->ShowTimeStamp();
    FTimeStamp = Value;
}

void TConsole::SetHeight(std::int16_t Value) {
    CheckConsoleThread();
    // Stored in any case; the form is resized only while IsWindow() holds.
    FHeight = Value;
    if (FConsoleForm && IsWindow())
        FConsoleForm->SetHeight(Value);
}

void TConsole::SetWidth(std::int16_t Value) {
    CheckConsoleThread();
    FWidth = Value;
    if (FConsoleForm && IsWindow())
        FConsoleForm->SetWidth(Value);
}

// With cpForm and an owner that is a form, the edge is an offset from that form's: owner at 200
// and Edge 30 give 230. With cpScreen, no owner or an owner of another kind, the result is 30. The
// sum is taken when an edge or the position is set, not when the owner moves.
int TConsole::WindowEdge(std::int16_t Edge, int (TControl::*OwnerEdge)() const) const {
    auto* ownerForm = dynamic_cast<TForm*>(Owner());
    return FPosition == cpForm && ownerForm ? (ownerForm->*OwnerEdge)() + Edge : Edge;
}

void TConsole::SetTopEdge(std::int16_t Value) {
    CheckConsoleThread();
    FTopEdge = Value;
    if (FConsoleForm && IsWindow())
        FConsoleForm->SetTop(WindowEdge(FTopEdge, &TControl::Top));
}

void TConsole::SetLeftEdge(std::int16_t Value) {
    CheckConsoleThread();
    FLeftEdge = Value;
    if (FConsoleForm && IsWindow())
        FConsoleForm->SetLeft(WindowEdge(FLeftEdge, &TControl::Left));
}

void TConsole::SetPosition(TConsolePosition Value) {
    CheckConsoleThread();
    // Must be stored before the edges are applied again, because WindowEdge reads it. The edges
    // keep their numbers; only what they are measured from changes.
    FPosition = Value;
    SetLeftEdge(FLeftEdge);
    SetTopEdge(FTopEdge);
}

void TConsole::SetMainMenu(bool Value) {
    CheckConsoleThread();
    // The comparison matters as well as the window: a repeated false would detach a second time
    // and overwrite the saved menu.
    if (FConsoleForm && Value != FMainMenu) {
        if (Value) {
            FConsoleForm->AttachMainMenu(FSavedMainMenu);
        } else {
            FSavedMainMenu = FConsoleForm->DetachMainMenu();
            // Off the window the menu is the console's, so that it goes with the console.
            InsertComponent(FSavedMainMenu);
        }
    }
    // Menu and tool bar are never both left off by these two setters: turning one off turns the
    // other on. The field is stored before that call, and the call passes true, which does not
    // call back, so the two cannot recurse without end.
    FMainMenu = Value;
    if (!FMainMenu)
        SetToolBar(true);
}

void TConsole::SetToolBar(bool Value) {
    CheckConsoleThread();
    FToolBar = Value;
    if (FConsoleForm)
        FConsoleForm->ShowToolBar(FToolBar);
    if (!FToolBar)
        SetMainMenu(true);
}

void TConsole::SetStayOnTop(bool Value) {
    CheckConsoleThread();
    // Returning early spares the form a needless change of style.
    if (Value == FStayOnTop)
        return;
    if (FConsoleForm) {
        // The style is changed only while IsWindow() holds, but the form is told of the setting
        // either way.
        if (IsWindow())
            FConsoleForm->SetFormStyle(Value ? fsStayOnTop : fsNormal);
        FConsoleForm->ShowStayOnTop(Value);
    }
    FStayOnTop = Value;
}

void TConsole::SetLineWrap(bool Value) {
    CheckConsoleThread();
    if (FConsoleForm && Value != FLineWrap)
        FConsoleForm->ShowLineWrap(Value);
    FLineWrap = Value;
}

void TConsole::SetMaxLines(int Value) {
    CheckConsoleThread();
    // Refused before anything is stored, so the former limit stays in force after the exception.
    // Zero is accepted and is the published default.
    if (Value < 0)
        throw Exception("MaxLines must not be negative");
    FMaxLines = Value;
    if (FConsoleForm)
        FConsoleForm->ShowMaxLines(Value);
}

void TConsole::SetMaxLineLength(int Value) {
    CheckConsoleThread();
    if (Value < 0)
        throw Exception("MaxLineLength must not be negative");
    // Only stored here; unlike MaxLines, it is not passed to the form.
    FMaxLineLength = Value;
}

} // namespace console
