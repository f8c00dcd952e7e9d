/*
 * Answers Qt's accessibility calls for the pane from its text store and offers the links in view
 * as child interfaces. Client offsets and text positions are different counts, and the view's
 * LineViewCharacters converts between them. The queries for a unit of text share one path: Valid
 * settles the offset, UnitAt finds the range around it, and Answer or NoAnswer fills in the
 * result. Queries about link children go through LinksInView, which refreshes FLinks. The widget
 * methods at the end relate positions to places on screen, and flush the pending layout before
 * they read rows.
 */
#include "LineViewAccessible.h"

#include "LineViewCharacters.h"
#include "LineViewLinkAccessible.h"

#include "LineViewWidget.h"

#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

// The pane has no class name of its own for Qt, so it is told by its type.
QAccessibleInterface* CreateAccessible(const QString&, QObject* Object) {
    // Returning nullptr leaves any other object to Qt's remaining factories.
    if (auto* view = dynamic_cast<LineViewWidget*>(Object))
        return new LineViewAccessible(view);
    return nullptr;
}

QString NoAnswer(int* StartOffset, int* EndOffset) {
    *StartOffset = *EndOffset = -1;
    return {};
}

} // namespace

LineViewAccessible::LineViewAccessible(LineViewWidget* View)
    : QAccessibleWidget(View, QAccessible::EditableText) {}

LineViewAccessible::~LineViewAccessible() {
    // The link interfaces stay in Qt's registry until they are deleted, so those still listed go
    // with the pane.
    for (const QAccessible::Id id : FLinks)
        QAccessible::deleteAccessibleInterface(id);
}

void LineViewAccessible::InstallFactory() {
    // The initialiser of a static local runs once, so further panes do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(CreateAccessible);
        return true;
    }();
    (void)installed;
}

LineViewWidget* LineViewAccessible::View() const {
    return static_cast<LineViewWidget*>(widget());
}

void* LineViewAccessible::interface_cast(QAccessible::InterfaceType Type) {
    // The cast has to come before the conversion to void*: the text interface is a second base
    // with an address of its own, and the caller reads the pointer as that type.
    if (Type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
}

// Matches the links now in view against those of the last call. A match moves its id from FLinks
// to kept, a new link gets a registered interface, and what remains in FLinks has left the view
// and is deleted. With A and B known and B and C in view, B keeps its id, C is registered and A is
// deleted. With Links off, all of them go. The result refers to FLinks itself, so the next call
// changes its contents.
const std::vector<QAccessible::Id>& LineViewAccessible::LinksInView() const {
    std::vector<QAccessible::Id> kept;
    if (View()->Links())
        for (LineViewWidget::TPlacedLink& link : View()->LinksInView()) {
            const auto same = std::find_if(FLinks.begin(), FLinks.end(), [&](QAccessible::Id id) {
                return static_cast<LineViewLinkAccessible*>(QAccessible::accessibleInterface(id))
                           ->Link() == link;
            });
            if (same != FLinks.end()) {
                kept.push_back(*same);
                FLinks.erase(same);
            } else {
                // Qt's registry owns it until it is deleted here.
                kept.push_back(QAccessible::registerAccessibleInterface(
                    new LineViewLinkAccessible(View(), std::move(link))));
            }
        }
    for (const QAccessible::Id id : FLinks)
        QAccessible::deleteAccessibleInterface(id);
    FLinks = std::move(kept);
    return FLinks;
}

int LineViewAccessible::childCount() const {
    return QAccessibleWidget::childCount() + static_cast<int>(LinksInView().size());
}

// Widget children come first, then the links: with 2 widgets and 3 links, Index 4 is the third
// link and 5 gives nullptr.
QAccessibleInterface* LineViewAccessible::child(int Index) const {
    const int widgets = QAccessibleWidget::childCount();
    if (Index < widgets)
        return QAccessibleWidget::child(Index);
    const std::vector<QAccessible::Id>& links = LinksInView();
    const auto link = static_cast<std::size_t>(Index - widgets);
    return link < links.size() ? QAccessible::accessibleInterface(links[link]) : nullptr;
}

// The refresh may delete interfaces, so Child is asked for its role before it and afterwards just
// its address is compared. A link that is no longer in view gives -1.
int LineViewAccessible::indexOfChild(const QAccessibleInterface* Child) const {
    if (!Child || Child->role() != QAccessible::Link)
        return QAccessibleWidget::indexOfChild(Child);
    const std::vector<QAccessible::Id>& links = LinksInView();
    for (std::size_t i = 0; i < links.size(); ++i)
        if (QAccessible::accessibleInterface(links[i]) == Child)
            return QAccessibleWidget::childCount() + static_cast<int>(i);
    return -1;
}

QAccessible::State LineViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void LineViewAccessible::selection(int SelectionIndex, int* StartOffset, int* EndOffset) const {
    *StartOffset = *EndOffset = 0;
    // There is at most one selection, with index 0; in all other cases both offsets stay 0.
    if (SelectionIndex != 0 || View()->SelLength() == 0)
        return;
    const LineViewCharacters& characters = View()->Characters();
    *StartOffset = static_cast<int>(characters.OffsetOf(View()->SelStart()));
    *EndOffset = static_cast<int>(characters.OffsetOf(View()->SelStart() + View()->SelLength()));
}

int LineViewAccessible::selectionCount() const {
    return View()->SelLength() > 0 ? 1 : 0;
}

// With a single selection to offer, adding one replaces it.
void LineViewAccessible::addSelection(int StartOffset, int EndOffset) {
    setSelection(0, StartOffset, EndOffset);
}

void LineViewAccessible::removeSelection(int SelectionIndex) {
    // Collapses the selection onto the caret, which stays where it is.
    if (SelectionIndex == 0)
        View()->SetSelection(View()->Caret(), View()->Caret());
}

void LineViewAccessible::setSelection(int SelectionIndex, int StartOffset, int EndOffset) {
    if (SelectionIndex != 0 || StartOffset < 0 || EndOffset < 0)
        return;
    const LineViewCharacters& characters = View()->Characters();
    // EndOffset becomes the caret, so an end before the start selects backwards.
    View()->SetSelection(characters.PositionOf(static_cast<std::size_t>(StartOffset)),
                         characters.PositionOf(static_cast<std::size_t>(EndOffset)));
}

int LineViewAccessible::cursorPosition() const {
    return static_cast<int>(View()->Characters().OffsetOf(View()->Caret()));
}

void LineViewAccessible::setCursorPosition(int Position) {
    if (Position < 0)
        return;
    const std::size_t at = View()->Characters().PositionOf(static_cast<std::size_t>(Position));
    View()->SetSelection(at, at);
    View()->ShowPosition(at);
}

QString LineViewAccessible::text(int StartOffset, int EndOffset) const {
    if (StartOffset < 0 || EndOffset <= StartOffset)
        return {};
    return View()->Characters().Text(static_cast<std::size_t>(StartOffset),
                                     static_cast<std::size_t>(EndOffset));
}

int LineViewAccessible::characterCount() const {
    return static_cast<int>(View()->Characters().Count());
}

// Rewrites Offset in place, so callers use it only after this call. An offset equal to the count
// is valid: it is the place behind the last character, where the caret can stand.
bool LineViewAccessible::Valid(int& Offset) const {
    if (Offset == -2)
        Offset = cursorPosition();
    return Offset >= 0 && Offset <= characterCount();
}

// Returns a half-open range of offsets. The order of the tests matters: NoBoundary gives the whole
// text even for an offset at its end, where the other units are empty, and the branches from
// ParagraphBoundary on work within the logical line looked up just before them.
LineViewAccessible::TRange
LineViewAccessible::UnitAt(std::size_t Offset, QAccessible::TextBoundaryType Boundary) const {
    const LineViewCharacters& characters = View()->Characters();
    const std::size_t count = characters.Count();
    if (Boundary == QAccessible::NoBoundary)
        return {0, count};
    if (Offset >= count)
        return {count, count};
    if (Boundary == QAccessible::LineBoundary) {
        const LineViewRows& rows = View()->Rows();
        const LineBuffer::TDisplayLine line = rows.Row(rows.RowAt(characters.PositionOf(Offset)));
        // The line end belongs to the last display line of its logical line, so that neighbouring
        // units leave no gap between them.
        return {characters.OffsetOf(line.Start),
                characters.OffsetOf(line.Start + line.Length + (line.LastOfLine ? 2 : 0))};
    }
    const std::size_t lineIndex = characters.LineAtOffset(Offset);
    const std::size_t lineStart = characters.LineOffset(lineIndex);
    if (Boundary == QAccessible::ParagraphBoundary)
        return {lineStart, characters.LineOffset(lineIndex + 1)};
    const QString shown = characters.ShownLine(lineIndex);
    const auto inLine = static_cast<qsizetype>(Offset - lineStart);
    if (inLine >= shown.size())
        return {Offset, Offset + 1}; // the line end
    if (Boundary == QAccessible::CharBoundary) {
        // A high surrogate takes the next unit along, so that a character of two UTF-16 units is
        // not split: at offset 4 the range is 4 to 6. One at the very end of the line stands
        // alone.
        const bool pair = shown[inLine].isHighSurrogate() && inLine + 1 < shown.size();
        return {Offset, Offset + (pair ? 2 : 1)};
    }
    QTextBoundaryFinder finder(Boundary == QAccessible::WordBoundary
                                   ? QTextBoundaryFinder::Word
                                   : QTextBoundaryFinder::Sentence,
                               shown);
    // For the word at 5 in "foo bar" the finder is not on a boundary, so start goes back to 4 and
    // end goes on to 7; in a line starting at offset 100 that makes 104 to 107.
    finder.setPosition(inLine);
    const qsizetype start = finder.isAtBoundary() ? inLine : finder.toPreviousBoundary();
    // toPreviousBoundary may have moved the finder, so it is set back before the search forward.
    finder.setPosition(inLine);
    qsizetype end = finder.toNextBoundary();
    // The finder returns -1 when no boundary follows; the unit then runs to the end of the line's
    // text.
    if (end < 0)
        end = shown.size();
    return {lineStart + static_cast<std::size_t>(std::max<qsizetype>(start, 0)),
            lineStart + static_cast<std::size_t>(end)};
}

QString LineViewAccessible::Answer(TRange Range, int* StartOffset, int* EndOffset) const {
    *StartOffset = static_cast<int>(Range.first);
    *EndOffset = static_cast<int>(Range.second);
    return View()->Characters().Text(Range.first, Range.second);
}

QString LineViewAccessible::textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary,
                                         int* StartOffset, int* EndOffset) const {
    if (!Valid(Offset))
        return NoAnswer(StartOffset, EndOffset);
    return Answer(UnitAt(static_cast<std::size_t>(Offset), Boundary), StartOffset, EndOffset);
}

QString LineViewAccessible::textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary,
                                             int* StartOffset, int* EndOffset) const {
    if (!Valid(Offset) || Boundary == QAccessible::NoBoundary)
        return NoAnswer(StartOffset, EndOffset);
    const TRange unit = UnitAt(static_cast<std::size_t>(Offset), Boundary);
    if (unit.first == 0)
        return NoAnswer(StartOffset, EndOffset);
    // The offset just before a unit lies in the previous one. At the end of a text of 10 the unit
    // is the empty 10 to 10, so offset 9 is looked up, which gives the last unit.
    return Answer(UnitAt(unit.first - 1, Boundary), StartOffset, EndOffset);
}

QString LineViewAccessible::textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary,
                                            int* StartOffset, int* EndOffset) const {
    if (!Valid(Offset) || Boundary == QAccessible::NoBoundary)
        return NoAnswer(StartOffset, EndOffset);
    const TRange unit = UnitAt(static_cast<std::size_t>(Offset), Boundary);
    // unit.second is the first offset behind the unit and so lies in the next one, unless the text
    // ends there.
    if (unit.second >= static_cast<std::size_t>(characterCount()))
        return NoAnswer(StartOffset, EndOffset);
    return Answer(UnitAt(unit.second, Boundary), StartOffset, EndOffset);
}

QRect LineViewAccessible::characterRect(int Offset) const {
    if (!Valid(Offset))
        return {};
    const QRect rect =
        View()->CharacterRect(View()->Characters().PositionOf(static_cast<std::size_t>(Offset)));
    // Mapping an empty rectangle would still yield a place on screen, so a character out of view
    // is answered before that.
    if (rect.isNull())
        return {};
    return {View()->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
}

int LineViewAccessible::offsetAtPoint(const QPoint& Point) const {
    const QPoint at = View()->viewport()->mapFromGlobal(Point);
    // A point outside the viewport has no offset, so PositionAt is asked only about points inside
    // it.
    if (!View()->viewport()->rect().contains(at))
        return -1;
    return static_cast<int>(View()->Characters().OffsetOf(View()->PositionAt(at)));
}

void LineViewAccessible::scrollToSubstring(int StartIndex, int) {
    if (Valid(StartIndex))
        View()->ShowPosition(View()->Characters().PositionOf(static_cast<std::size_t>(StartIndex)));
}

QString LineViewAccessible::attributes(int Offset, int* StartOffset, int* EndOffset) const {
    // One run without attributes of its own.
    *StartOffset = 0;
    *EndOffset = Valid(Offset) ? characterCount() : 0;
    return {};
}

// The widget's side: where characters are shown.

QRect LineViewWidget::CharacterRect(std::size_t Position) {
    FlushLayout();
    const std::size_t row = FRows.RowAt(Position);
    const auto top = static_cast<std::size_t>(verticalScrollBar()->value());
    // One row beyond the full ones is let through, as it may be partly visible: with 20 full rows
    // and a top of 100, rows 100 to 120 get a rectangle.
    if (row < top || row >= FRows.Count() || row > top + static_cast<std::size_t>(FullRows()))
        return {};
    const LineBuffer::TDisplayLine line = FRows.Row(row);
    const std::string_view shown = FBuffer.DisplayText(line);
    // A position within the line end is taken as the place behind the text, where the rectangle is
    // as wide as a space.
    const std::size_t from = std::min(Position - line.Start, line.Length);
    const double left = FBuffer.TextWidth(shown.substr(0, from));
    const double right =
        from < line.Length
            ? FBuffer.TextWidth(shown.substr(0, CharacterEnd(Position + 1) - line.Start))
            : left + FBuffer.Advance(' ');
    const double x = TextMargin - horizontalScrollBar()->value() + left;
    // The left edge is rounded down and the width up: edges at 10.4 and 17.9 give a width of 8.
    // The minimum of 1 keeps a character without width from giving an empty rectangle.
    return {static_cast<int>(std::floor(x)), static_cast<int>(row - top) * FLineHeight,
            std::max(1, static_cast<int>(std::ceil(right - left))), FLineHeight};
}

std::size_t LineViewWidget::PositionAt(QPoint Point) {
    FlushLayout();
    return PlaceAt(Point).Position;
}

// Scrolls no further than needed: a row above the view becomes the top one, a row below it the
// last full one. With 20 full rows and a top of 100, row 130 moves the top to 111, and row 120, at
// best partly visible, moves it to 101.
void LineViewWidget::ShowPosition(std::size_t Position) {
    FlushLayout();
    QScrollBar* vertical = verticalScrollBar();
    const int row = static_cast<int>(FRows.RowAt(Position));
    if (row < vertical->value())
        vertical->setValue(row);
    else if (row >= vertical->value() + FullRows())
        vertical->setValue(row - FullRows() + 1);
}

} // namespace vcl
