/*
 * Turns mouse, key, wheel, focus and timer events into caret moves, selections and scrolling.
 * Points and rows become a TPlace, and MoveCaret applies it: a jump brings FAnchor along, an
 * extension leaves it behind, and the view scrolls and repaints. Press, double-click, key and
 * wheel handlers call FlushLayout before they work with rows. A drag that leaves the view is
 * carried on by a timer, which shares timerEvent with the caret's blinking, the filter's slices
 * and the pending frame.
 */
#include "LineViewWidget.h"

#include "LineViewAnnouncer.h"

#include <vcl/Guard.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

// In milliseconds: a drag held outside the view scrolls about twenty steps a second.
constexpr int AutoScrollInterval = 50;

TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
    TShiftState shift;
    if (Modifiers & Qt::ShiftModifier)
        shift.Include(ssShift);
    if (Modifiers & Qt::AltModifier)
        shift.Include(ssAlt);
    if (Modifiers & Qt::ControlModifier)
        shift.Include(ssCtrl);
    if (Buttons & Qt::LeftButton)
        shift.Include(ssLeft);
    if (Buttons & Qt::RightButton)
        shift.Include(ssRight);
    if (Buttons & Qt::MiddleButton)
        shift.Include(ssMiddle);
    return shift;
}

} // namespace

// Where a line wraps, one position is both the end of a row and the start of the next;
// FCaretAtLineEnd tells which is meant. The result can equal FRows.Count(), so callers check it
// before they read the row.
std::size_t LineViewWidget::CaretRow() const {
    return FRows.RowAt(FCaret, FCaretAtLineEnd);
}

// Measured from the start of the row's text, without the margin or the horizontal scroll, as
// PlaceInRow expects its X.
double LineViewWidget::CaretX() const {
    const std::size_t row = CaretRow();
    if (row >= FRows.Count())
        return 0;
    const LineBuffer::TDisplayLine line = FRows.Row(row);
    const std::size_t offset = std::min(FCaret - line.Start, line.Length);
    return FBuffer.TextWidth(FBuffer.DisplayText(line).substr(0, offset));
}

// Finds the boundary between characters that is nearest to X. With advances of 8, an X of 11 gives
// offset 1 and an X of 12 gives offset 2. A row past the last gives the end of the text, which
// moving down from the last row relies on.
LineViewWidget::TPlace LineViewWidget::PlaceInRow(std::size_t Row, double X) const {
    if (Row >= FRows.Count())
        return {FBuffer.TextLength(), false};
    const LineBuffer::TDisplayLine line = FRows.Row(Row);
    const std::string_view bytes = FBuffer.DisplayText(line);
    // The loop below takes each byte for one character, which does not hold for UTF-8 text.
    if (FBuffer.Utf8Text(bytes))
        return PlaceInUtf8Row(line, X);
    std::size_t i = 0;
    double x = 0;
    for (; i < bytes.size(); ++i) {
        const double advance = FBuffer.Advance(static_cast<unsigned char>(bytes[i]));
        if (X < x + advance / 2)
            break;
        x += advance;
    }
    // Behind the last byte of a wrapped row the position also begins the next row, so the flag
    // keeps the caret on this one.
    return {line.Start + i, i == bytes.size() && !line.LastOfLine};
}

LineViewWidget::TPlace LineViewWidget::PlaceAt(QPoint Point) const {
    // Rounded down rather than towards zero: with rows 16 high, a y of -1 belongs to the row above
    // the view, not to its first row.
    const long row = verticalScrollBar()->value() +
                     static_cast<long>(std::floor(static_cast<double>(Point.y()) / FLineHeight));
    if (row < 0)
        return {0, false};
    return PlaceInRow(static_cast<std::size_t>(row),
                      Point.x() - TextMargin + horizontalScrollBar()->value());
}

// The position, the row flag and the anchor are set before the announcer and EnsureCaretVisible
// read them. FDesiredX is left alone: callers reset or keep it.
void LineViewWidget::MoveCaret(TPlace Place, TMove Move) {
    FCaret = std::min(Place.Position, FBuffer.TextLength());
    FCaretAtLineEnd = Place.AtLineEnd;
    if (Move == TMove::Jump)
        FAnchor = FCaret;
    FAnnouncer->SelectionChanged();
    EnsureCaretVisible();
    RestartBlink();
    RepaintAll();
}

void LineViewWidget::EnsureCaretVisible() {
    FlushLayout();
    QScrollBar* vertical = verticalScrollBar();
    const int row = static_cast<int>(CaretRow());
    // Scrolls no further than needed: with 20 full rows and the top at 100, a caret in row 125
    // sets the top to 106, which makes it the last full row.
    const int rows = FullRows();
    if (row < vertical->value())
        vertical->setValue(row);
    else if (row >= vertical->value() + rows)
        vertical->setValue(row - rows + 1);
    if (FBuffer.WordWrap())
        return;
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = static_cast<int>(CaretX());
    const int textWidth = viewport()->width() - 2 * TextMargin;
    if (x < horizontal->value())
        horizontal->setValue(x);
    else if (x > horizontal->value() + textWidth)
        horizontal->setValue(x - textWidth);
}

// Selects the run of spaces or of other characters around Position: in "ab  cd", offset 3 selects
// the two spaces, 2 to 4.
void LineViewWidget::SelectWordAt(std::size_t Position) {
    const std::size_t line = FBuffer.LineOf(Position);
    if (line == FBuffer.LineCount())
        return;
    const std::string_view bytes = FBuffer.Line(line);
    if (bytes.empty())
        return;
    const std::size_t start = FBuffer.LineStart(line);
    // A position behind the line's characters counts as its last one. Empty lines have returned
    // above, so the subtraction cannot wrap.
    std::size_t at = std::min(Position - start, bytes.size() - 1);
    const bool space = bytes[at] == ' ';
    std::size_t begin = at;
    while (begin > 0 && (bytes[begin - 1] == ' ') == space)
        --begin;
    std::size_t end = at + 1;
    while (end < bytes.size() && (bytes[end] == ' ') == space)
        ++end;
    // The anchor is set by hand and the move extends, since a jump would pull the anchor to the
    // end of the word.
    FAnchor = start + begin;
    MoveCaret({start + end, false}, TMove::Extend);
}

void LineViewWidget::mousePressEvent(QMouseEvent* Event) {
    Guarded([&] {
        if (Event->button() != Qt::LeftButton)
            return;
        LinkPressed(Event->position().toPoint());
        FlushLayout();
        const bool extend = Event->modifiers() & Qt::ShiftModifier;
        // A negative value means that no column is remembered; the next vertical move takes it
        // from the caret.
        FDesiredX = -1;
        MoveCaret(PlaceAt(Event->position().toPoint()), extend ? TMove::Extend : TMove::Jump);
        FDragging = true;
        FDragPoint = Event->position().toPoint();
    });
}

void LineViewWidget::mouseMoveEvent(QMouseEvent* Event) {
    Guarded([&] {
        if (Event->buttons() == Qt::NoButton)
            PointerMoved(Event->position().toPoint());
        if (!FDragging || !(Event->buttons() & Qt::LeftButton))
            return;
        // Kept for the timer, which goes on extending the selection to this point when no more
        // mouse events come.
        FDragPoint = Event->position().toPoint();
        MoveCaret(PlaceAt(FDragPoint), TMove::Extend);
        // A running timer is not started again, since every small move would then put off its next
        // step.
        if (viewport()->rect().contains(FDragPoint))
            FAutoScroll.stop();
        else if (!FAutoScroll.isActive())
            FAutoScroll.start(AutoScrollInterval, this);
    });
}

void LineViewWidget::mouseReleaseEvent(QMouseEvent* Event) {
    Guarded([&] {
        if (Event->button() == Qt::LeftButton) {
            FDragging = false;
            FAutoScroll.stop();
        }
        TMouseButton button = mbLeft;
        if (Event->button() == Qt::RightButton)
            button = mbRight;
        else if (Event->button() == Qt::MiddleButton)
            button = mbMiddle;
        const QPoint at = Event->position().toPoint();
        // Qt leaves the released button out of buttons(), so the shift state names only the
        // buttons still held.
        if (MouseUp)
            MouseUp(button, ShiftStateOf(Event->modifiers(), Event->buttons()), at.x(), at.y());
        // After the mouse-up, which forgets the marked block, so that the menu shows as it is.
        // Either is last: a menu's command or the host's answer to a link may destroy the view.
        if (button == mbRight)
            OpenContextMenu(at);
        else
            LinkReleased(*Event);
    });
}

void LineViewWidget::leaveEvent(QEvent* Event) {
    QAbstractScrollArea::leaveEvent(Event);
    Guarded([&] { PointerMoved(std::nullopt); });
}

// Qt sends this in place of the second press. As it neither starts a drag nor calls LinkPressed,
// moving with the button held keeps the word selected and the second release activates no link.
void LineViewWidget::mouseDoubleClickEvent(QMouseEvent* Event) {
    Guarded([&] {
        if (Event->button() != Qt::LeftButton)
            return;
        FlushLayout();
        FDragging = false;
        SelectWordAt(PlaceAt(Event->position().toPoint()).Position);
    });
}

void LineViewWidget::keyPressEvent(QKeyEvent* Event) {
    Guarded([&] {
        FlushLayout();
        const Qt::KeyboardModifiers modifiers = Event->modifiers();
        if (Event->matches(QKeySequence::Copy) ||
            (Event->key() == Qt::Key_Insert && modifiers == Qt::ControlModifier))
            CopySelection();
        else if (Event->matches(QKeySequence::Cut))
            CutSelection();
        else if (Event->matches(QKeySequence::SelectAll))
            SetSelection(0, FBuffer.TextLength());
        else if (!HandleMovementKey(Event) && !HandleContextMenuKey(Event) && !HandleZoomKey(Event))
            Event->ignore();
    });
}

void LineViewWidget::keyReleaseEvent(QKeyEvent* Event) {
    Guarded([&] {
        // A held key sends releases for its repeats as well; KeyUp hears only the real one.
        if (KeyUp && !Event->isAutoRepeat())
            KeyUp(Event->key(), ShiftStateOf(Event->modifiers(), Qt::NoButton));
    });
    QAbstractScrollArea::keyReleaseEvent(Event);
}

void LineViewWidget::wheelEvent(QWheelEvent* Event) {
    bool zoomed = false;
    Guarded([&] {
        FlushLayout();
        zoomed = HandleZoomWheel(Event);
    });
    // A wheel turn that zoomed must not scroll too, so the base class does not get it.
    if (!zoomed)
        QAbstractScrollArea::wheelEvent(Event);
}

bool LineViewWidget::eventFilter(QObject* Watched, QEvent* Event) {
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        // The scroll bars handle these events themselves, so pending layout is brought up to date
        // before they act on their range. The event still goes on to them.
        if (Watched == verticalScrollBar() || Watched == horizontalScrollBar())
            Guarded([this] { FlushLayout(); });
        break;
    default:
        break;
    }
    return QAbstractScrollArea::eventFilter(Watched, Event);
}

// Lines end in two bytes, which are stepped over as one. With "abc" at 0 and the next line at 5,
// position 5 first becomes 4 and is then limited to 3, behind the c.
std::size_t LineViewWidget::PreviousPosition(std::size_t Position) const {
    if (Position == 0)
        return 0;
    // Stepping back over a line break lands after the characters of its line.
    const std::size_t line = FBuffer.LineOf(Position - 1);
    const std::size_t contentEnd = FBuffer.LineStart(line) + FBuffer.Line(line).size();
    return ShownBackward(CharacterStart(std::min(Position - 1, contentEnd)));
}

std::size_t LineViewWidget::NextPosition(std::size_t Position) const {
    const std::size_t line = FBuffer.LineOf(Position);
    if (line == FBuffer.LineCount())
        return Position;
    const std::size_t contentEnd = FBuffer.LineStart(line) + FBuffer.Line(line).size();
    // From the end of a line's characters the step crosses the whole line break. The result may
    // lie past the end of the text, where MoveCaret limits it.
    return ShownForward(Position >= contentEnd ? contentEnd + 2 : CharacterEnd(Position + 1));
}

// Arrows, Home, End, Page Up and Page Down move the caret, Ctrl+Home and Ctrl+End to the ends
// of the text; with Shift they extend the selection.
bool LineViewWidget::HandleMovementKey(QKeyEvent* Event) {
    const bool extend = Event->modifiers() & Qt::ShiftModifier;
    const bool control = Event->modifiers() & Qt::ControlModifier;
    const TMove move = extend ? TMove::Extend : TMove::Jump;
    const std::size_t row = CaretRow();
    const std::size_t count = FRows.Count();
    // Left or Right without Shift goes to that edge of a selection instead of one character on
    // from the caret.
    const bool collapse = !extend && SelLength() > 0;
    // The first of several vertical moves remembers the caret's x and the later ones aim at it, so
    // that the caret returns to its column after passing a short row.
    const auto vertically = [&](std::size_t target) {
        if (FDesiredX < 0)
            FDesiredX = CaretX();
        const double desired = FDesiredX;
        MoveCaret(PlaceInRow(target, desired), move);
        FDesiredX = desired;
    };
    const auto horizontally = [&](std::size_t position, bool atLineEnd) {
        FDesiredX = -1;
        MoveCaret({position, atLineEnd}, move);
    };
    const auto page = static_cast<std::size_t>(FullRows());
    switch (Event->key()) {
    case Qt::Key_Left:
        horizontally(collapse ? SelStart() : PreviousPosition(FCaret), false);
        break;
    case Qt::Key_Right:
        horizontally(collapse ? SelStart() + SelLength() : NextPosition(FCaret), false);
        break;
    case Qt::Key_Up:
        vertically(row == 0 ? 0 : row - 1);
        break;
    case Qt::Key_Down:
        // From the last row the target is count, which PlaceInRow turns into the end of the text.
        vertically(std::min(row + 1, count));
        break;
    case Qt::Key_PageUp:
        // The view scrolls by a page before the caret moves by as many rows, so the caret keeps
        // its height in the view unless an end is reached.
        verticalScrollBar()->setValue(verticalScrollBar()->value() - static_cast<int>(page));
        vertically(row > page ? row - page : 0);
        break;
    case Qt::Key_PageDown:
        verticalScrollBar()->setValue(verticalScrollBar()->value() + static_cast<int>(page));
        vertically(std::min(row + page, count));
        break;
    case Qt::Key_Home:
        // With row equal to count there is no row to read, so without Ctrl the caret stays where
        // it is.
        if (control || row == count)
            horizontally(control ? 0 : FCaret, false);
        else
            horizontally(FRows.Row(row).Start, false);
        break;
    case Qt::Key_End:
        if (control || row == count) {
            horizontally(control ? FBuffer.TextLength() : FCaret, false);
        } else {
            const LineBuffer::TDisplayLine line = FRows.Row(row);
            // The end of a wrapped row is also the start of the next; without the flag the caret
            // would show up there.
            horizontally(line.Start + line.Length, !line.LastOfLine);
        }
        break;
    default:
        return false;
    }
    return true;
}

void LineViewWidget::focusInEvent(QFocusEvent* Event) {
    Guarded([this] {
        RestartBlink();
        RepaintAll();
    });
    QAbstractScrollArea::focusInEvent(Event);
}

void LineViewWidget::focusOutEvent(QFocusEvent* Event) {
    Guarded([this] {
        FBlink.stop();
        RepaintAll();
    });
    QAbstractScrollArea::focusOutEvent(Event);
}

// The flash time covers both phases, so 1000 ms toggles the caret every 500. Without focus, or
// with a time of zero or less, the timer stops.
void LineViewWidget::RestartBlink() {
    FCaretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        FBlink.start(flash / 2, this);
    else
        FBlink.stop();
}

void LineViewWidget::timerEvent(QTimerEvent* Event) {
    Guarded([&] {
        if (Event->timerId() == FFrame.timerId()) {
            PaintPendingFrame();
        } else if (Event->timerId() == FFilterSlice.timerId()) {
            FilterSlice();
        } else if (Event->timerId() == FBlink.timerId()) {
            FCaretShown = !FCaretShown;
            RepaintAll();
        } else if (Event->timerId() == FAutoScroll.timerId()) {
            // While the button is held outside the view, it scrolls towards the pointer.
            QScrollBar* vertical = verticalScrollBar();
            if (FDragPoint.y() < 0)
                vertical->setValue(vertical->value() - 1);
            else if (FDragPoint.y() >= viewport()->height())
                vertical->setValue(vertical->value() + 1);
            QScrollBar* horizontal = horizontalScrollBar();
            if (FDragPoint.x() < 0)
                horizontal->setValue(horizontal->value() - horizontal->singleStep());
            else if (FDragPoint.x() >= viewport()->width())
                horizontal->setValue(horizontal->value() + horizontal->singleStep());
            // The same point now lies over other text, so the selection grows although the pointer
            // rests.
            MoveCaret(PlaceAt(FDragPoint), TMove::Extend);
        }
    });
}

} // namespace vcl
