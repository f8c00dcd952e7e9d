#pragma once

#include <vcl/Classes.h>
#include <vcl/Controls.h>
#include <vcl/Export.h>
#include <vcl/FillAhead.h>
#include <vcl/LineBuffer.h>
#include <vcl/MouseEvents.h>
#include <vcl/ScrollStyle.h>
#include <vcl/TextEncoding.h>
#include <vcl/TextHighlight.h>
#include <vcl/TextSearch.h>

#include <QColor>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QPoint>

namespace vcl {

class LineViewWidget;

// A click on a link in a memo's text: its target (an address or a path) and its line and
// column, 0 where it has none.
using TLinkEvent =
    std::function<void(TObject* Sender, const std::string& Target, int Line, int Column)>;
using TZoomEvent = std::function<void(TObject* Sender, int Percent)>;

// A read-only multi-line text view made for many lines.
//
// Its text is the lines added, each followed by carriage return and line feed; SelStart,
// SelLength and GetTextLen count those two characters. Lines() are the display lines: while
// WordWrap is on, a line wider than the view is shown, and counted, as several display lines
// (see LineBuffer for the rule); an empty last line is not counted. A line break inside an
// added line (CR LF, or a CR or an LF alone) ends a line there. Bytes are shown as Latin-1,
// control characters as spaces; with the UTF-8 encoding they are shown as UTF-8 instead (see
// TextEncoding).
//
// The user selects with mouse and keyboard and copies with Ctrl+C; the view takes no typed
// text. Adding a line while the last line is visible keeps the last line visible.
class TEXTCONSOLEKIT_EXPORT TMemo : public TControl {
public:
    // Characters the view holds at most, line breaks included, unless SetCapacity says else.
    static constexpr std::size_t DefaultCapacity = LineBuffer::DefaultCapacity;

    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    // The display lines. Add appends a line; Delete(Index) removes display line Index (its
    // characters, and its line break when it is the only display line of its line) in time
    // for the shorter of the text before and after it; Insert(Index, S) puts S as a line
    // at the start of display line Index. Owned by the memo.
    TStrings* Lines() const { return FLines.get(); }
    // Appends Line as Lines()->Add does, without a copy of it or the count of the lines.
    void AppendLine(std::string_view Line);
    // Appends Line as AppendLine(Line) does, painted in the colour of line kind Kind, 1 to 4
    // (0 is a plain line; another raises vcl::Exception): its text, and everything that reads
    // it, is the same as a plain line's. Under AnsiColors a run that its SGR sequences colour
    // keeps that colour; the rest of the line has the kind's.
    void AppendLine(std::string_view Line, int Kind);
    // The colour that lines of Kind (1 to 4) are painted in, lines shown already included. An
    // invalid colour, the default, takes it from the palette: blue, amber, red and grey, as
    // dark or as light as it takes to read on the Base colour at a contrast ratio (WCAG 2) of
    // at least 4.5:1.
    QColor LineKindColor(int Kind) const;
    void SetLineKindColor(int Kind, const QColor& Value);
    // The last display line's text, as Lines()->Strings(Lines()->Count() - 1) reads it but
    // without a copy: valid until the text changes. Empty without lines.
    std::string_view LastDisplayLine() const;
    // Fills with the display lines as saving writes them, each followed by carriage return and
    // line feed (for WriteFilled). The view must not change while it fills.
    TFill SavedText() const;

    // Removes display lines 0 to Count - 1, leaving what deleting them from Count - 1 down to 0
    // leaves; in time for what is removed when the block ends with a whole line, as Select All
    // and Select To Line mark it. See LineBuffer.
    void DeleteFirstLines(int Count);
    void Clear();

    int GetTextLen() const;
    std::string Text() const;
    // Copies at most BufSize - 1 characters of the text and a terminating zero into Buffer;
    // returns the number of characters copied.
    int GetTextBuf(char* Buffer, int BufSize) const;

    // Adding a line that would make the text longer raises "Unable to insert a line" and adds
    // nothing, unless MaxLines is set: then the oldest lines make room. At most INT_MAX. The
    // default is DefaultCapacity.
    std::size_t Capacity() const;
    void SetCapacity(std::size_t Value);
    // The most lines the view keeps, counted as added (logical lines, not display lines): a
    // line beyond it drops the oldest, at once when set lower. The selection keeps to its
    // text, and a view scrolled up keeps showing its top text, until that text goes. The
    // default is 0, no limit.
    std::size_t MaxLines() const;
    void SetMaxLines(std::size_t Value);

    // A place names a character by the text store's own count rather than by its position: it
    // keeps naming that character while lines are added and while top lines are dropped
    // (MaxLines, DeleteFirstLines); other edits may renumber it. See LineBuffer::PlaceOf.
    std::uint64_t PlaceOf(int Position) const;
    // The position of Place, clipped to the text; -1 when its character was dropped.
    int PositionOf(std::uint64_t Place) const;
    // The display line that holds the character at Position; Lines()->Count() for the end.
    int LineAt(int Position) const;
    // The position after display line Index (clipped to the display lines), and after its line
    // break when it ends its line; 0 without text.
    int LineEnd(int Index) const;

    // Setting SelStart empties the selection; setting SelLength selects from SelStart on. Both
    // are clipped to the text.
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    void SelectAll();
    // Puts the selection on the clipboard with the platform's line ends (LF).
    void CopyToClipboard();
    // Copies the selection and removes it; does nothing while ReadOnly.
    void CutToClipboard();

    // The default is false.
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    // A change keeps the text and returns selection and scroll position to the start. The
    // default is true.
    bool WordWrap() const;
    void SetWordWrap(bool Value);
    // A horizontal scroll bar covers the longest line while WordWrap is off. A change keeps
    // the text and returns selection and scroll position to the start. The default is ssNone.
    TScrollStyle ScrollBars() const;
    void SetScrollBars(TScrollStyle Value);
    // Whether the Tab key reaches the view. The default is true.
    bool TabStop() const;
    void SetTabStop(bool Value);
    // Whether the selection disappears while the view has no focus. The default is true.
    bool HideSelection() const;
    void SetHideSelection(bool Value);
    // teUtf8 shows each valid UTF-8 sequence as its character in the font that has it, and
    // each other byte as U+FFFD; lines wrap between characters, selections take in whole
    // characters and copying puts the decoded text on the clipboard. Positions, lengths and
    // the text itself stay bytes. A change keeps the text. The default is teLatin1.
    TTextEncoding TextEncoding() const;
    void SetTextEncoding(TTextEncoding Value);
    // Lines added from now on have their escape sequences removed, and show the colours and
    // attributes that their SGR sequences set (see ParseAnsiLine): the text, Lines() and
    // everything that reads them have the text without sequences. Lines added before keep
    // their look. The default is false.
    bool AnsiColors() const;
    void SetAnsiColors(bool Value);

    // The text, for reading its lines (as a find does). LineViewFind.cpp holds these five.
    const LineBuffer& Buffer() const;
    // Selects Length characters from Start and scrolls them into view as the user's own moves
    // do: a view taken away from the last line so stops following new lines.
    void SelectAndShow(std::size_t Start, std::size_t Length);
    // Selects and shows the first match of Search from text position From on (with Backward
    // the last one before it), wrapping around the ends of the text; returns it, if any. A
    // match outside the middle third of the rows shown is scrolled to their middle.
    std::optional<TTextMatch> FindMatch(const TextSearch& Search, std::size_t From,
                                        TFindDirection Direction);
    // Selects and shows a match found, as FindMatch does.
    void ShowMatch(const TTextMatch& Match);
    // Highlights drawn under the text of the rows shown; an empty source draws none.
    void SetHighlights(THighlightSource Source);

    // Shows only the lines that Search matches, or with Invert those it does not; null, the
    // default, shows every line. The text stays whole: Lines(), Text(), saving and finding
    // see every line, while the rows, the caret's moves and copying take the lines shown.
    // The lines are checked a slice at a time between events, lines added later as they
    // come; OnFilterChecked is told once every line is checked. LineViewFilter.cpp holds these.
    void SetFilter(std::shared_ptr<const TextSearch> Search, bool Invert);
    bool Filtered() const;
    // The lines shown so far (every line without a filter), and whether every line is checked.
    std::size_t ShownLines() const;
    bool FilterDone() const;
    // The lines checked that the filter's regular expression was too complex to search
    // (vcl::ESearchGaveUp): they are shown whatever they hold.
    std::size_t FilterGaveUp() const;
    TNotifyEvent OnFilterChecked() const { return FOnFilterChecked; }
    void SetOnFilterChecked(TNotifyEvent Value) { FOnFilterChecked = std::move(Value); }

    // Repaints the view; its first visible line, caret and selection stay where they are.
    void ScrollBy(int DeltaX, int DeltaY);
    // The display line shown at the top.
    int TopLine() const;
    // A point of the text area, as the mouse events give it, on the screen.
    QPoint ClientToScreen(int X, int Y) const;
    // Brings the last line into view and follows new lines again, as the user's own scroll to
    // the end does.
    void ShowEnd();

    void WindowRecreated() override;

    // The link under the pointer is underlined, and a click on it runs OnLinkClick: http,
    // https and file addresses, and files' places as compilers print them (path:line or
    // path:line:column). The default is false.
    bool Links() const;
    void SetLinks(bool Value);
    // A left click on a link that selects nothing, without a drag: Target is the address or
    // the path; Line and Column are 0 where the link has none.
    TLinkEvent OnLinkClick() const { return FOnLinkClick; }
    void SetOnLinkClick(TLinkEvent Value) { FOnLinkClick = std::move(Value); }

    TMouseEvent OnMouseUp() const { return FOnMouseUp; }
    void SetOnMouseUp(TMouseEvent Value) { FOnMouseUp = std::move(Value); }
    // After a key was released while the view had the focus, as after keys that select.
    TKeyEvent OnKeyUp() const { return FOnKeyUp; }
    void SetOnKeyUp(TKeyEvent Value) { FOnKeyUp = std::move(Value); }
    // The text's size in percent of the font's, from 50 to 400; the font stays as it is. The
    // view keeps its top line at the top, or the end in view. The default is 100.
    int Zoom() const;
    void SetZoom(int Value);
    // Ctrl with the wheel, plus, equals, minus or 0 ask for a zoom, within 50 and 400; without
    // a handler the memo takes it itself.
    TZoomEvent OnZoomRequest() const { return FOnZoomRequest; }
    void SetOnZoomRequest(TZoomEvent Value) { FOnZoomRequest = std::move(Value); }
    // After a right-button release (and its OnMouseUp) and for the Menu key and Shift+F10.
    TContextPopupEvent OnContextPopup() const { return FOnContextPopup; }
    void SetOnContextPopup(TContextPopupEvent Value) { FOnContextPopup = std::move(Value); }

private:
    LineViewWidget* FView;
    std::unique_ptr<TStrings> FLines;
    TMouseEvent FOnMouseUp;
    TKeyEvent FOnKeyUp;
    TLinkEvent FOnLinkClick;
    TContextPopupEvent FOnContextPopup;
    TZoomEvent FOnZoomRequest;
    TNotifyEvent FOnFilterChecked;
};

} // namespace vcl
