#include "LineViewWidget.h"

#include "LineFilter.h"
#include "LineViewAccessible.h"
#include "LineViewAnnouncer.h"
#include "LineViewCharacters.h"
#include "RowPictures.h"

#include <vcl/Guard.h>
#include <vcl/TextCodec.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

std::string WithLinuxLineEnds(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i)
        if (!(Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n'))
            out.push_back(Text[i]);
    return out;
}

} // namespace

LineViewWidget::LineViewWidget()
    : FCharacters(std::make_unique<LineViewCharacters>(FBuffer))
    , FAnnouncer(std::make_unique<LineViewAnnouncer>(*this, *FCharacters))
    , FRowPictures(std::make_unique<RowPictures>()) {
    LineViewAccessible::InstallFactory();
    FBuffer.SetOnRemoving(
        [this](std::size_t Start, std::size_t End) { ColorsRemoving(Start, End); });
    FBuffer.SetOnDroppingOldest([this](std::size_t End) {
        FAnnouncer->DroppingTop(End);
        FilterDroppingTop(End);
    });
    viewport()->setCursor(Qt::IBeamCursor);
    // Every paint covers its area with rows and the base colour below them.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    ApplyScrollBars(ssNone);
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
}

LineViewWidget::~LineViewWidget() = default;

void LineViewWidget::EnsureLaidOut() {
    MeasurePendingFont();
    if (isVisible() || size() == FState.HiddenSize)
        return;
    FState.HiddenSize = size();
    QResizeEvent resize(size(), size());
    QCoreApplication::sendEvent(this, &resize);
    ViewportResized();
}

void LineViewWidget::RepaintAll() {
    if (FState.RepaintPending)
        return;
    FState.RepaintPending = true;
    // Rows added from here on are painted by the whole repaint, if it comes after them, or
    // else by the frame after them.
    FState.PaintedRows = FBuffer.LayoutApplied() ? FRows.Count() : 0;
    viewport()->update();
}

void LineViewWidget::RepaintAtNextFrame() {
    FState.RepaintAtFrame = true;
    ScheduleFrame();
}

void LineViewWidget::ScheduleFrame() {
    // A hidden view is painted whole once it is shown.
    if (FFrame.isActive() || !isVisible())
        return;
    const QScreen* shown = screen();
    const double rate = shown && shown->refreshRate() > 0 ? shown->refreshRate() : 60.0;
    FFrame.start(std::max(1, static_cast<int>(1000.0 / rate)), this);
}

void LineViewWidget::PaintPendingFrame() {
    if (!FFrame.isActive())
        return;
    FFrame.stop();
    if (FState.RepaintAtFrame) {
        FState.RepaintAtFrame = false;
        RepaintAll();
    }
    FlushLayout();
    RepaintNewRows();
}

// The rows added since the picture was last brought up to date are blank in it; the rows
// above them are right, wherever a scroll has moved them.
void LineViewWidget::RepaintNewRows() {
    const std::size_t count = FRows.Count();
    if (!FState.RepaintPending && FState.PaintedRows < count) {
        const auto top = static_cast<std::size_t>(verticalScrollBar()->value());
        const std::size_t rowsAbove = std::max(FState.PaintedRows, top) - top;
        const int height = viewport()->height();
        if (rowsAbove < static_cast<std::size_t>(height / FLineHeight + 1)) {
            const int y = static_cast<int>(rowsAbove) * FLineHeight;
            viewport()->update(QRect(0, y, viewport()->width(), height - y));
        }
    }
    FState.PaintedRows = count;
}

void LineViewWidget::MarkLayoutDirty() {
    FState.LayoutDirty = true;
    FRows.Invalidate();
    FRowPictures->Clear();
    RepaintAll();
}

std::size_t LineViewWidget::ViewTop() const {
    return FState.TopAnchor ? FRows.RowAt(*FState.TopAnchor)
                            : static_cast<std::size_t>(verticalScrollBar()->value());
}

// Whether the view, Rows display lines high, shows the last line where the next layout puts it.
bool LineViewWidget::LastLineVisible(int Rows) const {
    return FState.FollowEnd || ViewTop() + static_cast<std::size_t>(Rows) >= FRows.Count();
}

void LineViewWidget::KeepEndInSight() {
    if (FBuffer.LayoutApplied())
        FState.FollowEnd = LastLineVisible(FState.Rows);
}

std::size_t LineViewWidget::TopPosition() const {
    if (FState.TopAnchor)
        return *FState.TopAnchor;
    const auto top = static_cast<std::size_t>(verticalScrollBar()->value());
    return top < FRows.Count() ? FRows.Row(top).Start : FBuffer.TextLength();
}

void LineViewWidget::SaveTopAnchor() {
    if (!FState.TopAnchor)
        FState.TopAnchor = TopPosition();
}

void LineViewWidget::KeepTopAt(std::size_t Position) {
    FState.TopAnchor = Position;
    MarkLayoutDirty();
    FState.FollowEnd = false;
}

int LineViewWidget::FullRows() const {
    return std::max(1, viewport()->height() / FLineHeight);
}

void LineViewWidget::FlushLayout() {
    if (!FState.LayoutDirty)
        return;
    FState.LayoutDirty = false;
    const QScopedValueRollback byProgram(FState.ScrollingByProgram, true);
    const int count = static_cast<int>(FRows.Count());
    const int rows = FullRows();
    QScrollBar* vertical = verticalScrollBar();
    const int maximum = std::max(0, count - rows);
    // A range change makes the scroll area lay out its bars again, which costs more than the
    // lines of a batch when both bars are shown; the bars are always on or always off, so
    // nothing depends on it. A value beyond the new range is moved first, as a scroll.
    if (vertical->value() > maximum)
        vertical->setValue(maximum);
    {
        const QSignalBlocker quiet(vertical);
        vertical->setRange(0, maximum);
    }
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    const int viewWidth = viewport()->width();
    const int textWidth =
        FBuffer.WordWrap()
            ? 0
            : static_cast<int>(std::ceil(FBuffer.LongestLineWidth())) + 2 * TextMargin + 1;
    horizontal->setRange(0, std::max(0, textWidth - viewWidth));
    horizontal->setPageStep(std::max(1, viewWidth));
    horizontal->setSingleStep(static_cast<int>(std::ceil(FAverageAdvance)));
    if (FState.FollowEnd)
        vertical->setValue(vertical->maximum());
    else if (FState.TopAnchor)
        vertical->setValue(static_cast<int>(FRows.RowAt(*FState.TopAnchor)));
    FState.FollowEnd = false;
    FState.TopAnchor.reset();
    FState.Rows = rows;
}

std::size_t LineViewWidget::TopLine() {
    EnsureLaidOut();
    FlushLayout();
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

void LineViewWidget::ShowEnd() {
    FState.Following = true;
    FState.FollowEnd = true;
    FState.TopAnchor.reset();
    FState.LayoutDirty = true;
    ScheduleFrame();
}

void LineViewWidget::AddLine(std::string_view S, std::uint8_t Kind) {
    FState.FollowEnd = FState.Following || LastLineVisible(FullRows());
    FState.LayoutDirty = true;
    ScheduleFrame();
    BeforeDroppingTop();
    const std::uint64_t origin = FBuffer.Origin();
    const std::uint64_t end = FBuffer.PlaceOf(FBuffer.TextLength());
    if (Kind != 0)
        AddKindLine(S, Kind);
    else if (FAnsiColors && HasAnsiEscape(S))
        AddAnsiLine(S);
    else
        FBuffer.Add(S);
    FilterLinesAdded();
    AfterDroppingTop(origin);
    // The new text starts where the text ended, unless the cap dropped that too.
    FAnnouncer->TextAdded(
        static_cast<std::size_t>(std::max(end, FBuffer.Origin()) - FBuffer.Origin()));
}

void LineViewWidget::SetMaxLines(std::size_t Value) {
    EnsureLaidOut();
    BeforeDroppingTop();
    const std::uint64_t origin = FBuffer.Origin();
    FBuffer.SetMaxLines(Value);
    AfterDroppingTop(origin);
    MarkLayoutDirty();
}

void LineViewWidget::BeforeDroppingTop() {
    // The scroll bar counts display lines from the top: where lines may go, the view holds on
    // to its top text instead.
    if (FBuffer.MaxLines() && !FState.FollowEnd)
        SaveTopAnchor();
}

void LineViewWidget::AfterDroppingTop(std::uint64_t Origin) {
    const auto dropped = static_cast<std::size_t>(FBuffer.Origin() - Origin);
    if (dropped == 0)
        return;
    // Every row in view moved up: the picture is redrawn whole rather than scrolled.
    RepaintAtNextFrame();
    const auto follow = [dropped](std::size_t& Position) {
        Position = Position > dropped ? Position - dropped : 0;
    };
    follow(FAnchor);
    follow(FCaret);
    if (FState.TopAnchor)
        follow(*FState.TopAnchor);
}

void LineViewWidget::InsertLine(std::size_t Position, std::string_view S) {
    EnsureLaidOut();
    const std::size_t top = TopPosition();
    const std::size_t length = FBuffer.TextLength();
    const std::size_t after = std::min(InsertText(Position, S), FBuffer.TextLength());
    FAnnouncer->TextInserted(after - (FBuffer.TextLength() - length), after);
    FilterAfterEdit();
    FAnchor = FCaret = after;
    FCaretAtLineEnd = false;
    FAnnouncer->SelectionChanged();
    KeepTopAt(top < Position ? top : Position);
}

void LineViewWidget::RemoveText(std::size_t Start, std::size_t End) {
    const std::size_t top = TopPosition();
    FAnnouncer->BeforeRemoval(Start, End);
    FBuffer.Remove(Start, End);
    FAnnouncer->AfterRemoval();
    FilterAfterEdit();
    AfterRemoval(Start, top);
}

void LineViewWidget::DeleteDisplayLine(std::size_t Index) {
    EnsureLaidOut();
    const std::size_t top = TopPosition();
    const LineBuffer::TDisplayLine line = FBuffer.DisplayLine(Index);
    FAnnouncer->BeforeRemoval(line.Start, line.Start + line.Length + (line.LastOfLine ? 2 : 0));
    FBuffer.DeleteDisplayLine(Index);
    FAnnouncer->AfterRemoval();
    FilterAfterEdit();
    AfterRemoval(line.Start, top);
}

void LineViewWidget::DeleteFirstDisplayLines(std::size_t Count) {
    EnsureLaidOut();
    if (Count == 0)
        return;
    const std::size_t top = TopPosition();
    const std::size_t lastIndex = std::min(Count, FBuffer.DisplayCount());
    const LineBuffer::TDisplayLine last =
        lastIndex > 0 ? FBuffer.DisplayLine(lastIndex - 1) : LineBuffer::TDisplayLine{};
    FAnnouncer->BeforeRemoval(0, last.Start + last.Length + (last.LastOfLine ? 2 : 0));
    FBuffer.DeleteFirstDisplayLines(Count);
    FAnnouncer->AfterRemoval();
    FilterAfterEdit();
    AfterRemoval(0, top);
}

// As after any edit, the selection is empty at the place of the removal; the view keeps its
// top line unless that was removed.
void LineViewWidget::AfterRemoval(std::size_t Start, std::size_t TopPosition) {
    const std::size_t at = std::min(Start, FBuffer.TextLength());
    FAnchor = FCaret = at;
    FCaretAtLineEnd = false;
    FAnnouncer->SelectionChanged();
    KeepTopAt(TopPosition < Start ? TopPosition : at);
}

void LineViewWidget::ClearText() {
    FAnnouncer->BeforeRemoval(0, FBuffer.TextLength());
    FBuffer.Clear();
    FAnnouncer->AfterRemoval();
    FColors.Clear();
    FilterAfterEdit();
    ResetToStart();
}

std::size_t LineViewWidget::SelStart() const {
    return std::min(FAnchor, FCaret);
}

std::size_t LineViewWidget::SelLength() const {
    return std::max(FAnchor, FCaret) - SelStart();
}

void LineViewWidget::SetSelection(std::size_t Anchor, std::size_t Caret) {
    const std::size_t length = FBuffer.TextLength();
    FAnchor = std::min(Anchor, length);
    FCaret = std::min(Caret, length);
    SnapSelection();
    FCaretAtLineEnd = false;
    FDesiredX = -1;
    FAnnouncer->SelectionChanged();
    RepaintAll();
}

void LineViewWidget::CopySelection() const {
    if (SelLength() == 0)
        return;
    const std::string text = WithLinuxLineEnds(ShownText(SelStart(), SelLength()));
    QGuiApplication::clipboard()->setText(DecodeText(text, FBuffer.TextEncoding()));
}

void LineViewWidget::CutSelection() {
    if (FReadOnly || SelLength() == 0)
        return;
    CopySelection();
    RemoveText(SelStart(), SelStart() + SelLength());
}

void LineViewWidget::SetWordWrap(bool Value) {
    if (Value == FBuffer.WordWrap())
        return;
    FBuffer.SetWordWrap(Value);
    ResetToStart();
}

TScrollStyle LineViewWidget::ScrollBars() const {
    const bool horizontal = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    const bool vertical = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    if (horizontal)
        return vertical ? ssBoth : ssHorizontal;
    return vertical ? ssVertical : ssNone;
}

void LineViewWidget::SetScrollBars(TScrollStyle Value) {
    if (Value == ScrollBars())
        return;
    ApplyScrollBars(Value);
    ResetToStart();
}

void LineViewWidget::ApplyScrollBars(TScrollStyle Value) {
    // Bars are always shown when chosen, so that wrapping never depends on the text's length.
    const auto policy = [](bool On) { return On ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
    setHorizontalScrollBarPolicy(policy(Value == ssHorizontal || Value == ssBoth));
    setVerticalScrollBarPolicy(policy(Value == ssVertical || Value == ssBoth));
}

void LineViewWidget::SetHideSelection(bool Value) {
    FHideSelection = Value;
    RepaintAll();
}

void LineViewWidget::ResetToStart() {
    FAnchor = FCaret = 0;
    FCaretAtLineEnd = false;
    FDesiredX = -1;
    FAnnouncer->SelectionChanged();
    KeepTopAt(0);
    const QScopedValueRollback byProgram(FState.ScrollingByProgram, true);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void LineViewWidget::resizeEvent(QResizeEvent* Event) {
    Guarded([this] { ViewportResized(); });
    QAbstractScrollArea::resizeEvent(Event);
}

// The layout moves the scroll bars; applied by the first paint, it would ask for a second one.
void LineViewWidget::showEvent(QShowEvent* Event) {
    QAbstractScrollArea::showEvent(Event);
    Guarded([this] {
        MeasurePendingFont();
        FlushLayout();
    });
}

void LineViewWidget::ViewportResized() {
    KeepEndInSight();
    FState.Rows = FullRows();
    const double width = viewport()->width() - 2 * TextMargin;
    if (FBuffer.WordWrap() && width != FBuffer.WrapWidth())
        SaveTopAnchor();
    FBuffer.SetWrapWidth(width);
    MarkLayoutDirty();
}

void LineViewWidget::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::FontChange) {
        FFontPending = true;
        if (isVisible())
            Guarded([this] { MeasurePendingFont(); });
    }
    QAbstractScrollArea::changeEvent(Event);
}

bool LineViewWidget::event(QEvent* Event) {
    const bool handled = QAbstractScrollArea::event(Event);
    if (Event->type() == QEvent::Polish)
        Guarded([this] { MeasurePendingFont(); });
    return handled;
}

void LineViewWidget::scrollContentsBy(int DeltaX, int DeltaY) {
    if (!FState.ScrollingByProgram) {
        // A scroll while a layout is pending overrides where that layout would put the view.
        if (FState.LayoutDirty) {
            FState.FollowEnd = false;
            FState.TopAnchor.reset();
        }
        if (DeltaY != 0) {
            const QScrollBar* vertical = verticalScrollBar();
            FState.Following = vertical->value() >= vertical->maximum();
        }
    }
    // A picture that is up to date moves with its text; only the rows uncovered are painted.
    if (FState.RepaintPending || FState.Painting)
        RepaintAll();
    else
        viewport()->scroll(DeltaX, DeltaY * FLineHeight);
}

} // namespace vcl
