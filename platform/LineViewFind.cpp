/*
 * Selects a span of the text and scrolls to it, and paints the grounds behind highlighted matches.
 * FindMatch gets a span from the search and passes it through ShowMatch to the view, which selects
 * and centres it. Highlights take a path of their own: the source kept in FHighlights is asked for
 * the spans of a range of rows, and these are cut to each row as it is painted.
 */
#include "LineViewWidget.h"
#include <vcl/LineView.h>

#include "MatchGrounds.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace vcl {

// An empty Source turns highlighting off, since HighlightsOfRows then returns nothing.
void LineViewWidget::SetHighlights(THighlightSource Source) {
    FHighlights = std::move(Source);
    RepaintAll();
}

void LineViewWidget::SelectAndShow(std::size_t Anchor, std::size_t Caret) {
    EnsureLaidOut();
    SetSelection(Anchor, Caret);
    EnsureCaretVisible();
}

void LineViewWidget::SelectAndCentre(std::size_t Anchor, std::size_t Caret) {
    SelectAndShow(Anchor, Caret);
    QScrollBar* vertical = verticalScrollBar();
    const int row = static_cast<int>(FBuffer.DisplayLineAt(SelStart()));
    const int rows = FullRows();
    const int top = vertical->value();
    // Only a row in the middle third stays where it is: with 30 full rows and the top at 100, rows
    // 110 to 119 stay put, while row 125 sets the top to 110.
    if (row < top + rows / 3 || row >= top + rows - rows / 3)
        vertical->setValue(row - rows / 2);
}

std::vector<TTextHighlight> LineViewWidget::HighlightsOfRows(std::size_t First,
                                                             std::size_t Last) const {
    // The test for an empty range also keeps Last - 1 below from wrapping at zero.
    if (!FHighlights || First >= Last)
        return {};
    // Under a filter the rows may lie far apart in the text: each is asked for on its own.
    if (FRows.Filter()) {
        std::vector<TTextHighlight> highlights;
        for (std::size_t row = First; row < Last; ++row) {
            const LineBuffer::TDisplayLine line = FRows.Row(row);
            const std::vector<TTextHighlight> inRow =
                FHighlights(line.Start, line.Start + line.Length);
            highlights.insert(highlights.end(), inRow.begin(), inRow.end());
        }
        return highlights;
    }
    // Rows without a filter follow each other in the text, so one request covers them all.
    const LineBuffer::TDisplayLine last = FRows.Row(Last - 1);
    return FHighlights(FRows.Row(First).Start, last.Start + last.Length);
}

void LineViewWidget::PaintHighlights(QPainter& Painter, const LineBuffer::TDisplayLine& Line, int Y,
                                     const std::vector<TTextHighlight>& Highlights) const {
    if (Highlights.empty())
        return;
    const std::string_view bytes = FBuffer.DisplayText(Line);
    const double left = TextMargin - horizontalScrollBar()->value();
    // From the colours that the row's picture is kept by (RowPictureKey).
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const TMatchGrounds grounds =
        MatchGrounds(palette().color(group, QPalette::Text),
                     viewport()->palette().color(viewport()->backgroundRole()));
    for (const TTextHighlight& highlight : Highlights) {
        // A highlight may begin or end in another row: one at 95 of length 10, in a row from 100
        // to 120, is painted from 100 to 105.
        const std::size_t from = std::max(highlight.Start, Line.Start);
        const std::size_t to =
            std::min(highlight.Start + highlight.Length, Line.Start + Line.Length);
        if (from >= to)
            continue;
        const double x = left + FBuffer.TextWidth(bytes.substr(0, from - Line.Start));
        const double width = FBuffer.TextWidth(bytes.substr(from - Line.Start, to - from));
        Painter.fillRect(QRectF(x, Y, width, FLineHeight),
                         highlight.Current ? grounds.Current : grounds.Match);
    }
}

const LineBuffer& TMemo::Buffer() const {
    return FView->Buffer();
}

// The view takes an anchor and a caret, so the caret ends up behind the span.
void TMemo::SelectAndShow(std::size_t Start, std::size_t Length) {
    FView->SelectAndShow(Start, Start + Length);
}

// Without a match the selection and the scroll position are left as they are.
std::optional<TTextMatch> TMemo::FindMatch(const TextSearch& Search, std::size_t From,
                                           TFindDirection Direction) {
    const LineBuffer& buffer = FView->Buffer();
    const auto match = Direction == TFindDirection::Forward ? Search.Next(buffer, From)
                                                            : Search.Previous(buffer, From);
    if (match)
        ShowMatch(*match);
    return match;
}

void TMemo::ShowMatch(const TTextMatch& Match) {
    FView->SelectAndCentre(Match.Start, Match.Start + Match.Length);
}

void TMemo::SetHighlights(THighlightSource Source) {
    FView->SetHighlights(std::move(Source));
}

} // namespace vcl
