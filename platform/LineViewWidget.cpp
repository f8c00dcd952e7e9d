#include "LineViewWidget.h"

#include "Guard.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

constexpr int AutoScrollInterval = 50;

// The character shown for a byte: Latin-1, with control characters as spaces and the soft
// hyphen, which fonts draw with no width, as a hyphen.
QChar ShownChar(int Byte) {
    if (Byte < 0x20 || (Byte >= 0x7F && Byte < 0xA0))
        return QChar(' ');
    if (Byte == 0xAD)
        return QChar('-');
    return QChar(Byte);
}

std::string WithLinuxLineEnds(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i)
        if (!(Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n'))
            out.push_back(Text[i]);
    return out;
}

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

LineViewWidget::LineViewWidget() {
    for (int c = 0; c < 256; ++c)
        FDisplayChars[static_cast<std::size_t>(c)] = ShownChar(c);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    ApplyScrollBars(ssNone);
    UpdateFont();
}

LineViewWidget::~LineViewWidget() = default;

void LineViewWidget::UpdateFont() {
    if (FBuffer.LayoutApplied())
        FFollowEnd = LastLineVisible(FRows);
    SaveTopAnchor();
    FDrawFont = font();
    // Text is measured one character at a time, so pairs must not change their advances.
    FDrawFont.setKerning(false);
    const QFontMetricsF metrics(FDrawFont);
    TCharAdvances advances;
    for (std::size_t c = 0; c < advances.size(); ++c)
        advances[c] = std::max(0.0, metrics.horizontalAdvance(FDisplayChars[c]));
    FBuffer.SetAdvances(advances);
    FRawFont = QRawFont::fromFont(FDrawFont);
    QString shown(256, Qt::Uninitialized);
    std::copy(FDisplayChars.begin(), FDisplayChars.end(), shown.begin());
    const QList<quint32> glyphs = FRawFont.glyphIndexesForString(shown);
    FGlyphsComplete = FRawFont.isValid() && glyphs.size() == 256 &&
                      std::none_of(glyphs.begin(), glyphs.end(), [](quint32 g) { return g == 0; });
    if (FGlyphsComplete)
        std::copy(glyphs.begin(), glyphs.end(), FGlyphs.begin());
    FLineHeight = std::max(1, QFontMetrics(FDrawFont).lineSpacing());
    FAscent = metrics.ascent();
    FAverageAdvance = std::max(1.0, metrics.averageCharWidth());
    MarkLayoutDirty();
}

const LineBuffer& LineViewWidget::Buffer() {
    LayOutWhileHidden();
    return FBuffer;
}

// Qt lays out a hidden scroll area only when it is shown; doing it now lets the display lines
// follow a size given while hidden.
void LineViewWidget::LayOutWhileHidden() {
    if (isVisible() || size() == FHiddenSize)
        return;
    FHiddenSize = size();
    QResizeEvent resize(size(), size());
    QCoreApplication::sendEvent(this, &resize);
    ViewportResized();
}

void LineViewWidget::MarkLayoutDirty() {
    if (FLayoutDirty)
        return;
    FLayoutDirty = true;
    viewport()->update();
}

std::size_t LineViewWidget::ViewTop() const {
    return FTopAnchorSaved ? FBuffer.DisplayLineAt(FTopAnchor)
                           : static_cast<std::size_t>(verticalScrollBar()->value());
}

// Whether the view, Rows display lines high, shows the last line where the next layout puts it.
bool LineViewWidget::LastLineVisible(int Rows) const {
    return FFollowEnd || ViewTop() + static_cast<std::size_t>(Rows) >= FBuffer.DisplayCount();
}

std::size_t LineViewWidget::TopPosition() const {
    if (FTopAnchorSaved)
        return FTopAnchor;
    const auto top = static_cast<std::size_t>(verticalScrollBar()->value());
    return top < FBuffer.DisplayCount() ? FBuffer.DisplayLine(top).Start : FBuffer.TextLength();
}

void LineViewWidget::SaveTopAnchor() {
    if (FTopAnchorSaved)
        return;
    FTopAnchor = TopPosition();
    FTopAnchorSaved = true;
}

int LineViewWidget::FullRows() const {
    return std::max(1, viewport()->height() / FLineHeight);
}

void LineViewWidget::FlushLayout() {
    if (!FLayoutDirty)
        return;
    FLayoutDirty = false;
    const int count = static_cast<int>(FBuffer.DisplayCount());
    const int rows = FullRows();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, count - rows));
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
    if (FFollowEnd)
        vertical->setValue(vertical->maximum());
    else if (FTopAnchorSaved)
        vertical->setValue(static_cast<int>(FBuffer.DisplayLineAt(FTopAnchor)));
    FFollowEnd = false;
    FTopAnchorSaved = false;
    FRows = rows;
}

std::size_t LineViewWidget::TopLine() {
    LayOutWhileHidden();
    FlushLayout();
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

void LineViewWidget::AddLine(std::string_view S) {
    FFollowEnd = LastLineVisible(FullRows());
    MarkLayoutDirty();
    FBuffer.Add(S);
}

void LineViewWidget::InsertLine(std::size_t Position, std::string_view S) {
    LayOutWhileHidden();
    const std::size_t top = TopPosition();
    FBuffer.Insert(Position, S);
    const std::size_t after = std::min(Position + S.size() + 2, FBuffer.TextLength());
    FAnchor = FCaret = after;
    FCaretAtLineEnd = false;
    FTopAnchor = top < Position ? top : Position;
    FTopAnchorSaved = true;
    MarkLayoutDirty();
    FFollowEnd = false;
}

void LineViewWidget::RemoveText(std::size_t Start, std::size_t End) {
    const std::size_t top = TopPosition();
    FBuffer.Remove(Start, End);
    AfterRemoval(Start, top);
}

void LineViewWidget::DeleteDisplayLine(std::size_t Index) {
    LayOutWhileHidden();
    const std::size_t top = TopPosition();
    const std::size_t start = FBuffer.DisplayLine(Index).Start;
    FBuffer.DeleteDisplayLine(Index);
    AfterRemoval(start, top);
}

void LineViewWidget::DeleteFirstDisplayLines(std::size_t Count) {
    LayOutWhileHidden();
    if (Count == 0)
        return;
    const std::size_t top = TopPosition();
    FBuffer.DeleteFirstDisplayLines(Count);
    AfterRemoval(0, top);
}

// As after any edit, the selection is empty at the place of the removal; the view keeps its
// top line unless that was removed.
void LineViewWidget::AfterRemoval(std::size_t Start, std::size_t TopPosition) {
    const std::size_t at = std::min(Start, FBuffer.TextLength());
    FAnchor = FCaret = at;
    FCaretAtLineEnd = false;
    FTopAnchor = TopPosition < Start ? TopPosition : at;
    FTopAnchorSaved = true;
    MarkLayoutDirty();
    FFollowEnd = false;
}

void LineViewWidget::ClearText() {
    FBuffer.Clear();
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
    FCaretAtLineEnd = false;
    FDesiredX = -1;
    viewport()->update();
}

void LineViewWidget::CopySelection() const {
    if (SelLength() == 0)
        return;
    const std::string text = WithLinuxLineEnds(FBuffer.Text(SelStart(), SelLength()));
    QGuiApplication::clipboard()->setText(
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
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
    viewport()->update();
}

void LineViewWidget::ResetToStart() {
    FAnchor = FCaret = 0;
    FCaretAtLineEnd = false;
    FDesiredX = -1;
    MarkLayoutDirty();
    FFollowEnd = false;
    FTopAnchor = 0;
    FTopAnchorSaved = true;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void LineViewWidget::resizeEvent(QResizeEvent* Event) {
    Guarded([this] { ViewportResized(); });
    QAbstractScrollArea::resizeEvent(Event);
}

void LineViewWidget::ViewportResized() {
    // A view that showed the last line keeps showing it.
    if (FBuffer.LayoutApplied())
        FFollowEnd = LastLineVisible(FRows);
    FRows = FullRows();
    const double width = viewport()->width() - 2 * TextMargin;
    if (FBuffer.WordWrap() && width != FBuffer.WrapWidth())
        SaveTopAnchor();
    FBuffer.SetWrapWidth(width);
    MarkLayoutDirty();
}

void LineViewWidget::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::FontChange)
        Guarded([this] { UpdateFont(); });
    QAbstractScrollArea::changeEvent(Event);
}

void LineViewWidget::scrollContentsBy(int, int) {
    // A scroll while a layout is pending overrides where that layout would put the view.
    if (FLayoutDirty) {
        FFollowEnd = false;
        FTopAnchorSaved = false;
    }
    viewport()->update();
}

// Glyphs are placed at the advances that wrapping and hit testing use, without shaping the text
// anew on every paint; a font that lacks a glyph is drawn through Qt's text layout instead.
void LineViewWidget::DrawText(QPainter& Painter, std::string_view Bytes, QPointF Origin) const {
    if (!FGlyphsComplete) {
        Painter.drawText(Origin, DisplayString(Bytes));
        return;
    }
    FRunGlyphs.resize(static_cast<qsizetype>(Bytes.size()));
    FRunPositions.resize(static_cast<qsizetype>(Bytes.size()));
    double x = 0;
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(Bytes[i]);
        FRunGlyphs[static_cast<qsizetype>(i)] = FGlyphs[c];
        FRunPositions[static_cast<qsizetype>(i)] = QPointF(x, 0);
        x += FBuffer.Advance(c);
    }
    QGlyphRun run;
    run.setRawFont(FRawFont);
    run.setGlyphIndexes(FRunGlyphs);
    run.setPositions(FRunPositions);
    Painter.drawGlyphRun(Origin, run);
}

QString LineViewWidget::DisplayString(std::string_view Bytes) const {
    QString text(static_cast<qsizetype>(Bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : Bytes)
        *out++ = FDisplayChars[static_cast<unsigned char>(c)];
    return text;
}

void LineViewWidget::paintEvent(QPaintEvent* Event) {
    Guarded([&] {
        FlushLayout();
        QPainter painter(viewport());
        painter.setFont(FDrawFont);
        const auto top = static_cast<std::size_t>(verticalScrollBar()->value());
        const QRect area = Event->rect();
        const std::size_t count = FBuffer.DisplayCount();
        const std::size_t first =
            top + static_cast<std::size_t>(std::max(0, area.top()) / FLineHeight);
        const std::size_t last =
            std::min(count, top + static_cast<std::size_t>(area.bottom() / FLineHeight) + 1);
        const bool selectionShown = SelLength() > 0 && (hasFocus() || !FHideSelection);
        const std::size_t selFrom = selectionShown ? SelStart() : 0;
        const std::size_t selTo = selectionShown ? SelStart() + SelLength() : 0;
        for (std::size_t row = first; row < last; ++row)
            PaintLine(painter, FBuffer.DisplayLine(row), static_cast<int>(row - top) * FLineHeight,
                      selFrom, selTo);
        if (hasFocus() && FCaretShown) {
            const std::size_t row = CaretRow();
            if (row >= top && row <= top + static_cast<std::size_t>(FullRows())) {
                const double x = TextMargin - horizontalScrollBar()->value() + CaretX();
                painter.fillRect(
                    QRectF(x, static_cast<double>(row - top) * FLineHeight, 1, FLineHeight),
                    palette().color(QPalette::Text));
            }
        }
    });
}

void LineViewWidget::PaintLine(QPainter& Painter, const LineBuffer::TDisplayLine& Line, int Y,
                               std::size_t SelFrom, std::size_t SelTo) const {
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QColor text = palette().color(group, QPalette::Text);
    const QColor highlight = palette().color(group, QPalette::Highlight);
    const QColor highlightedText = palette().color(group, QPalette::HighlightedText);
    const std::string_view bytes = FBuffer.DisplayText(Line);
    const double viewWidth = viewport()->width();
    // Only the characters within the view's width are drawn.
    double x = TextMargin - horizontalScrollBar()->value();
    std::size_t begin = 0;
    while (begin < bytes.size() &&
           x + FBuffer.Advance(static_cast<unsigned char>(bytes[begin])) < 0)
        x += FBuffer.Advance(static_cast<unsigned char>(bytes[begin++]));
    const std::size_t from = std::clamp(SelFrom, Line.Start, Line.Start + Line.Length) - Line.Start;
    const std::size_t to = std::clamp(SelTo, Line.Start, Line.Start + Line.Length) - Line.Start;
    const double baseline = Y + FAscent;
    std::size_t i = begin;
    while (i < bytes.size() && x < viewWidth) {
        const bool selected = i >= from && i < to;
        const std::size_t pieceEnd = selected ? to : (i < from ? from : bytes.size());
        std::size_t j = i;
        double width = 0;
        while (j < pieceEnd && x + width < viewWidth)
            width += FBuffer.Advance(static_cast<unsigned char>(bytes[j++]));
        if (selected)
            Painter.fillRect(QRectF(x, Y, width, FLineHeight), highlight);
        Painter.setPen(selected ? highlightedText : text);
        DrawText(Painter, bytes.substr(i, j - i), QPointF(x, baseline));
        x += width;
        i = j;
    }
    // A selected line break shows as a selected space after the line.
    const std::size_t lineBreak = Line.Start + Line.Length;
    if (Line.LastOfLine && i == bytes.size() && SelFrom <= lineBreak && SelTo > lineBreak)
        Painter.fillRect(QRectF(x, Y, FBuffer.Advance(' '), FLineHeight), highlight);
}

std::size_t LineViewWidget::CaretRow() const {
    return FBuffer.DisplayLineAt(FCaret, FCaretAtLineEnd);
}

double LineViewWidget::CaretX() const {
    const std::size_t row = CaretRow();
    if (row >= FBuffer.DisplayCount())
        return 0;
    const LineBuffer::TDisplayLine line = FBuffer.DisplayLine(row);
    const std::size_t offset = std::min(FCaret - line.Start, line.Length);
    return FBuffer.TextWidth(FBuffer.DisplayText(line).substr(0, offset));
}

LineViewWidget::TPlace LineViewWidget::PlaceInRow(std::size_t Row, double X) const {
    if (Row >= FBuffer.DisplayCount())
        return {FBuffer.TextLength(), false};
    const LineBuffer::TDisplayLine line = FBuffer.DisplayLine(Row);
    const std::string_view bytes = FBuffer.DisplayText(line);
    std::size_t i = 0;
    double x = 0;
    for (; i < bytes.size(); ++i) {
        const double advance = FBuffer.Advance(static_cast<unsigned char>(bytes[i]));
        if (X < x + advance / 2)
            break;
        x += advance;
    }
    return {line.Start + i, i == bytes.size() && !line.LastOfLine};
}

LineViewWidget::TPlace LineViewWidget::PlaceAt(QPoint Point) const {
    const long row = verticalScrollBar()->value() +
                     static_cast<long>(std::floor(static_cast<double>(Point.y()) / FLineHeight));
    if (row < 0)
        return {0, false};
    return PlaceInRow(static_cast<std::size_t>(row),
                      Point.x() - TextMargin + horizontalScrollBar()->value());
}

void LineViewWidget::MoveCaret(TPlace Place, TMove Move) {
    FCaret = std::min(Place.Position, FBuffer.TextLength());
    FCaretAtLineEnd = Place.AtLineEnd;
    if (Move == TMove::Jump)
        FAnchor = FCaret;
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
}

void LineViewWidget::EnsureCaretVisible() {
    FlushLayout();
    QScrollBar* vertical = verticalScrollBar();
    const int row = static_cast<int>(CaretRow());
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

void LineViewWidget::SelectWordAt(std::size_t Position) {
    const std::size_t line = FBuffer.LineOf(Position);
    if (line == FBuffer.LineCount())
        return;
    const std::string_view bytes = FBuffer.Line(line);
    if (bytes.empty())
        return;
    const std::size_t start = FBuffer.LineStart(line);
    std::size_t at = std::min(Position - start, bytes.size() - 1);
    const bool space = bytes[at] == ' ';
    std::size_t begin = at;
    while (begin > 0 && (bytes[begin - 1] == ' ') == space)
        --begin;
    std::size_t end = at + 1;
    while (end < bytes.size() && (bytes[end] == ' ') == space)
        ++end;
    FAnchor = start + begin;
    MoveCaret({start + end, false}, TMove::Extend);
}

void LineViewWidget::mousePressEvent(QMouseEvent* Event) {
    Guarded([&] {
        if (Event->button() != Qt::LeftButton)
            return;
        FlushLayout();
        const bool extend = Event->modifiers() & Qt::ShiftModifier;
        FDesiredX = -1;
        MoveCaret(PlaceAt(Event->position().toPoint()), extend ? TMove::Extend : TMove::Jump);
        FDragging = true;
        FDragPoint = Event->position().toPoint();
    });
}

void LineViewWidget::mouseMoveEvent(QMouseEvent* Event) {
    Guarded([&] {
        if (!FDragging || !(Event->buttons() & Qt::LeftButton))
            return;
        FDragPoint = Event->position().toPoint();
        MoveCaret(PlaceAt(FDragPoint), TMove::Extend);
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
        if (MouseUp) {
            const QPoint at = Event->position().toPoint();
            MouseUp(button, ShiftStateOf(Event->modifiers(), Event->buttons()), at.x(), at.y());
        }
    });
}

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
        else if (!HandleMovementKey(Event))
            Event->ignore();
    });
}

std::size_t LineViewWidget::PreviousPosition(std::size_t Position) const {
    if (Position == 0)
        return 0;
    // Stepping back over a line break lands after the characters of its line.
    const std::size_t line = FBuffer.LineOf(Position - 1);
    const std::size_t contentEnd = FBuffer.LineStart(line) + FBuffer.Line(line).size();
    return std::min(Position - 1, contentEnd);
}

std::size_t LineViewWidget::NextPosition(std::size_t Position) const {
    const std::size_t line = FBuffer.LineOf(Position);
    if (line == FBuffer.LineCount())
        return Position;
    const std::size_t contentEnd = FBuffer.LineStart(line) + FBuffer.Line(line).size();
    return Position >= contentEnd ? contentEnd + 2 : Position + 1;
}

// Arrows, Home, End, Page Up and Page Down move the caret, Ctrl+Home and Ctrl+End to the ends
// of the text; with Shift they extend the selection.
bool LineViewWidget::HandleMovementKey(QKeyEvent* Event) {
    const bool extend = Event->modifiers() & Qt::ShiftModifier;
    const bool control = Event->modifiers() & Qt::ControlModifier;
    const TMove move = extend ? TMove::Extend : TMove::Jump;
    const std::size_t row = CaretRow();
    const std::size_t count = FBuffer.DisplayCount();
    const bool collapse = !extend && SelLength() > 0;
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
        vertically(std::min(row + 1, count));
        break;
    case Qt::Key_PageUp:
        verticalScrollBar()->setValue(verticalScrollBar()->value() - static_cast<int>(page));
        vertically(row > page ? row - page : 0);
        break;
    case Qt::Key_PageDown:
        verticalScrollBar()->setValue(verticalScrollBar()->value() + static_cast<int>(page));
        vertically(std::min(row + page, count));
        break;
    case Qt::Key_Home:
        if (control || row == count)
            horizontally(control ? 0 : FCaret, false);
        else
            horizontally(FBuffer.DisplayLine(row).Start, false);
        break;
    case Qt::Key_End:
        if (control || row == count) {
            horizontally(control ? FBuffer.TextLength() : FCaret, false);
        } else {
            const LineBuffer::TDisplayLine line = FBuffer.DisplayLine(row);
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
        viewport()->update();
    });
    QAbstractScrollArea::focusInEvent(Event);
}

void LineViewWidget::focusOutEvent(QFocusEvent* Event) {
    Guarded([this] {
        FBlink.stop();
        viewport()->update();
    });
    QAbstractScrollArea::focusOutEvent(Event);
}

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
        if (Event->timerId() == FBlink.timerId()) {
            FCaretShown = !FCaretShown;
            viewport()->update();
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
            MoveCaret(PlaceAt(FDragPoint), TMove::Extend);
        }
    });
}

} // namespace vcl
