#include <console/Console.h>
#include <console/ConsoleFindBar.h>

#include <vcl/LineView.h>
#include <vcl/Threads.h>

using namespace vcl;

bool TConsole::Find(const QString& Text, TFindOptions Options) {
    CheckGuiThread("TConsole::Find");
    const TextSearch search(Text, Options, FTextEncoding);
    TMemo& memo = *FConsoleForm->Memo_Out;
    const auto start = static_cast<std::size_t>(memo.SelStart());
    if (Options.Contains(foBackward))
        return memo.FindMatch(search, start, TFindDirection::Backward).has_value();
    const std::size_t end = start + static_cast<std::size_t>(memo.SelLength());
    return memo.FindMatch(search, end, TFindDirection::Forward).has_value();
}

bool TConsole::FindBar() const {
    CheckGuiThread("TConsole::FindBar");
    return FFindBar;
}

void TConsole::SetFindBar(bool Value) {
    CheckGuiThread("TConsole::SetFindBar");
    if (FConsoleForm && Value != FFindBar)
        FConsoleForm->ShowFindCommands(Value);
    FFindBar = Value;
}

void TConsoleForm::ShowFindCommands(bool Value) {
    if (Value == (FFindBar != nullptr))
        return;
    if (Value) {
        FFindBar = new TConsoleFindBar(*this);
    } else {
        delete FFindBar;
        FFindBar = nullptr;
    }
}
