/*
 * Finds links in the text, shows the one under the pointer and activates a clicked one. LinkAt
 * turns a point into a link, and LinkRects turns a link back into rectangles for repainting,
 * underlining and finding out what is in view. Links are not stored: they are searched for in the
 * line's text whenever needed, and only the hovered span, the pointer and the point of the press
 * are kept.
 */
#include "LineViewWidget.h"

#include "LinkFinder.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <map>

namespace vcl {

void LineViewWidget::SetLinks(bool Value) {
    FLinks = Value;
    // The pointer is followed only for links, which cost nothing while off.
    viewport()->setMouseTracking(Value);
    // Nothing counts as hovered after the switch, in either direction, until the pointer moves
    // again.
    FPointer.reset();
    ShowHoveredLink({});
}

std::optional<LineViewWidget::TPlacedLink> LineViewWidget::LinkAt(QPoint Point) {
    FlushLayout();
    const auto top = static_cast<std::size_t>(verticalScrollBar()->value());
    if (Point.y() < 0 ||
        top + static_cast<std::size_t>(Point.y() / FLineHeight) >= FBuffer.DisplayCount())
        return std::nullopt;
    // The place nearest the point is a boundary: the character under it is on either side.
    std::size_t position = PlaceAt(Point).Position;
    // With characters 8 wide, a point at 6 is nearest to boundary 1, whose character begins at 8,
    // so the one before it is tried.
    if (!CharacterRect(position).contains(Point)) {
        if (position == 0)
            return std::nullopt;
        position = PreviousPosition(position);
        if (!CharacterRect(position).contains(Point))
            return std::nullopt;
    }
    const std::size_t line = FBuffer.LineOf(position);
    if (line >= FBuffer.LineCount())
        return std::nullopt;
    const std::size_t lineStart = FBuffer.LineStart(line);
    const std::size_t column = position - lineStart;
    // The whole line is searched, not just the row, so a wrapped link is found in full. Braces are
    // evaluated left to right: the span is read before the link is moved.
    for (TTextLink& link : FindLinks(FBuffer.Line(line)))
        if (column >= link.Start && column < link.Start + link.Length)
            return TPlacedLink{lineStart + link.Start, lineStart + link.Start + link.Length,
                               std::move(link)};
    return std::nullopt;
}

std::vector<LineViewWidget::TPlacedLink> LineViewWidget::LinksInView() {
    FlushLayout();
    const auto top = static_cast<std::size_t>(verticalScrollBar()->value());
    // One row more than the full ones, for a row cut off at the bottom.
    const std::size_t end = std::min(FRows.Count(), top + static_cast<std::size_t>(FullRows()) + 1);
    std::vector<TPlacedLink> links;
    std::optional<std::size_t> previousLine;
    for (std::size_t row = top; row < end; ++row) {
        const std::size_t line = FBuffer.LineOf(FRows.Row(row).Start);
        // The rows of a wrapped line follow each other, so comparing with the previous line is
        // enough to list its links once.
        if (line == previousLine || line >= FBuffer.LineCount())
            continue;
        previousLine = line;
        const std::size_t lineStart = FBuffer.LineStart(line);
        // A line can reach beyond the view, so links without a visible rectangle are left out.
        for (TTextLink& link : FindLinks(FBuffer.Line(line)))
            if (!LinkRects(lineStart + link.Start, lineStart + link.Start + link.Length).empty())
                links.push_back({lineStart + link.Start, lineStart + link.Start + link.Length,
                                 std::move(link)});
    }
    return links;
}

std::vector<QRect> LineViewWidget::LinkRects(std::size_t Start, std::size_t End) {
    // One rectangle per row that the link takes, by the rows' tops.
    std::map<int, QRect> rows;
    for (std::size_t p = Start; p < End; p = NextPosition(p)) {
        const QRect character = CharacterRect(p);
        if (!character.isNull())
            rows[character.top()] |= character;
    }
    std::vector<QRect> rects;
    for (const auto& [top, rect] : rows)
        rects.push_back(rect);
    return rects;
}

void LineViewWidget::ShowHoveredLink(std::optional<std::pair<std::size_t, std::size_t>> Span) {
    if (Span == FHoveredLink)
        return;
    // Both spans are repainted: the old one loses its underline and the new one gains it.
    for (const auto& span : {FHoveredLink, Span})
        if (span)
            for (const QRect& rect : LinkRects(span->first, span->second))
                viewport()->update(rect);
    FHoveredLink = Span;
    viewport()->setCursor(Span ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void LineViewWidget::PointerMoved(std::optional<QPoint> Point) {
    if (!FLinks)
        return;
    FPointer = Point;
    const std::optional<TPlacedLink> link = Point ? LinkAt(*Point) : std::nullopt;
    ShowHoveredLink(link ? std::optional(std::pair(link->Start, link->End)) : std::nullopt);
}

void LineViewWidget::PaintHoveredLink(QPainter& Painter) {
    // Found again at every paint: the text under a pointer at rest may have moved meanwhile.
    const std::optional<TPlacedLink> link = FPointer ? LinkAt(*FPointer) : std::nullopt;
    const auto span = link ? std::optional(std::pair(link->Start, link->End)) : std::nullopt;
    if (span != FHoveredLink) {
        // Set directly, because ShowHoveredLink would ask for another repaint from within this
        // one.
        FHoveredLink = span;
        viewport()->setCursor(span ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
    if (!span)
        return;
    const QFontMetricsF metrics(FDrawFont);
    const double thickness = std::max(1.0, metrics.lineWidth());
    // The underline is placed from the baseline, which lies FAscent below the row's top.
    for (const QRect& rect : LinkRects(span->first, span->second))
        Painter.fillRect(QRectF(rect.left(), rect.top() + FAscent + metrics.underlinePos(),
                                rect.width(), thickness),
                         palette().color(QPalette::Text));
}

void LineViewWidget::LinkPressed(QPoint Point) {
    FLinkPress = Point;
}

void LineViewWidget::LinkReleased(const QMouseEvent& Event) {
    // Taken and cleared in one step, so that a press serves one release even if that activates
    // nothing.
    const std::optional<QPoint> press = std::exchange(FLinkPress, std::nullopt);
    // Only a plain click counts: no Shift, no selection and hardly any movement. With a drag
    // distance of 10, a press at 5, 5 and a release at 9, 8 are 7 apart and still a click.
    if (!FLinks || !press || Event.button() != Qt::LeftButton ||
        (Event.modifiers() & Qt::ShiftModifier) || SelLength() > 0 ||
        (Event.position().toPoint() - *press).manhattanLength() >=
            QApplication::startDragDistance())
        return;
    // The press decides which link is meant, even if the pointer slipped off it before the
    // release.
    const std::optional<TPlacedLink> link = LinkAt(*press);
    if (link && LinkActivated)
        LinkActivated(link->Link);
}

} // namespace vcl
