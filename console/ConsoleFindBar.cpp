/*
 * Adds the find commands to a console window's Edit menu and runs the bar they open. A change of
 * text or options builds one shared TextSearch, which feeds a SlicedFind for the next match, a
 * MatchCount for rank and total, and the highlighting done at paint time. Finding and counting
 * work in short slices driven by two timers, so events are handled in between. The current match
 * is kept as a place that stays valid when the buffer drops old text, not as an offset. While
 * filtering, the text goes to the pane's filter instead.
 */
#include <console/ConsoleFindBar.h>

#include <console/Console.h>

#include <vcl/DesktopFont.h>
#include <vcl/ExtCtrls.h>
#include <vcl/LineView.h>
#include <vcl/MatchCount.h>
#include <vcl/Menus.h>
#include <vcl/SlicedFind.h>
#include <vcl/StdCtrls.h>
#include <vcl/SysUtils.h>
#include <vcl/TextCodec.h>

#include <QIcon>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <string>

using namespace vcl;

namespace console {

namespace {

// The least height of a row; Panel_FindResize raises it when the edit field's style asks for more.
constexpr int RowHeight = 25;
// Between the bar's controls and the window's edges, and between the controls.
constexpr int Margin = 4;
constexpr int Spacing = 4;
// Between a button's caption and its edges.
constexpr int ButtonPadding = 8;
// Counting takes this much of the event loop at a time, then lets the events in between.
constexpr auto CountSlice = std::chrono::milliseconds(4);
// Finding likewise.
constexpr auto FindSlice = std::chrono::milliseconds(4);
// A paint's share of highlighting: rows past it go without until the next paint.
constexpr auto HighlightSlice = std::chrono::milliseconds(4);
// Used while work is left, so that the next slice follows almost at once.
constexpr int CountingInterval = 1;
// Once counted, lines added later are counted when next looked at.
constexpr int CountedInterval = 250;

template <class Control> Control* Make(TComponent& Owner, TWinControl& Parent) {
    auto* control = new Control(&Owner);
    control->SetParent(&Parent);
    return control;
}

// Appends to the end of Menu, so the order of the calls is the order of the items. The caption "-"
// makes a separator.
TMenuItem* MenuItem(TComponent& Owner, TMenuItem& Menu, const char* Caption, const char* ShortCut) {
    auto* item = new TMenuItem(&Owner);
    item->SetCaption(Caption);
    item->SetShortCut(ShortCut);
    Menu.Add(item);
    return item;
}

// The platform's close icon; the button is named for screen readers, which read no icon.
void ShowCloseIcon(TButton& Button) {
    auto* button = static_cast<QPushButton*>(Button.Widget());
    // The style's own close icon stands in where the icon theme has none.
    button->setIcon(
        QIcon::fromTheme(QStringLiteral("window-close"),
                         button->style()->standardIcon(QStyle::SP_TitleBarCloseButton)));
    button->setAccessibleName(QStringLiteral("Close"));
}

} // namespace

TConsoleFindBar::TConsoleFindBar(TConsoleForm& Form)
    : TComponent(&Form)
    , FForm(Form)
    , FMemo(*Form.Memo_Out) {
    // Binds a member function to this bar as an event handler. The handlers hold a bare pointer to
    // the bar, so they must not be called after it is destroyed.
    auto notify = [this](void (TConsoleFindBar::*Handler)(TObject*)) {
        return TNotifyEvent([this, Handler](TObject* Sender) { (this->*Handler)(Sender); });
    };
    TMenuItem& edit = *Form.MainMenu_Edit;
    N3 = MenuItem(*this, edit, "-", "");
    MainMenu_Edit_Find = MenuItem(*this, edit, "&Find...", "Ctrl+F");
    MainMenu_Edit_FindNext = MenuItem(*this, edit, "Find &Next", "F3");
    MainMenu_Edit_FindPrevious = MenuItem(*this, edit, "Find &Previous", "Shift+F3");
    MainMenu_Edit_Find->SetOnClick(notify(&TConsoleFindBar::MainMenu_Edit_FindClick));
    MainMenu_Edit_FindNext->SetOnClick(notify(&TConsoleFindBar::MainMenu_Edit_FindNextClick));
    MainMenu_Edit_FindPrevious->SetOnClick(
        notify(&TConsoleFindBar::MainMenu_Edit_FindPreviousClick));
    // The window answers their keys also while its menu bar is hidden.
    for (TMenuItem* item : {MainMenu_Edit_Find, MainMenu_Edit_FindNext, MainMenu_Edit_FindPrevious})
        Form.Widget()->addAction(item->Action());

    // Above the input line, which was aligned to the bottom first.
    Panel_Find = new TPanel(this);
    Panel_Find->SetBevelOuter(bvNone);
    Panel_Find->SetVisible(false);
    // Provisional: Panel_FindResize sets the height that the rows really need.
    Panel_Find->SetHeight(2 * RowHeight);
    Panel_Find->SetAlign(alBottom);
    Panel_Find->SetParent(&Form);
    UseDesktopFont(*Panel_Find->Widget());
    Edit_Find = Make<TEdit>(*this, *Panel_Find);
    // The field uses the pane's encoding, and SearchFrom decodes the typed text by the field's.
    Edit_Find->SetTextEncoding(Form.Memo_Out->TextEncoding());
    Edit_Find->SetOnChange(notify(&TConsoleFindBar::Edit_FindChange));
    Edit_Find->SetOnKeyPress(
        [this](TObject* Sender, char& Key) { Edit_FindKeyPress(Sender, Key); });
    Label_FindCount = Make<TLabel>(*this, *Panel_Find);
    Button_FindPrevious = Make<TButton>(*this, *Panel_Find);
    Button_FindPrevious->SetCaption("Previous");
    Button_FindPrevious->SetOnClick(notify(&TConsoleFindBar::MainMenu_Edit_FindPreviousClick));
    Button_FindNext = Make<TButton>(*this, *Panel_Find);
    Button_FindNext->SetCaption("Next");
    Button_FindNext->SetOnClick(notify(&TConsoleFindBar::MainMenu_Edit_FindNextClick));
    Button_FindClose = Make<TButton>(*this, *Panel_Find);
    ShowCloseIcon(*Button_FindClose);
    Button_FindClose->SetHint("Close the find bar (Escape)");
    Button_FindClose->SetShowHint(true);
    // Escape presses this button while the bar has the focus.
    Button_FindClose->SetCancel(true);
    Button_FindClose->SetOnClick(notify(&TConsoleFindBar::Button_FindCloseClick));
    // Each box made here starts with the text's change handler, so ticking it searches again from
    // the current match, or renews the filter while filtering.
    const auto option = [&](const char* Caption) {
        auto* box = Make<TCheckBox>(*this, *Panel_Find);
        box->SetCaption(Caption);
        box->SetOnClick(notify(&TConsoleFindBar::Edit_FindChange));
        return box;
    };
    CheckBox_MatchCase = option("Match case");
    CheckBox_WholeWord = option("Whole words");
    CheckBox_RegularExpression = option("Regular expression");
    CheckBox_Filter = option("Filter");
    // Replaces the handler that option() has just set: this box switches between finding and
    // filtering.
    CheckBox_Filter->SetOnClick(notify(&TConsoleFindBar::CheckBox_FilterClick));
    CheckBox_Invert = option("Invert");
    FMemo.SetOnFilterChecked([this](TObject*) { ShowFilterCount(); });
    Panel_Find->SetOnResize(notify(&TConsoleFindBar::Panel_FindResize));
    // The first layout, done by hand. It reads the buttons, the field, the label and the boxes, so
    // it has to come after they are all made.
    Panel_FindResize(Panel_Find);

    // Both timers start disabled. SearchFrom starts the count's timer, and RunFind starts the
    // find's when its first slice is not enough.
    Timer_FindCount = new TTimer(this);
    Timer_FindCount->SetEnabled(false);
    Timer_FindCount->SetOnTimer(notify(&TConsoleFindBar::Timer_FindCountTimer));
    Timer_Find = new TTimer(this);
    Timer_Find->SetEnabled(false);
    Timer_Find->SetInterval(CountingInterval);
    Timer_Find->SetOnTimer(notify(&TConsoleFindBar::Timer_FindTimer));
}

// The window may be going already; its pane goes after this, which it made first.
TConsoleFindBar::~TConsoleFindBar() {
    // The pane outlives the bar and would go on calling these callbacks; the filter one holds a
    // pointer to the bar.
    FMemo.SetHighlights({});
    FMemo.SetOnFilterChecked({});
}

bool TConsoleFindBar::Opened() const {
    return Panel_Find->Visible();
}

void TConsoleFindBar::Open() {
    Panel_Find->Show();
    Edit_Find->SetFocus();
    Edit_Find->SelectAll();
    // Comes after the panel is shown, as Highlight clears the marks while the bar is not open.
    Highlight();
}

void TConsoleFindBar::Close() {
    // A find still running is dropped, and the "Searching..." it showed with it. FSearch stays, so
    // the Find Next and Find Previous commands go on working with the bar closed.
    if (FFind) {
        CancelFind();
        ShowCountText("");
    }
    Panel_Find->Hide();
    Timer_FindCount->SetEnabled(false);
    FMemo.SetHighlights({});
    FForm.Edit_In->SetFocus();
}

// Covers just the options that shape the search itself; Filter and Invert are not among them.
TFindOptions TConsoleFindBar::Options() const {
    TFindOptions options;
    if (CheckBox_MatchCase->Checked())
        options.Include(foMatchCase);
    if (CheckBox_WholeWord->Checked())
        options.Include(foWholeWord);
    if (CheckBox_RegularExpression->Checked())
        options.Include(foRegularExpression);
    return options;
}

void TConsoleFindBar::MainMenu_Edit_FindClick(TObject*) {
    Open();
}

void TConsoleFindBar::MainMenu_Edit_FindNextClick(TObject*) {
    FindAgain(TFindDirection::Forward);
}

void TConsoleFindBar::MainMenu_Edit_FindPreviousClick(TObject*) {
    FindAgain(TFindDirection::Backward);
}

void TConsoleFindBar::Button_FindCloseClick(TObject*) {
    Close();
}

// Typing and the options find from the current match's start, so that a longer text keeps
// the match it extends.
void TConsoleFindBar::Edit_FindChange(TObject*) {
    // Drops the running find and the repeats queued behind it, as they belong to the old text.
    CancelFind();
    if (Filtering()) {
        ApplyFilter();
        return;
    }
    const TMemo& memo = FMemo;
    const std::optional<TTextMatch> current = CurrentMatch();
    // With "a" matched at 10, typing "ab" searches from 10 again and keeps a match there; starting
    // from the match's end would skip it. Without a current match, the selection's start is used.
    SearchFrom(current ? current->Start : static_cast<std::size_t>(memo.SelStart()));
}

void TConsoleFindBar::Edit_FindKeyPress(TObject*, char& Key) {
    if (Key != '\r')
        return;
    // A zeroed key counts as handled, so the field does nothing more with Enter.
    Key = 0;
    FindAgain(TFindDirection::Forward);
}

// Lays out the first row from the right edge inwards, and the field gets what is left. For a width
// of 400, a close button of 25, "Next" of 40, "Previous" of 60 and a count of 80, the left edges
// are 371, 327, 263 and 179, and the field runs from 4 to 175.
void TConsoleFindBar::Panel_FindResize(TObject*) {
    const int width = Panel_Find->ClientWidth();
    const int rowHeight = std::max(RowHeight, Edit_Find->Widget()->sizeHint().height());
    const auto hinted = [](const TControl* Control) {
        return Control->Widget()->sizeHint().width();
    };
    const int close = std::max(rowHeight, hinted(Button_FindClose));
    int right = width - Margin - close;
    Button_FindClose->SetBounds(right, Margin, close, rowHeight);
    for (TButton* button : {Button_FindNext, Button_FindPrevious}) {
        // As wide as the caption needs: a style's least button width would leave the count
        // and the field too little room in a narrow window.
        const QWidget* widget = button->Widget();
        const int buttonWidth =
            widget->fontMetrics().horizontalAdvance(Latin1(button->Caption())) + 2 * ButtonPadding;
        right -= Spacing + buttonWidth;
        button->SetBounds(right, Margin, buttonWidth, rowHeight);
    }
    const int count = CountWidth(right - Margin - Spacing);
    right -= Spacing + count;
    Label_FindCount->SetBounds(right, Margin, count, rowHeight);
    FitCountText(count);
    Edit_Find->SetBounds(Margin, Margin, std::max(right - Spacing - Margin, 0), rowHeight);
    // The check boxes below, in as many rows as the width needs.
    int left = Margin;
    int top = Margin + rowHeight + Spacing;
    for (TCheckBox* box : {CheckBox_MatchCase, CheckBox_WholeWord, CheckBox_RegularExpression,
                           CheckBox_Filter, CheckBox_Invert}) {
        const int boxWidth = hinted(box);
        // The first test keeps a box wider than the panel on its own row instead of leaving an
        // empty row above it. At a width of 200, a box of 90 at 4 puts the next at 98; if that one
        // is 100 wide it would end at 198, past 196, so it starts a new row.
        if (left > Margin && left + boxWidth > width - Margin) {
            left = Margin;
            top += rowHeight;
        }
        box->SetBounds(left, top, boxWidth, rowHeight);
        left += boxWidth + Spacing;
    }
    const int height = top + rowHeight + Margin;
    // Changing the height can bring another resize. The height worked out here does not depend on
    // the panel's current one, so the second pass finds them equal and stops.
    if (Panel_Find->Height() != height)
        Panel_Find->SetHeight(height);
}

void TConsoleFindBar::SearchFrom(std::size_t From) {
    // The old search goes first, so that an invalid pattern or an empty text leaves nothing of it
    // to find, count or highlight.
    FSearch.reset();
    FCurrent.reset();
    FCount.reset();
    const QString text = DecodeText(Edit_Find->Text(), Edit_Find->TextEncoding());
    if (!text.isEmpty()) {
        try {
            FSearch = std::make_shared<TextSearch>(text, Options(), FMemo.TextEncoding());
        } catch (const Exception& Error) {
            // A pattern being typed is often not valid yet: say so where the count goes.
            ShowCountText(Latin1Bytes(QString::fromStdString(Error.Message())), TCountLook::Failed);
        }
    }
    if (FSearch) {
        // Made before the find starts: a short find ends within StartFind, and ShowCount then
        // reads the count.
        FCount = std::make_unique<MatchCount>(FSearch);
        Timer_FindCount->SetInterval(CountingInterval);
        Timer_FindCount->SetEnabled(true);
        StartFind(From, TFindDirection::Forward);
    } else if (text.isEmpty()) {
        ShowCountText("");
    }
    Highlight();
}

void TConsoleFindBar::FindAgain(TFindDirection Direction) {
    // With the bar closed and nothing searched for yet, a repeat opens the bar instead.
    if (!Opened() && !FSearch) {
        Open();
        return;
    }
    if (!FSearch || Filtering())
        return;
    // Answered from the match of the find running, once it has found it.
    if (FFind) {
        // Queued rather than started, as the next find begins at a match not known yet. RunFind
        // takes the queue up in order.
        FFindsAsked.push_back(Direction);
        return;
    }
    const TMemo& memo = FMemo;
    const auto start = static_cast<std::size_t>(memo.SelStart());
    // Starts from the selection, so moving it changes where the next find begins. A selection at
    // 20 of length 5 gives 25 forward and 20 backward, so the selected match is not found again.
    const std::size_t from = Direction == TFindDirection::Forward
                                 ? start + static_cast<std::size_t>(memo.SelLength())
                                 : start;
    StartFind(from, Direction);
    Highlight();
}

void TConsoleFindBar::StartFind(std::size_t From, TFindDirection Direction) {
    FCurrent.reset();
    FFind = std::make_unique<SlicedFind>(FSearch, FMemo.Buffer(), From, Direction);
    // The first slice runs at once, so a find that fits in it is answered without the timer.
    RunFind();
}

void TConsoleFindBar::RunFind() {
    try {
        // Does one slice. If the find is unfinished, the timer calls back here for the next one;
        // the buffer is passed each time, as its lines may have changed in between.
        if (!FFind->Advance(FMemo.Buffer(), FindSlice)) {
            Timer_Find->SetEnabled(true);
            ShowCount();
            return;
        }
    } catch (const ESearchGaveUp& Error) {
        return ShowGaveUp(Error);
    }
    const std::optional<TTextMatch> match = FFind->Match();
    // Cleared before Found, because ShowCount reports "Searching..." for as long as FFind is set.
    FFind.reset();
    Timer_Find->SetEnabled(false);
    Found(match);
    // Each queued repeat goes on from the match just found: after one at 20 of length 5, a forward
    // repeat starts at 25. Without a match there is nothing to go on from, and the queue is
    // dropped.
    if (match && !FFindsAsked.empty()) {
        const TFindDirection next = FFindsAsked.front();
        FFindsAsked.erase(FFindsAsked.begin());
        StartFind(next == TFindDirection::Forward ? match->Start + match->Length : match->Start,
                  next);
    } else {
        FFindsAsked.clear();
    }
    Highlight();
}

void TConsoleFindBar::CancelFind() {
    FFind.reset();
    FFindsAsked.clear();
    Timer_Find->SetEnabled(false);
}

void TConsoleFindBar::Timer_FindTimer(TObject*) {
    if (FFind)
        RunFind();
    else
        Timer_Find->SetEnabled(false);
}

// Reached from a slice of the find or of the count. Either one giving up stops both, and the
// engine's message takes the count's place.
void TConsoleFindBar::ShowGaveUp(const ESearchGaveUp& Error) {
    CancelFind();
    FCurrent.reset();
    FCount.reset();
    Timer_FindCount->SetEnabled(false);
    ShowCountText(Error.Message() + ".", TCountLook::Failed);
}

void TConsoleFindBar::Found(std::optional<TTextMatch> Match) {
    FCurrent.reset();
    if (Match) {
        FMemo.ShowMatch(*Match);
        // Stored as a place, which stays the same when the buffer drops text from its start,
        // unlike the offset.
        FCurrent = TPlacedMatch{FMemo.Buffer().PlaceOf(Match->Start), Match->Length};
    }
    ShowCount();
}

// Turns the stored place back into an offset. A match at place 1050 is at offset 50 while the
// buffer's origin is 1000, and at 20 once it is 1030; with the origin at 1060 its text is gone and
// there is no current match.
std::optional<TTextMatch> TConsoleFindBar::CurrentMatch() const {
    const LineBuffer& buffer = FMemo.Buffer();
    if (!FCurrent || FCurrent->Place < buffer.Origin())
        return std::nullopt;
    return TTextMatch{static_cast<std::size_t>(FCurrent->Place - buffer.Origin()),
                      FCurrent->Length};
}

// A current match whose text the cap dropped has no rank: the count shows none until the next
// find.
void TConsoleFindBar::ShowCount() {
    const LineBuffer& buffer = FMemo.Buffer();
    const std::optional<TTextMatch> current = CurrentMatch();
    // Tested first, since a running find has no current match yet and would otherwise read as "No
    // matches". A finished count reads like "3 of 12".
    if (FFind)
        ShowCountText("Searching...");
    else if (!FCurrent)
        ShowCountText("No matches", TCountLook::Failed);
    else if (!current || !FCount->Done(buffer))
        ShowCountText("");
    else
        ShowCountText(std::to_string(FCount->RankOf(buffer, current->Start)) + " of " +
                      std::to_string(FCount->Total()));
}

void TConsoleFindBar::Timer_FindCountTimer(TObject*) {
    if (Filtering()) {
        ShowFilterCount();
        return;
    }
    // The timer stops itself once there is nothing to count or the bar is closed.
    if (!FCount || !Opened()) {
        Timer_FindCount->SetEnabled(false);
        return;
    }
    const LineBuffer& buffer = FMemo.Buffer();
    // The timer keeps running after the count is done, so that lines added later are noticed.
    if (FCount->Done(buffer))
        return;
    bool done = false;
    try {
        done = FCount->Advance(buffer, CountSlice);
    } catch (const ESearchGaveUp& Error) {
        return ShowGaveUp(Error);
    }
    Timer_FindCount->SetInterval(done ? CountedInterval : CountingInterval);
    // A count made anew, as lines come and go, takes back the rank shown until it is done.
    ShowCount();
}

// Hands the pane a callback that finds the matches of the range being painted. It holds its own
// copies of the search and the current match, so this has to be called again whenever either
// changes.
void TConsoleFindBar::Highlight() {
    TMemo& memo = FMemo;
    if (!FSearch || !Opened()) {
        memo.SetHighlights({});
        return;
    }
    memo.SetHighlights(
        [&memo, search = FSearch, current = FCurrent](std::size_t From, std::size_t To) {
            const LineBuffer& buffer = memo.Buffer();
            std::vector<TTextHighlight> highlights;
            // An empty buffer has no last line: LineCount() - 1 would wrap around to a huge
            // number.
            if (buffer.LineCount() == 0)
                return highlights;
            const std::size_t last = std::min(buffer.LineOf(To), buffer.LineCount() - 1);
            const auto deadline = std::chrono::steady_clock::now() + HighlightSlice;
            // The time is checked between lines, so a line once begun is searched to its end.
            for (std::size_t line = buffer.LineOf(From);
                 line <= last && std::chrono::steady_clock::now() < deadline; ++line) {
                const std::string_view text = buffer.Line(line);
                const std::size_t start = buffer.LineStart(line);
                try {
                    for (auto match = search->FirstInLine(text, 0); match;
                         match = search->FirstInLine(text, match->End)) {
                        // The search works in offsets within the line: a match from 3 to 7 in a
                        // line starting at 100 becomes start 103, length 4.
                        const TTextMatch found{start + match->Start, match->End - match->Start};
                        // Compared by place, so the mark stays on its match when lines are dropped
                        // before a paint.
                        const bool isCurrent = current &&
                                               current->Place == buffer.PlaceOf(found.Start) &&
                                               current->Length == found.Length;
                        highlights.push_back({found.Start, found.Length, isCurrent});
                    }
                } catch (const ESearchGaveUp&) {
                    // The line keeps the matches found before the engine gave up on it.
                }
            }
            return highlights;
        });
}

} // namespace console
