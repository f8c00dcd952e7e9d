/*
 * Runs a single find from the window's selection and switches the window's find commands on or
 * off; without a window, a find reports no match.
 */
#include <console/Console.h>

#include "ConsoleEmbedding.h"
#include "ConsoleThread.h"

using namespace vcl;

namespace console {

bool TConsole::Find(const QString& Text, TFindOptions Options) {
    CheckConsoleThread();
    // Built before the window is looked for, so an invalid expression throws even without one.
    const TextSearch search(Text, Options, FTextEncoding);
    if (!FConsoleForm)
        return false;
    return FConsoleForm->FindFromSelection(
        search, Options.Contains(foBackward) ? TFindDirection::Backward : TFindDirection::Forward);
}

bool TConsole::FindBar() const {
    CheckConsoleThread();
    return FFindBar;
}

void TConsole::SetFindBar(bool Value) {
    CheckConsoleThread();
    if (FConsoleForm && Value != FFindBar)
        FConsoleForm->ShowFindCommands(Value);
    FFindBar = Value;
    if (FEmbedding)
        FEmbedding->ScopeShortcuts();
}

} // namespace console
