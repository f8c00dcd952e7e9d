/*
 * Keeps the console's line filter in TConsole, so it can be set and read back without a window,
 * and hands the compiled search to the form's output pane when there is one. The line counts come
 * from that pane and are 0 without it.
 */
#include <console/Console.h>

#include "ConsoleThread.h"

#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>

using namespace vcl;

namespace console {

void TConsole::SetFilter(const QString& Text, TFindOptions Options, bool Invert) {
    CheckConsoleThread();
    Options.Exclude(foBackward);
    // Made first, so that an invalid expression leaves the filter as it was.
    std::shared_ptr<const TextSearch> search;
    if (!Text.isEmpty())
        search = std::make_shared<TextSearch>(Text, Options, FTextEncoding);
    FFilter = Text;
    // Empty text means no filter, and the options and inversion passed with it are dropped: an
    // empty Text with Invert true stores false and hands the pane a null search.
    FFilterOptions = search ? Options : TFindOptions{};
    FFilterInvert = search && Invert;
    if (FConsoleForm)
        FConsoleForm->ShowFilter(std::move(search), FFilterInvert);
}

QString TConsole::Filter() const {
    CheckConsoleThread();
    return FFilter;
}

TFindOptions TConsole::FilterOptions() const {
    CheckConsoleThread();
    return FFilterOptions;
}

bool TConsole::FilterInvert() const {
    CheckConsoleThread();
    return FFilterInvert;
}

std::size_t TConsole::ShownLines() const {
    CheckConsoleThread();
    return FConsoleForm ? FConsoleForm->Memo_Out->ShownLines() : 0;
}

std::size_t TConsole::FilterGaveUp() const {
    CheckConsoleThread();
    return FConsoleForm ? FConsoleForm->Memo_Out->FilterGaveUp() : 0;
}

void TConsoleForm::ShowFilter(std::shared_ptr<const TextSearch> Search, bool Invert) {
    SetSelectedLine(-1);
    Memo_Out->SetFilter(std::move(Search), Invert);
    Enable_Edit_Functions();
}

} // namespace console
