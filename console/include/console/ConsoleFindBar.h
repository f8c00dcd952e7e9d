#pragma once

#include <vcl/Classes.h>
#include <vcl/Export.h>
#include <vcl/TextSearch.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vcl {
class MatchCount;
class SlicedFind;
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TMemo;
class TMenuItem;
class TPanel;
class TTimer;
} // namespace vcl

namespace console {

class TConsoleForm;

// The find bar of a console window, above the input line, and its commands at the end of the
// Edit menu: "&Find..." (Ctrl+F) opens the bar, "Find &Next" (F3) and "Find &Previous"
// (Shift+F3) go to the next and previous match; their keys work with the menu bar hidden too. It
// exists while the console's FindBar is on; it is a component of the window, and its controls and
// menu items are its own.
//
// Typing finds as you type, from the start of the current match on, a slice at a time between
// events, the count reading "Searching..." meanwhile; a change of the text or the options drops
// a search still running for the new one. Next and Previous asked while a search runs follow
// once it has found its match. Every match in the rows
// shown is highlighted, the current one more strongly, and the bar counts all matches a slice
// at a time between events, showing "n of m" once known. Escape closes the bar and gives the
// input line the focus back. A regular expression that is not valid yet shows Qt's message
// in place of the count.
//
// With "Filter" checked, the bar's text filters the pane instead (see TConsole::SetFilter):
// only the lines with a match are shown, with "Invert" only those without one, and the count
// shows "n of m lines" once every line is checked. Unchecking it shows every line again.
class TEXTCONSOLEKIT_EXPORT TConsoleFindBar : public vcl::TComponent {
public:
    explicit TConsoleFindBar(TConsoleForm& Form);
    ~TConsoleFindBar() override;

    vcl::TMenuItem* N3 = nullptr;
    vcl::TMenuItem* MainMenu_Edit_Find = nullptr;
    vcl::TMenuItem* MainMenu_Edit_FindNext = nullptr;
    vcl::TMenuItem* MainMenu_Edit_FindPrevious = nullptr;
    vcl::TPanel* Panel_Find = nullptr;
    vcl::TEdit* Edit_Find = nullptr;
    vcl::TLabel* Label_FindCount = nullptr;
    vcl::TButton* Button_FindPrevious = nullptr;
    vcl::TButton* Button_FindNext = nullptr;
    vcl::TButton* Button_FindClose = nullptr;
    vcl::TCheckBox* CheckBox_MatchCase = nullptr;
    vcl::TCheckBox* CheckBox_WholeWord = nullptr;
    vcl::TCheckBox* CheckBox_RegularExpression = nullptr;
    vcl::TCheckBox* CheckBox_Filter = nullptr;
    vcl::TCheckBox* CheckBox_Invert = nullptr;
    vcl::TTimer* Timer_FindCount = nullptr;
    vcl::TTimer* Timer_Find = nullptr;

    // The bar is shown.
    bool Opened() const;
    void Open();
    void Close();
    // The options that the check boxes set.
    vcl::TFindOptions Options() const;

    void MainMenu_Edit_FindClick(vcl::TObject* Sender);
    void MainMenu_Edit_FindNextClick(vcl::TObject* Sender);
    void MainMenu_Edit_FindPreviousClick(vcl::TObject* Sender);
    void Button_FindCloseClick(vcl::TObject* Sender);
    void Edit_FindChange(vcl::TObject* Sender);
    void Edit_FindKeyPress(vcl::TObject* Sender, char& Key);
    void Panel_FindResize(vcl::TObject* Sender);
    void Timer_FindCountTimer(vcl::TObject* Sender);
    void Timer_FindTimer(vcl::TObject* Sender);
    void CheckBox_FilterClick(vcl::TObject* Sender);

private:
    enum class TCountLook { Plain, Failed };
    // Shows Text where the count goes: cut to the label's width, whole in the label's tool tip
    // and accessible description. Failed (nothing found, or no valid expression) tints the
    // field (ConsoleFindBarLook.cpp).
    void ShowCountText(const std::string& Text, TCountLook Look = TCountLook::Plain);
    // The count label's width for its text, within Width that it shares with the field: as
    // wide as "No matches" needs, and beyond that as its text needs while the field keeps room
    // for a few characters.
    int CountWidth(int Width) const;
    // The label's caption: its text as far as Width shows it.
    void FitCountText(int Width);
    // Makes the search of the field's text and options anew and finds its first match from
    // From on; counting starts again.
    void SearchFrom(std::size_t From);
    // Goes to the next or previous match of the search made last.
    void FindAgain(vcl::TFindDirection Direction);
    // Starts finding the match of FSearch from From in Direction and runs its first slice.
    void StartFind(std::size_t From, vcl::TFindDirection Direction);
    // Runs a slice of the find; once it is done, shows its match and starts the find asked for
    // next, if any.
    void RunFind();
    // Drops the find running and those asked for after it.
    void CancelFind();
    void Found(std::optional<vcl::TTextMatch> Match);
    // The engine gave up on the expression: no match is current, counting stops, and the bar
    // says so where the count goes.
    void ShowGaveUp(const vcl::ESearchGaveUp& Error);
    // The current match where it is now, none when there is none or the cap dropped its text.
    std::optional<vcl::TTextMatch> CurrentMatch() const;
    void ShowCount();
    void Highlight();
    // Filtering (ConsoleFindBarFilter.cpp): the pane shows the lines of the field's text and
    // options, or every line when the field is empty.
    bool Filtering() const;
    void ApplyFilter();
    void ShowFilterCount();

    TConsoleForm& FForm;
    vcl::TMemo& FMemo;
    // The search of the field's text, none while it is empty or not a valid expression.
    std::shared_ptr<const vcl::TextSearch> FSearch;
    // The current match by its place in the store's own numbering, which the lines the cap
    // drops do not move.
    struct TPlacedMatch {
        std::uint64_t Place = 0;
        std::size_t Length = 0;
    };
    std::optional<TPlacedMatch> FCurrent;
    std::unique_ptr<vcl::MatchCount> FCount;
    // The find running, none once done, and the finds asked for (F3, Shift+F3) while it ran.
    std::unique_ptr<vcl::SlicedFind> FFind;
    std::vector<vcl::TFindDirection> FFindsAsked;
};

} // namespace console
