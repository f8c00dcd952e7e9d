#pragma once

#include "LineColors.h"
#include "LineKindColors.h"
#include "LineViewRows.h"
#include "LinkFinder.h"
#include <vcl/LineBuffer.h>
#include <vcl/MouseEvents.h>
#include <vcl/ScrollStyle.h>
#include <vcl/TextHighlight.h>
#include <vcl/TextSearch.h>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QSize>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vcl {

class LineFilter;
class LineViewAnnouncer;
class LineViewCharacters;
class RowPictures;
struct TRowPictureKey;

// The Qt side of TMemo: it holds the text, the selection and the scroll position, paints the
// visible display lines and takes mouse and keyboard input. Scroll bar ranges are brought up
// to date lazily (see TViewState) and lines added are painted once a frame, so that adding a
// line costs no more than storing it.
// Painting lives in LineViewPaint.cpp, mouse and keyboard input in LineViewInput.cpp.
class LineViewWidget : public QAbstractScrollArea {
public:
    // Pixels between the view's edges and its text, left and right.
    static constexpr int TextMargin = 2;

    LineViewWidget();
    ~LineViewWidget() override;

    // The text and its display lines. While the view is hidden they are at the width of its
    // last layout: call EnsureLaidOut first to read display lines at the current size.
    const LineBuffer& Buffer() const { return FBuffer; }
    // The rows shown: every display line, or those of the lines that the filter shows.
    const LineViewRows& Rows() const { return FRows; }
    // Qt lays out a hidden scroll area only when it is shown; this lays it out now when its
    // size changed since, so that display lines follow a size given while hidden.
    void EnsureLaidOut();
    void SetCapacity(std::size_t Value) { FBuffer.SetCapacity(Value); }
    // Lines dropped from the top by the cap take the selection's text with them; a view
    // scrolled up keeps its top text until that goes too.
    void SetMaxLines(std::size_t Value);

    // A line of Kind (see TMemo::AppendLine) is painted in that kind's colour.
    void AddLine(std::string_view S, std::uint8_t Kind = 0);
    void InsertLine(std::size_t Position, std::string_view S);
    void DeleteDisplayLine(std::size_t Index);
    void DeleteFirstDisplayLines(std::size_t Count);
    void RemoveText(std::size_t Start, std::size_t End);
    void ClearText();

    std::size_t SelStart() const;
    std::size_t SelLength() const;
    // Anchor stays, Caret moves; both are clipped to the text. Does not scroll.
    void SetSelection(std::size_t Anchor, std::size_t Caret);
    // The end of the selection that moves.
    std::size_t Caret() const { return FCaret; }
    void CopySelection() const;
    void CutSelection();

    // For assistive technology (LineViewAccessible.cpp): the text as it reads it, a position's
    // character in viewport coordinates (null outside the rows in view), the position at a
    // viewport point, and scrolling a position's row into view.
    const LineViewCharacters& Characters() const { return *FCharacters; }
    QRect CharacterRect(std::size_t Position);
    std::size_t PositionAt(QPoint Point);
    void ShowPosition(std::size_t Position);

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool WordWrap() const { return FBuffer.WordWrap(); }
    void SetWordWrap(bool Value);
    TScrollStyle ScrollBars() const;
    void SetScrollBars(TScrollStyle Value);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    // Keeps the text's bytes; the selection's edges move to character boundaries.
    void SetTextEncoding(TTextEncoding Value);
    // Lines added from now on show their SGR colours and lose their escape sequences (see
    // ParseAnsiLine); lines already added stay as they are. The default is false.
    bool AnsiColors() const { return FAnsiColors; }
    void SetAnsiColors(bool Value) { FAnsiColors = Value; }
    // The styles of the coloured lines, by logical line.
    const LineColors& Colors() const { return FColors; }
    // See TMemo::LineKindColor.
    QColor LineKindColor(int Kind) const;
    void SetLineKindColor(int Kind, const QColor& Value);

    // Repaints the whole view soon; a repaint already pending is not asked for again.
    void RepaintAll();
    // Repaints the whole view at the next frame (see ScheduleFrame).
    void RepaintAtNextFrame();
    // Does now what the pending frame would do: applies the layout and asks Qt to paint what
    // it changed. For callers that look at the view right after adding lines.
    void PaintPendingFrame();

    // Selection and scroll position back to the start of the text.
    void ResetToStart();
    // The display line at the top, once the pending layout is applied.
    std::size_t TopLine();
    // Scrolls to the end at the next frame and follows new lines again, as the user's own
    // scroll to the end does.
    void ShowEnd();

    // Called after a mouse button was released over the view, in viewport coordinates.
    std::function<void(TMouseButton, TShiftState, int X, int Y)> MouseUp;
    // Called after a key was released while the view had the focus.
    std::function<void(int Key, TShiftState)> KeyUp;
    // The text's size in percent of the font's (LineViewZoom.cpp); the font itself, which the
    // window shares, stays as it is. A change keeps the top line at the top, or the end in view.
    int Zoom() const { return FZoom; }
    void SetZoom(int Percent);
    // Called with the zoom that Ctrl with the wheel, plus, equals, minus or 0 asks for, already
    // within MinZoom and MaxZoom.
    std::function<void(int Percent)> ZoomRequested;
    static constexpr int MinZoom = 50;
    static constexpr int MaxZoom = 400;

    // Called after MouseUp for the right button, and for the Menu key and Shift+F10, with the
    // point in viewport coordinates (LineViewContextMenu.cpp).
    std::function<void(QPoint)> ContextMenu;

    // Links (LineViewLinks.cpp): while on, the link under the pointer (see FindLinks) is
    // underlined and the pointer shows a hand; a left click on one that selects nothing, without
    // a drag or Shift, calls LinkActivated. Links are found only in the line under the pointer,
    // as it moves and as the view paints. The default is false.
    bool Links() const { return FLinks; }
    void SetLinks(bool Value);
    std::function<void(const TTextLink&)> LinkActivated;
    // A link with its text positions, End after its last byte.
    struct TPlacedLink {
        std::size_t Start = 0;
        std::size_t End = 0;
        TTextLink Link;

        bool operator==(const TPlacedLink&) const = default;
    };
    // The links of the lines in the rows in view, in their order, found now.
    std::vector<TPlacedLink> LinksInView();
    // The link's rectangles in the viewport, one per row of it in view.
    std::vector<QRect> LinkRects(std::size_t Start, std::size_t End);

    // Highlights drawn under the text of the rows shown (LineViewFind.cpp).
    void SetHighlights(THighlightSource Source);
    // Selects from Anchor to Caret and scrolls the caret into view as the user's own moves do.
    void SelectAndShow(std::size_t Anchor, std::size_t Caret);
    // Selects as SelectAndShow does, and scrolls a selection that starts outside the middle
    // third of the rows shown to their middle, so that it shows with what is around it.
    void SelectAndCentre(std::size_t Anchor, std::size_t Caret);

    // The filter (LineViewFilter.cpp): shows only the lines that Search matches, or with
    // Invert those it does not; null shows every line. The lines are checked a slice at a
    // time between events, lines added later as they come; FilterChecked is called once every
    // line is checked.
    void SetFilter(std::shared_ptr<const TextSearch> Search, bool Invert);
    const LineFilter* Filter() const { return FFilter.get(); }
    // The lines shown so far: every line without a filter.
    std::size_t ShownLines() const;
    // Whether every line is checked by the filter; true without one.
    bool FilterDone() const;
    std::function<void()> FilterChecked;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool event(QEvent* Event) override;
    void scrollContentsBy(int DeltaX, int DeltaY) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    // The scroll bars' own input applies the pending layout first, so that it moves the view
    // from where it stands rather than from where the last frame left it.
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void timerEvent(QTimerEvent* Event) override;

private:
    struct TPlace {
        std::size_t Position = 0;
        bool AtLineEnd = false; // at a wrap break, the caret shows at the end of the upper line
    };
    enum class TMove { Jump, Extend };

    void ApplyScrollBars(TScrollStyle Value);
    // Measuring a font costs a few milliseconds. A hidden view measures a font given to it when
    // it is polished or shown, or when its layout is read (EnsureLaidOut): the fonts it passes
    // through while its window is built or taken apart are not measured.
    void MeasurePendingFont();
    void ViewportResized();
    void MarkLayoutDirty();
    // Lines added are painted at the display's pace: at most once per refresh interval of the
    // screen, however many lines come in between.
    void ScheduleFrame();
    void RepaintNewRows();
    std::size_t ViewTop() const;
    bool LastLineVisible(int Rows) const;
    // Before a change that wraps the text anew: a view that showed the last line at its last
    // layout keeps showing it.
    void KeepEndInSight();
    // Remembers the text at the top before a change that wraps the text anew.
    void SaveTopAnchor();
    // After an edit: the next layout puts Position at the top.
    void KeepTopAt(std::size_t Position);
    void FlushLayout();
    void AfterRemoval(std::size_t Start, std::size_t TopPosition);
    // Before and after a change that may drop the top lines (MaxLines): positions follow their
    // text, which lay at Origin before.
    void BeforeDroppingTop();
    void AfterDroppingTop(std::uint64_t Origin);
    std::size_t TopPosition() const;
    int FullRows() const;

    TPlace PlaceAt(QPoint Point) const;
    TPlace PlaceInRow(std::size_t Row, double X) const;
    std::size_t CaretRow() const;
    double CaretX() const;
    void MoveCaret(TPlace Place, TMove Move);
    void EnsureCaretVisible();
    void SelectWordAt(std::size_t Position);
    std::size_t PreviousPosition(std::size_t Position) const;
    std::size_t NextPosition(std::size_t Position) const;
    bool HandleMovementKey(QKeyEvent* Event);
    // Ctrl with plus, equals, minus or 0.
    bool HandleZoomKey(QKeyEvent* Event);
    // Ctrl with the wheel, a step a notch.
    bool HandleZoomWheel(QWheelEvent* Event);
    void RequestZoom(int Percent);
    // The font the text is drawn in: the view's font at the zoom.
    QFont ZoomedFont() const;
    // The Menu key and Shift+F10 open the context menu at the caret.
    bool HandleContextMenuKey(QKeyEvent* Event);
    void OpenContextMenu(QPoint At);
    void RestartBlink();

    // Links (LineViewLinks.cpp).
    std::optional<TPlacedLink> LinkAt(QPoint Point);
    // The pointer moved to Point over the viewport, or left it (nullopt).
    void PointerMoved(std::optional<QPoint> Point);
    void ShowHoveredLink(std::optional<std::pair<std::size_t, std::size_t>> Span);
    void PaintHoveredLink(QPainter& Painter);
    void LinkPressed(QPoint Point);
    void LinkReleased(const QMouseEvent& Event);

    std::vector<TTextHighlight> HighlightsOfRows(std::size_t First, std::size_t Last) const;
    void PaintHighlights(class QPainter& Painter, const LineBuffer::TDisplayLine& Line, int Y,
                         const std::vector<TTextHighlight>& Highlights) const;
    // What the pictures of the rows in view show, less what is each row's own.
    TRowPictureKey RowPictureKey() const;
    // Draws the text runs of a display row, its selection included, at Y.
    void PaintLine(class QPainter& Painter, const LineBuffer::TDisplayLine& Line, int Y,
                   std::size_t SelFrom, std::size_t SelTo) const;

    // Colour runs (LineViewColors.cpp). A row's text in one look, up to column End of its
    // display line; Back is invalid where the pane's background shows.
    struct TRowLook {
        std::size_t End = SIZE_MAX;
        QColor Text;
        QColor Back;
        std::uint8_t Attributes = 0; // TAnsiAttribute bits
    };
    // The looks of a display line from its start on: one look, Text, for a plain line.
    std::vector<TRowLook> RowLooks(const LineBuffer::TDisplayLine& Line, const QColor& Text) const;
    // Draws Bytes, Width wide, as Look says, but in Pen's colour.
    void DrawInLook(QPainter& Painter, std::string_view Bytes, QPointF Origin, double Width,
                    const TRowLook& Look, const QColor& Pen) const;
    void AddAnsiLine(std::string_view S);
    void AddKindLine(std::string_view S, std::uint8_t Kind);
    // Keeps the colour runs in step with the text.
    void ColorsRemoving(std::size_t Start, std::size_t End);

    // The filter's side of the changes of the text (LineViewFilter.cpp).
    void FilterLinesAdded();
    void FilterDroppingTop(std::size_t End);
    // After an edit that renumbers the lines: every line is checked anew.
    void FilterAfterEdit();
    // Checks a slice of lines, and asks for the next slice unless all are checked.
    void FilterSlice();
    // The shown text from Start, Length characters, as copying takes it.
    std::string ShownText(std::size_t Start, std::size_t Length) const;
    // Position, or when it lies in a hidden line the start of the next shown row; and the end
    // of the previous shown row.
    std::size_t ShownForward(std::size_t Position) const;
    std::size_t ShownBackward(std::size_t Position) const;
    // Inserts as LineBuffer::Insert does, S parsed as AddAnsiLine parses it when AnsiColors.
    std::size_t InsertText(std::size_t Position, std::string_view S);

    // UTF-8 text beyond ASCII, character by character (LineViewUtf8.cpp).
    void MeasureCharacters();
    void PaintUtf8Line(QPainter& Painter, const LineBuffer::TDisplayLine& Line, int Y,
                       std::size_t SelFrom, std::size_t SelTo) const;
    // The glyphs that show Code, from whichever font has them, with their offsets from the
    // character's place on the baseline; laid out once per character and font.
    struct TCharacterGlyphs {
        QRawFont Font;
        QList<quint32> Indexes;
        QList<QPointF> Offsets;
    };
    const std::vector<TCharacterGlyphs>& GlyphsOf(char32_t Code) const;
    TPlace PlaceInUtf8Row(const LineBuffer::TDisplayLine& Line, double X) const;
    // The boundaries of the character that holds Position; Position itself under Latin-1.
    std::size_t CharacterStart(std::size_t Position) const;
    std::size_t CharacterEnd(std::size_t Position) const;
    // Position moved to the character boundary that Boundary finds in its line under UTF-8.
    std::size_t SnapToCharacter(std::size_t Position,
                                std::size_t (*Boundary)(std::string_view, std::size_t)) const;
    // Widens the selection to whole characters; an empty one moves to its character's start.
    void SnapSelection();
    void DrawText(QPainter& Painter, std::string_view Bytes, QPointF Origin) const;
    QString DisplayString(std::string_view Bytes) const;

    LineBuffer FBuffer;
    std::unique_ptr<LineFilter> FFilter;
    LineViewRows FRows{FBuffer};
    QBasicTimer FFilterSlice;
    std::unique_ptr<LineViewCharacters> FCharacters;
    std::unique_ptr<LineViewAnnouncer> FAnnouncer;
    LineColors FColors;
    bool FAnsiColors = false;
    // The host's colours of the line kinds; invalid ones come from the palette.
    std::array<QColor, LineKindCount> FLineKindColors;
    // The palette's colours of the kinds, as LineKindColor last worked them out for a Base.
    mutable std::array<QColor, LineKindCount> FDefaultKindColors;
    mutable std::optional<QRgb> FDefaultKindColorsBase;
    THighlightSource FHighlights;
    std::size_t FAnchor = 0;
    std::size_t FCaret = 0;
    bool FCaretAtLineEnd = false;
    double FDesiredX = -1; // the column that Up and Down keep, or -1 for the caret's own
    bool FReadOnly = false;
    bool FHideSelection = true;

    QFont FDrawFont;
    QRawFont FRawFont;
    mutable std::unordered_map<char32_t, std::vector<TCharacterGlyphs>> FCharacterGlyphs;
    // The glyphs beyond ASCII of one font that a paint gathers before it draws them at once.
    mutable QList<quint32> FBatchGlyphs;
    mutable QList<QPointF> FBatchPositions;
    std::array<quint32, 256> FGlyphs{};
    bool FGlyphsComplete = false;
    mutable QList<quint32> FRunGlyphs;
    mutable QList<QPointF> FRunPositions;
    std::array<QChar, 256> FDisplayChars;
    // The rows in view as last painted; forgotten when the layout changes (MarkLayoutDirty).
    std::unique_ptr<RowPictures> FRowPictures;
    bool FFontPending = true;
    int FZoom = 100;
    // Wheel turns of less than a notch, as touch pads give them, until they make one.
    int FZoomWheelRest = 0;
    int FLineHeight = 1;
    double FAscent = 0;
    double FAverageAdvance = 1;

    // Where the view stands between a change and the layout that applies it (FlushLayout,
    // which runs when the view is shown, before painting, before mouse and keyboard input and
    // before the scroll position is read).
    //
    // LayoutDirty: a layout is pending. Set, with a repaint, by every change of the text,
    //   the size, the font, the wrapping, the scroll bars or the encoding (MarkLayoutDirty),
    //   and with a frame by AddLine; cleared by FlushLayout.
    // FollowEnd: the pending layout scrolls to the end. AddLine sets it while Following or
    //   while the last line is in sight; a rewrap (resize, font, encoding) sets it when the
    //   last line was in sight at the last layout (KeepEndInSight). Edits that keep a top
    //   line clear it (KeepTopAt), as do the user's scrolling while the layout is pending and
    //   FlushLayout.
    // TopAnchor: the text position the pending layout puts at the top, unless FollowEnd is
    //   set. Saved before a rewrap (SaveTopAnchor), before the cap may drop top lines
    //   (BeforeDroppingTop; it then moves back with its text) and by edits (KeepTopAt);
    //   cleared with FollowEnd. While it is set, it is the view's top (ViewTop, TopPosition),
    //   since the scroll bar still counts the display lines of the last layout.
    // Following: new lines bring the view to the end. Only the user's scrolling changes it:
    //   scrolling away from the end stops following, scrolling back to the end follows again.
    // ScrollingByProgram: the view moves its own scroll bars, which is no scrolling by the
    //   user; set while it does, by a QScopedValueRollback.
    // Rows: full rows at the last layout or resize; whether the last line was in sight before
    //   a resize is judged at the rows it was shown at.
    // RepaintPending: since RepaintAll, no paint has covered the whole view; RepaintAll asks
    //   Qt only once until then. While it is set, a scroll repaints the whole view instead of
    //   moving its picture.
    // Painting: a paint event is running; a layout applied in it moves the view under it.
    // RepaintAtFrame: the next frame repaints the whole view (RepaintAtNextFrame).
    // PaintedRows: the display lines that the view's picture shows, or that a paint asked for
    //   will show: AddLine leaves the rows from here on blank until the next frame paints them.
    //   Set by RepaintAll and by every frame.
    // HiddenSize: the size at which the hidden view was last laid out (EnsureLaidOut).
    struct TViewState {
        bool LayoutDirty = false;
        bool FollowEnd = false;
        std::optional<std::size_t> TopAnchor;
        bool Following = true;
        bool ScrollingByProgram = false;
        int Rows = 1;
        bool RepaintPending = false;
        bool Painting = false;
        bool RepaintAtFrame = false;
        std::size_t PaintedRows = 0;
        QSize HiddenSize;
    };
    TViewState FState;

    // Links: whether they are on; the pointer over the viewport while they are; the link under
    // it as last shown (text positions); where the left button went down.
    bool FLinks = false;
    std::optional<QPoint> FPointer;
    std::optional<std::pair<std::size_t, std::size_t>> FHoveredLink;
    std::optional<QPoint> FLinkPress;

    bool FDragging = false;
    QPoint FDragPoint;
    QBasicTimer FAutoScroll;
    QBasicTimer FBlink;
    QBasicTimer FFrame;
    bool FCaretShown = true;
};

} // namespace vcl
