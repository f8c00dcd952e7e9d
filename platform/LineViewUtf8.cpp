/*
 * Places, selects and draws text by whole UTF-8 characters instead of by bytes. MeasureCharacters
 * gives the buffer its way to measure a character, and hit testing and painting both step along a
 * row by the buffer's advances, so a click lands where the character was drawn. Positions stay
 * byte offsets throughout and are snapped to character boundaries when the encoding or the
 * selection changes. Glyphs found for a character are cached until the font is measured again, and
 * painting gathers them in batches held by the widget.
 */
#include "LineViewWidget.h"

#include "LineViewAnnouncer.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace vcl {

namespace {

// The character shown for one beyond ASCII: as in Latin-1, control characters (U+0080 to
// U+009F) as spaces and the soft hyphen as a hyphen.
QString ShownCharacter(char32_t Code) {
    if (Code >= 0x80 && Code < 0xA0)
        return QStringLiteral(" ");
    if (Code == 0xAD)
        return QStringLiteral("-");
    return QString::fromUcs4(&Code, 1);
}

} // namespace

// The font's own advance of each character, or of the fallback font that has it; the pane's
// font lacks most of them.
void LineViewWidget::MeasureCharacters() {
    // The cached glyphs belong to the previous font. The measure below holds its own copy of the
    // metrics, so it too keeps the old font until this runs again.
    FCharacterGlyphs.clear();
    FBuffer.SetCharacterMeasure([metrics = QFontMetricsF(FDrawFont)](char32_t Code) {
        // A negative advance would move later characters back to the left, while painting stops at
        // the first one past the right edge.
        return std::max(0.0, metrics.horizontalAdvance(ShownCharacter(Code)));
    });
}

void LineViewWidget::SetTextEncoding(TTextEncoding Value) {
    if (Value == FBuffer.TextEncoding())
        return;
    // Both calls read the display lines and the scroll position of the old encoding, so they come
    // before the buffer changes.
    KeepEndInSight();
    SaveTopAnchor();
    FBuffer.SetTextEncoding(Value);
    FAnnouncer->TextReencoded();
    // Snapping asks the buffer for its encoding, so the new one must already be set.
    SnapSelection();
    MarkLayoutDirty();
}

std::size_t LineViewWidget::CharacterStart(std::size_t Position) const {
    return SnapToCharacter(Position, Utf8CharStart);
}

std::size_t LineViewWidget::CharacterEnd(std::size_t Position) const {
    return SnapToCharacter(Position, Utf8CharEnd);
}

std::size_t LineViewWidget::SnapToCharacter(std::size_t Position,
                                            std::size_t (*Boundary)(std::string_view,
                                                                    std::size_t)) const {
    if (FBuffer.TextEncoding() != teUtf8)
        return Position;
    const std::size_t line = FBuffer.LineOf(Position);
    if (line == FBuffer.LineCount())
        return Position;
    const std::size_t start = FBuffer.LineStart(line);
    const std::string_view text = FBuffer.Line(line);
    // At the line's end or within its line break there is no character to snap to.
    if (Position - start >= text.size())
        return Position;
    // Boundary works on offsets within the line. With a line starting at 10 and a two-byte
    // character at offsets 3 and 4, position 14 becomes 13 for the start and 15 for the end.
    return start + Boundary(text, Position - start);
}

void LineViewWidget::SnapSelection() {
    // Snapping the ends of an empty selection in opposite directions would select the character
    // around the caret.
    if (FAnchor == FCaret) {
        FAnchor = FCaret = CharacterStart(FCaret);
        return;
    }
    // References keep anchor and caret in their roles, so a selection made backwards stays
    // backwards.
    std::size_t& low = FAnchor < FCaret ? FAnchor : FCaret;
    std::size_t& high = FAnchor < FCaret ? FCaret : FAnchor;
    low = CharacterStart(low);
    high = CharacterEnd(high);
}

LineViewWidget::TPlace LineViewWidget::PlaceInUtf8Row(const LineBuffer::TDisplayLine& Line,
                                                      double X) const {
    std::vector<TUtf8Char> chars;
    SplitUtf8(FBuffer.DisplayText(Line), chars);
    std::size_t at = 0;
    double x = 0;
    for (const TUtf8Char& c : chars) {
        const double advance = FBuffer.Advance(c);
        // The nearer edge wins: with advances 10 and 20, an X of 12 gives the place between the
        // two characters, and an X of 20 the place after both.
        if (X < x + advance / 2)
            break;
        x += advance;
        at += c.Length;
    }
    // The end of a wrapped row is the same position as the start of the next, so the flag tells
    // them apart.
    return {Line.Start + at, at == Line.Length && !Line.LastOfLine};
}

const std::vector<LineViewWidget::TCharacterGlyphs>& LineViewWidget::GlyphsOf(char32_t Code) const {
    // An entry left without glyphs also counts as known and is not laid out again.
    auto [entry, added] = FCharacterGlyphs.try_emplace(Code);
    if (!added)
        return entry->second;
    QTextLayout layout(ShownCharacter(Code), FDrawFont);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        TCharacterGlyphs glyphs{run.rawFont(), run.glyphIndexes(), {}};
        // The layout measures from the top of its line; taking off the ascent makes the offset
        // relative to the baseline.
        for (const QPointF& at : run.positions())
            glyphs.Offsets.push_back(QPointF(at.x(), at.y() - line.ascent()));
        entry->second.push_back(std::move(glyphs));
    }
    return entry->second;
}

// As PaintLine, by characters: runs of ASCII go through the glyph table, every other
// character is drawn by itself at the place that measuring gave it, in the font that has it.
void LineViewWidget::PaintUtf8Line(QPainter& Painter, const LineBuffer::TDisplayLine& Line, int Y,
                                   std::size_t SelFrom, std::size_t SelTo) const {
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QColor text = palette().color(group, QPalette::Text);
    const QColor highlight = palette().color(group, QPalette::Highlight);
    const QColor highlightedText = palette().color(group, QPalette::HighlightedText);
    const std::string_view bytes = FBuffer.DisplayText(Line);
    std::vector<TUtf8Char> chars;
    SplitUtf8(bytes, chars);
    const double viewWidth = viewport()->width();
    // A selection outside the row clamps to an empty range. For a row at 100 of length 20, 90 to
    // 110 becomes 0 to 10, and 130 to 140 becomes 20 to 20.
    const std::size_t from = std::clamp(SelFrom, Line.Start, Line.Start + Line.Length) - Line.Start;
    const std::size_t to = std::clamp(SelTo, Line.Start, Line.Start + Line.Length) - Line.Start;
    const double baseline = Y + FAscent;
    double x = TextMargin - horizontalScrollBar()->value();
    const std::vector<TRowLook> looks = RowLooks(Line, text);
    std::size_t look = 0;
    // The ASCII run not drawn yet: whether there is one, its first byte, where it starts.
    bool inRun = false;
    std::size_t runStart = 0;
    double runX = 0;
    bool runSelected = false;
    std::size_t runLook = 0;
    // The run's width is taken from the current x, so this must be called before x moves past the
    // character at End.
    const auto drawRun = [&](std::size_t End) {
        if (inRun)
            DrawInLook(Painter, bytes.substr(runStart, End - runStart), QPointF(runX, baseline),
                       x - runX, looks[runLook],
                       runSelected ? highlightedText : looks[runLook].Text);
        inRun = false;
    };
    // The glyphs of other characters not drawn yet, all of one font and one colour.
    // FIXME: they take a look's colours, not its bold, italic or underline.
    QGlyphRun glyphs;
    bool glyphsSelected = false;
    std::size_t glyphsLook = 0;
    const auto drawGlyphs = [&] {
        if (FBatchGlyphs.isEmpty())
            return;
        Painter.setPen(glyphsSelected ? highlightedText : looks[glyphsLook].Text);
        glyphs.setGlyphIndexes(FBatchGlyphs);
        glyphs.setPositions(FBatchPositions);
        // The positions already hold the viewport x, so only the baseline is added.
        Painter.drawGlyphRun(QPointF(0, baseline), glyphs);
        FBatchGlyphs.clear();
        FBatchPositions.clear();
    };
    std::size_t at = 0;
    for (const TUtf8Char& c : chars) {
        if (x >= viewWidth)
            break;
        const double advance = FBuffer.Advance(c);
        const bool visible = x + advance >= 0;
        const bool selected = at >= from && at < to;
        const bool ascii = c.Code < 0x80;
        while (looks[look].End <= at)
            ++look;
        // Pending text is drawn before the fill of a character that ends it; a run that goes on is
        // drawn later, over its own fills.
        if (!ascii || !visible || (inRun && (selected != runSelected || look != runLook)))
            drawRun(at);
        if (ascii || !visible || selected != glyphsSelected || look != glyphsLook)
            drawGlyphs();
        if (visible && (selected || looks[look].Back.isValid()))
            Painter.fillRect(QRectF(x, Y, advance, FLineHeight),
                             selected ? highlight : looks[look].Back);
        if (visible && ascii && !inRun) {
            inRun = true;
            runStart = at;
            runX = x;
            runSelected = selected;
            runLook = look;
        } else if (visible && !ascii) {
            glyphsSelected = selected;
            glyphsLook = look;
            for (const TCharacterGlyphs& shown : GlyphsOf(c.Code)) {
                // A glyph run has a single font, and one character may need several, so the
                // gathered glyphs are drawn before the font is replaced.
                if (shown.Font != glyphs.rawFont()) {
                    drawGlyphs();
                    glyphs.setRawFont(shown.Font);
                }
                FBatchGlyphs.append(shown.Indexes);
                for (const QPointF& offset : shown.Offsets)
                    FBatchPositions.push_back(QPointF(x + offset.x(), offset.y()));
            }
        }
        x += advance;
        at += c.Length;
    }
    drawRun(at);
    drawGlyphs();
    const std::size_t lineBreak = Line.Start + Line.Length;
    // A selected line break shows as a block one space wide. With the break at 120, a selection
    // from 110 to 121 shows it and one to 120 does not. If the loop stopped at the right edge, x
    // is not the line's end and nothing is filled.
    if (Line.LastOfLine && at == bytes.size() && SelFrom <= lineBreak && SelTo > lineBreak)
        Painter.fillRect(QRectF(x, Y, FBuffer.Advance(' '), FLineHeight), highlight);
}

} // namespace vcl
