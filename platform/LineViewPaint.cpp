/*
 * Measures the view's font and paints the rows in sight with it. MeasurePendingFont fills the
 * character, advance and glyph tables that the drawing methods read, so it has to run before them.
 * paintEvent applies a pending layout, finds the rows that the damaged area touches, describes
 * each in a key and draws its picture, which PaintHighlights and PaintLine fill on request.
 * Selection and highlights arrive as buffer positions and become offsets within a row just before
 * use.
 */
#include "LineViewWidget.h"

#include "GuardedPaint.h"

#include "RowPictures.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace vcl {

namespace {

// The character shown for a byte: Latin-1, with control characters as spaces and the soft
// hyphen, which fonts draw with no width, as a hyphen.
QChar ShownChar(int Byte) {
    // A tab (0x09) becomes one space, as each byte gives exactly one character; byte offsets thus
    // serve as character offsets too.
    if (Byte < 0x20 || (Byte >= 0x7F && Byte < 0xA0))
        return QChar(' ');
    if (Byte == 0xAD)
        return QChar('-');
    return QChar(Byte);
}

// The parts of Highlights within Line, from its start on, into Within.
void HighlightsWithin(const std::vector<TTextHighlight>& Highlights,
                      const LineBuffer::TDisplayLine& Line, std::vector<TTextHighlight>& Within) {
    Within.clear();
    for (const TTextHighlight& highlight : Highlights) {
        const std::size_t from = std::max(highlight.Start, Line.Start);
        const std::size_t to =
            std::min(highlight.Start + highlight.Length, Line.Start + Line.Length);
        // For a line at 100 of length 20, a highlight at 115 of length 10 gives from 115 and to
        // 120, stored as {15, 5}. One outside the line has from >= to, where the unsigned
        // subtraction would wrap.
        if (from < to)
            Within.push_back({from - Line.Start, to - from, highlight.Current});
    }
}

} // namespace

void LineViewWidget::MeasurePendingFont() {
    if (!FFontPending)
        return;
    FFontPending = false;
    // Both calls read the scroll position in rows of the old layout, so they come before the new
    // advances reach FBuffer.
    KeepEndInSight();
    SaveTopAnchor();
    for (std::size_t c = 0; c < FDisplayChars.size(); ++c)
        FDisplayChars[c] = ShownChar(static_cast<int>(c));
    FDrawFont = ZoomedFont();
    // Text is measured one character at a time, so pairs must not change their advances.
    FDrawFont.setKerning(false);
    const QFontMetricsF metrics(FDrawFont);
    TCharAdvances advances;
    for (std::size_t c = 0; c < advances.size(); ++c)
        advances[c] = std::max(0.0, metrics.horizontalAdvance(FDisplayChars[c]));
    MeasureCharacters();
    FBuffer.SetAdvances(advances);
    FRawFont = QRawFont::fromFont(FDrawFont);
    QString shown(256, Qt::Uninitialized);
    std::copy(FDisplayChars.begin(), FDisplayChars.end(), shown.begin());
    const QList<quint32> glyphs = FRawFont.glyphIndexesForString(shown);
    // Glyph 0 stands for a character the font lacks. A single one sends all text through Qt's
    // layout, and FGlyphs is then not refilled, so DrawText must test FGlyphsComplete before
    // reading it.
    FGlyphsComplete = FRawFont.isValid() && glyphs.size() == 256 &&
                      std::none_of(glyphs.begin(), glyphs.end(), [](quint32 g) { return g == 0; });
    if (FGlyphsComplete)
        std::copy(glyphs.begin(), glyphs.end(), FGlyphs.begin());
    FLineHeight = std::max(1, QFontMetrics(FDrawFont).lineSpacing());
    FAscent = metrics.ascent();
    FAverageAdvance = std::max(1.0, metrics.averageCharWidth());
    // The row picture keys are filled without the font; this call clears the pictures, so none in
    // the old font stays.
    MarkLayoutDirty();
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
    // Where char is signed, a byte such as 0xE9 is negative and would index before the table
    // without the cast.
    for (char c : Bytes)
        *out++ = FDisplayChars[static_cast<unsigned char>(c)];
    return text;
}

void LineViewWidget::paintEvent(QPaintEvent* Event) {
    GuardedPaint([&] {
        // A layout applied here moves the view under this paint: a whole paint shows the
        // result, any other paint is followed by a whole one.
        const bool whole = QRegion(viewport()->rect()).subtracted(Event->region()).isEmpty();
        // While RepaintPending is set, RepaintAll returns at once, so a scroll by FlushLayout asks
        // for no second paint. In a partial paint, Painting makes scrollContentsBy request a whole
        // repaint instead of shifting pixels in the middle of this one.
        if (whole)
            FState.RepaintPending = true;
        FState.Painting = true;
        FlushLayout();
        FState.Painting = false;
        if (whole)
            FState.RepaintPending = false;
        QPainter painter(viewport());
        // Read only after FlushLayout, which can move the bar; the value is the index of the top
        // row.
        const auto top = static_cast<std::size_t>(verticalScrollBar()->value());
        const QRect area = Event->rect();
        const std::size_t count = FRows.Count();
        const std::size_t first =
            top + static_cast<std::size_t>(std::max(0, area.top()) / FLineHeight);
        // QRect::bottom() is the last pixel inside, while last is one past the last row. With rows
        // 16 high, an area from 20 to 50 gives first = top + 1 and last = top + 4, if there are
        // that many rows.
        const std::size_t last =
            std::min(count, top + static_cast<std::size_t>(area.bottom() / FLineHeight) + 1);
        const std::vector<TTextHighlight> highlights = HighlightsOfRows(first, last);
        // The current match, which find selects, shows in its own ground rather than the
        // selection's.
        const bool selectionIsCurrent =
            std::any_of(highlights.begin(), highlights.end(), [this](const TTextHighlight& H) {
                return H.Current && H.Start == SelStart() && H.Length == SelLength();
            });
        const bool selectionShown =
            SelLength() > 0 && (hasFocus() || !FHideSelection) && !selectionIsCurrent;
        // Two zeros mean no selection: the clamps below then give an empty range, and
        // BreakSelected stays false.
        const std::size_t selFrom = selectionShown ? SelStart() : 0;
        const std::size_t selTo = selectionShown ? SelStart() + SelLength() : 0;
        TRowPictureKey key = RowPictureKey();
        FRowPictures->Reserve(static_cast<std::size_t>(viewport()->height() / FLineHeight + 2));
        for (std::size_t row = first; row < last; ++row) {
            const LineBuffer::TDisplayLine line = FRows.Row(row);
            const std::size_t lineBreak = line.Start + line.Length;
            key.Start = line.Start;
            key.LastOfLine = line.LastOfLine;
            // For a row at 100 of length 20 and a selection from 110 to 130, the offsets are 10
            // and 20; as 130 lies beyond the break at 120, BreakSelected is set on a line's last
            // row.
            key.SelectedFrom = std::clamp(selFrom, line.Start, lineBreak) - line.Start;
            key.SelectedTo = std::clamp(selTo, line.Start, lineBreak) - line.Start;
            key.BreakSelected = line.LastOfLine && selFrom <= lineBreak && selTo > lineBreak;
            HighlightsWithin(highlights, line, key.Highlights);
            key.Runs = FColors.Empty() ? LineColors::TRuns{} : FColors.RunsOf(line.Line);
            key.Column = line.Start - FBuffer.LineStart(line.Line);
            // What a row shows is drawn here: its highlights, then its text and selection.
            const QImage& picture =
                FRowPictures->Picture(row, FBuffer.DisplayText(line), key, [&](QPainter& Row) {
                    Row.setFont(FDrawFont);
                    // Y is 0 because the picture holds just this row. Highlights come first so
                    // that the selection's ground can cover them and the text lies on top.
                    PaintHighlights(Row, line, 0, highlights);
                    PaintLine(Row, line, 0, selFrom, selTo);
                });
            painter.drawImage(QPoint(0, static_cast<int>(row - top) * FLineHeight), picture);
        }
        if (FLinks)
            PaintHoveredLink(painter);
        // An area wholly below the text can have last < first; the larger of the two keeps the
        // unsigned subtraction from wrapping when last is also below top.
        const int below = static_cast<int>(std::max(last, first) - top) * FLineHeight;
        if (below <= area.bottom())
            painter.fillRect(QRect(area.left(), below, area.width(), area.bottom() + 1 - below),
                             QColor::fromRgb(key.Base));
        if (hasFocus() && FCaretShown) {
            const std::size_t row = CaretRow();
            // FullRows counts the rows that fit whole, so <= also admits the one cut off at the
            // bottom edge.
            if (row >= top && row <= top + static_cast<std::size_t>(FullRows())) {
                const double x = TextMargin - horizontalScrollBar()->value() + CaretX();
                painter.fillRect(
                    QRectF(x, static_cast<double>(row - top) * FLineHeight, 1, FLineHeight),
                    palette().color(QPalette::Text));
            }
        }
    });
}

TRowPictureKey LineViewWidget::RowPictureKey() const {
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    TRowPictureKey key;
    key.ScrollX = horizontalScrollBar()->value();
    key.Size = QSize(viewport()->width(), FLineHeight);
    key.PixelRatio = viewport()->devicePixelRatioF();
    key.Base = viewport()->palette().color(viewport()->backgroundRole()).rgb();
    key.Text = palette().color(group, QPalette::Text).rgb();
    key.Highlight = palette().color(group, QPalette::Highlight).rgb();
    key.HighlightedText = palette().color(group, QPalette::HighlightedText).rgb();
    return key;
}

void LineViewWidget::PaintLine(QPainter& Painter, const LineBuffer::TDisplayLine& Line, int Y,
                               std::size_t SelFrom, std::size_t SelTo) const {
    if (FBuffer.Utf8Text(FBuffer.DisplayText(Line)))
        return PaintUtf8Line(Painter, Line, Y, SelFrom, SelTo);
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QColor text = palette().color(group, QPalette::Text);
    const QColor highlight = palette().color(group, QPalette::Highlight);
    const QColor highlightedText = palette().color(group, QPalette::HighlightedText);
    const std::string_view bytes = FBuffer.DisplayText(Line);
    const double viewWidth = viewport()->width();
    // Only the characters within the view's width are drawn.
    double x = TextMargin - horizontalScrollBar()->value();
    std::size_t begin = 0;
    // Skips characters that end left of the view. From x = -25 with advances of 10, two are
    // skipped and x becomes -5; the third ends at 5 and is drawn in part.
    while (begin < bytes.size() &&
           x + FBuffer.Advance(static_cast<unsigned char>(bytes[begin])) < 0)
        x += FBuffer.Advance(static_cast<unsigned char>(bytes[begin++]));
    const std::size_t from = std::clamp(SelFrom, Line.Start, Line.Start + Line.Length) - Line.Start;
    const std::size_t to = std::clamp(SelTo, Line.Start, Line.Start + Line.Length) - Line.Start;
    const double baseline = Y + FAscent;
    const std::vector<TRowLook> looks = RowLooks(Line, text);
    std::size_t look = 0;
    std::size_t i = begin;
    while (i < bytes.size() && x < viewWidth) {
        const bool selected = i >= from && i < to;
        // Needs looks in rising order of End, the last one reaching the end of the row, or the
        // index would run past them.
        while (looks[look].End <= i)
            ++look;
        // A piece ends where the selection or the look changes. In 20 bytes with 5 to 12 selected
        // and looks ending at 8 and 20, the pieces are 0-5, 5-8, 8-12 and 12-20.
        const std::size_t pieceEnd =
            std::min(selected ? to : (i < from ? from : bytes.size()), looks[look].End);
        std::size_t j = i;
        double width = 0;
        while (j < pieceEnd && x + width < viewWidth)
            width += FBuffer.Advance(static_cast<unsigned char>(bytes[j++]));
        if (selected || looks[look].Back.isValid())
            Painter.fillRect(QRectF(x, Y, width, FLineHeight),
                             selected ? highlight : looks[look].Back);
        DrawInLook(Painter, bytes.substr(i, j - i), QPointF(x, baseline), width, looks[look],
                   selected ? highlightedText : looks[look].Text);
        x += width;
        i = j;
    }
    // A selected line break shows as a selected space after the line.
    const std::size_t lineBreak = Line.Start + Line.Length;
    // i falls short of bytes.size() when the view's right edge cut the text off; otherwise x is
    // the end of the text, where the break belongs.
    if (Line.LastOfLine && i == bytes.size() && SelFrom <= lineBreak && SelTo > lineBreak)
        Painter.fillRect(QRectF(x, Y, FBuffer.Advance(' '), FLineHeight), highlight);
}

} // namespace vcl
