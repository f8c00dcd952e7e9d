/*
 * Uses the find text as a filter on the console's lines while the filter box is checked, and hands
 * it back to Edit_FindChange when the box is cleared. ApplyFilter sets the filter, highlights the
 * matches and starts the count timer. ShowFilterCount writes how many lines are shown, reading the
 * progress from FMemo.
 */
#include <console/ConsoleFindBar.h>

#include <console/Console.h>

#include <vcl/ExtCtrls.h>
#include <vcl/LineView.h>
#include <vcl/MatchCount.h>
#include <vcl/StdCtrls.h>
#include <vcl/SysUtils.h>
#include <vcl/TextCodec.h>

#include <string>

using namespace vcl;

namespace console {

namespace {

// Lines added later are counted when next looked at.
constexpr int FilterCountInterval = 250;

} // namespace

bool TConsoleFindBar::Filtering() const {
    return CheckBox_Filter->Checked();
}

void TConsoleFindBar::CheckBox_FilterClick(TObject* Sender) {
    const bool filtering = Filtering();
    Button_FindNext->SetEnabled(!filtering);
    Button_FindPrevious->SetEnabled(!filtering);
    if (filtering) {
        ApplyFilter();
        return;
    }
    auto* console = dynamic_cast<TConsole*>(FForm.Owner());
    if (console)
        console->SetFilter("");
    Edit_FindChange(Sender);
}

void TConsoleFindBar::ApplyFilter() {
    auto* console = dynamic_cast<TConsole*>(FForm.Owner());
    if (!console)
        return;
    // The results of the previous text go before anything can throw, so a refused pattern leaves
    // no old search or count behind.
    FCurrent.reset();
    FCount.reset();
    FSearch.reset();
    const QString text = DecodeText(Edit_Find->Text(), Edit_Find->TextEncoding());
    try {
        console->SetFilter(text, Options(), CheckBox_Invert->Checked());
        if (!text.isEmpty())
            FSearch = std::make_shared<TextSearch>(text, Options(), FMemo.TextEncoding());
    } catch (const Exception& Error) {
        // A pattern being typed is often not valid yet: the pane keeps the filter before it.
        ShowCountText(Latin1Bytes(QString::fromStdString(Error.Message())), TCountLook::Failed);
        Timer_FindCount->SetEnabled(false);
        return;
    }
    Highlight();
    ShowFilterCount();
    Timer_FindCount->SetInterval(FilterCountInterval);
    Timer_FindCount->SetEnabled(true);
}

void TConsoleFindBar::ShowFilterCount() {
    if (!Filtering() || !FMemo.Filtered()) {
        if (Filtering())
            ShowCountText("");
        return;
    }
    // Stays empty until the filter is done, so no partial number is shown. 12 lines out of 340
    // give "12 of 340 lines", and ", 2 too complex to search" follows if 2 were given up on.
    std::string caption;
    if (FMemo.FilterDone())
        caption = std::to_string(FMemo.ShownLines()) + " of " +
                  std::to_string(FMemo.Lines()->Count()) + " lines";
    // Lines shown because the expression was too complex to search in them.
    if (const std::size_t gaveUp = FMemo.FilterGaveUp(); gaveUp > 0 && !caption.empty())
        caption += ", " + std::to_string(gaveUp) + " too complex to search";
    // The tooltip holds the full caption last shown, so an unchanged count skips the new layout
    // that ShowCountText brings.
    if (Latin1(caption) == Label_FindCount->Widget()->toolTip())
        return;
    ShowCountText(caption);
}

} // namespace console
