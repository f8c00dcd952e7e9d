/*
 * Turns a click on a link in the pane into an OnLinkClick event, then a desktop open if the event
 * left it unhandled, then the linkActivated signal, which is emitted even for a handled click. The
 * on/off setting is kept in TConsole and passed on through the form.
 */
#include <console/Console.h>
#include <console/ConsoleForm.h>

#include "ConsoleThread.h"

#include <vcl/Classes.h>
#include <vcl/Events.h>
#include <vcl/LineView.h>

#include <QDesktopServices>
#include <QUrl>

namespace console {

namespace {

// Only the addresses that the pane finds open by themselves; a path with a line does not.
bool IsAddress(const QUrl& Url) {
    return Url.isValid() &&
           (Url.scheme() == "http" || Url.scheme() == "https" || Url.scheme() == "file");
}

} // namespace

void TConsole::SetLinks(bool Value) {
    CheckConsoleThread();
    FLinks = Value;
    if (FConsoleForm)
        FConsoleForm->ShowLinks(Value);
}

void TConsoleForm::ShowLinks(bool Value) {
    Memo_Out->SetLinks(Value);
}

void TConsoleForm::Memo_OutLinkClick(vcl::TObject*, const std::string& Target, int Line,
                                     int Column) {
    // The handler may destroy the console, so this is tested again after each step that can run
    // other code; the target is decoded first, while the console is certain to exist.
    const vcl::TWeakComponent<TConsole> console(&Console());
    const QString target = console->Decode(ConsoleString(Target));
    bool handled = false;
    vcl::RaiseEvent(console->OnLinkClick(), console->Owner(), ConsoleString(Target), Line, Column,
                    handled);
    if (!console)
        return;
    const QUrl url(target, QUrl::StrictMode);
    if (!handled && Line == 0 && IsAddress(url))
        QDesktopServices::openUrl(url);
    if (console)
        Q_EMIT console->Signals().linkActivated(target, Line, Column);
}

} // namespace console
