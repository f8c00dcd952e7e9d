#include <console/Console.h>

#include <vcl/Threads.h>

using namespace vcl;

bool TConsole::Find(const QString& Text, TFindOptions Options) {
    CheckGuiThread();
    const TextSearch search(Text, Options, FTextEncoding);
    return FConsoleForm->FindFromSelection(
        search, Options.Contains(foBackward) ? TFindDirection::Backward : TFindDirection::Forward);
}

bool TConsole::FindBar() const {
    CheckGuiThread();
    return FFindBar;
}

void TConsole::SetFindBar(bool Value) {
    CheckGuiThread();
    if (FConsoleForm && Value != FFindBar)
        FConsoleForm->ShowFindCommands(Value);
    FFindBar = Value;
}
