/*
 * Keeps the colours of lines in step with their text and turns them into what a row is painted
 * with. Text that comes in is split and parsed, the shown text goes to FBuffer, and the runs go to
 * FColors under the same line numbers. Added lines therefore take their numbers after FBuffer has
 * grown, while insertions and removals work out lines and columns before it changes. For painting,
 * RowLooks resolves the runs of one display line to colours, and DrawInLook draws a piece of text
 * in one such look.
 */
#include "LineViewWidget.h"

#include "AnsiPalette.h"
#include "RowPictures.h"
#include "TextContrast.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <string>
#include <vector>

namespace vcl {

namespace {

// The lines that the line breaks in S separate, as LineBuffer splits them: CR LF, or a CR or
// an LF alone, ends a line.
std::vector<std::string_view> LinesOf(std::string_view S) {
    // The views point into S and last no longer than its bytes. There is at least one line, even
    // for an empty S, and a break at the end leaves an empty last line: "a\r\nb\n" gives "a", "b"
    // and "".
    std::vector<std::string_view> lines;
    while (true) {
        const std::size_t at = S.find_first_of("\r\n");
        if (at == std::string_view::npos) {
            lines.push_back(S);
            return lines;
        }
        lines.push_back(S.substr(0, at));
        S.remove_prefix(at + (S[at] == '\r' && at + 1 < S.size() && S[at + 1] == '\n' ? 2 : 1));
    }
}

// The text shown for S, each line parsed on its own, and the runs of each line.
struct TParsedLines {
    std::string Text;
    std::vector<LineColors::TRuns> Runs;
};

TParsedLines Parsed(std::string_view S) {
    TParsedLines parsed;
    for (std::string_view line : LinesOf(S)) {
        TAnsiLine shown = ParseAnsiLine(line);
        // The break goes before every line but the first, so none follows the last. Runs gets an
        // entry for each line, even one without colours, and callers rely on its size as the
        // number of lines.
        if (!parsed.Runs.empty())
            parsed.Text += "\r\n";
        parsed.Text += shown.Text;
        parsed.Runs.push_back(std::move(shown.Runs));
    }
    return parsed;
}

// Runs as a line of Kind shows them: in the kind's colour wherever they leave the pane's.
LineColors::TRuns WithKind(LineColors::TRuns Runs, std::uint8_t Kind) {
    // For a line whose only run starts at column 4 in red, the result has the kind's colour from 0
    // and red from 4; a later run back to the default foreground takes the kind's colour too.
    // Backgrounds are left alone.
    const TAnsiColor color = TAnsiColor::FromLineKind(Kind);
    for (TAnsiRun& run : Runs)
        if (run.Style.Foreground.Kind == TAnsiColor::Default)
            run.Style.Foreground = color;
    if (Runs.empty() || Runs.front().Start > 0)
        Runs.insert(Runs.begin(), TAnsiRun{0, TAnsiStyle{color, {}, 0}});
    return Runs;
}

} // namespace

void LineViewWidget::AddKindLine(std::string_view S, std::uint8_t Kind) {
    const bool parse = FAnsiColors && HasAnsiEscape(S);
    // Two scans of the line: find_first_of looks up each byte of it in the set.
    if (!parse && S.find('\n') == std::string_view::npos &&
        S.find('\r') == std::string_view::npos) {
        // One line in the kind's colour throughout: the runs are made once for every such line.
        static const std::array<LineColors::TRuns, LineKindCount> whole = [] {
            std::array<LineColors::TRuns, LineKindCount> runs;
            // Starts at 1, so entry 0 has no runs.
            for (std::size_t kind = 1; kind < runs.size(); ++kind)
                runs[kind] = WithKind({}, static_cast<std::uint8_t>(kind));
            return runs;
        }();
        FBuffer.Add(S);
        FColors.Add(FBuffer.LineCount() - 1, whole.at(Kind));
        return;
    }
    // Without escapes each line gets empty runs, which WithKind below turns into one run over the
    // whole line.
    TParsedLines parsed;
    if (parse)
        parsed = Parsed(S);
    else
        parsed.Runs.resize(LinesOf(S).size());
    FBuffer.Add(parse ? std::string_view(parsed.Text) : S);
    // The lines just added are the store's last ones: with 10 lines before and "a\nb" added, the
    // count is 12 and first is 12 - 2 = 10. This holds only while LinesOf splits as the store
    // does.
    const std::size_t first = FBuffer.LineCount() - parsed.Runs.size();
    for (std::size_t i = 0; i < parsed.Runs.size(); ++i)
        FColors.Add(first + i, WithKind(std::move(parsed.Runs[i]), Kind));
}

QColor LineViewWidget::LineKindColor(int Kind) const {
    const QColor& chosen = FLineKindColors.at(static_cast<std::size_t>(Kind));
    if (chosen.isValid())
        return chosen;
    // The default colours depend on the pane's background, so they are kept with the base colour
    // they were made for and made anew once the palette has another.
    const QRgb base = palette().color(QPalette::Base).rgb();
    if (!FDefaultKindColorsBase || *FDefaultKindColorsBase != base) {
        for (int kind = 1; kind < LineKindCount; ++kind)
            FDefaultKindColors.at(static_cast<std::size_t>(kind)) =
                DefaultLineKindColor(kind, QColor::fromRgb(base));
        FDefaultKindColorsBase = base;
    }
    return FDefaultKindColors.at(static_cast<std::size_t>(Kind));
}

// An invalid Value gives the kind its default colour back, as LineKindColor takes a chosen colour
// only when it is valid.
void LineViewWidget::SetLineKindColor(int Kind, const QColor& Value) {
    FLineKindColors.at(static_cast<std::size_t>(Kind)) = Value;
    // The pictures kept of the rows know the runs, not the colours they stand for.
    FRowPictures->Clear();
    RepaintAll();
}

void LineViewWidget::AddAnsiLine(std::string_view S) {
    // Parses whatever FAnsiColors says, unlike AddKindLine and InsertText.
    const TParsedLines parsed = Parsed(S);
    FBuffer.Add(parsed.Text);
    const std::size_t first = FBuffer.LineCount() - parsed.Runs.size();
    for (std::size_t i = 0; i < parsed.Runs.size(); ++i)
        FColors.Add(first + i, parsed.Runs[i]);
}

std::size_t LineViewWidget::InsertText(std::size_t Position, std::string_view S) {
    const bool parse = FAnsiColors && HasAnsiEscape(S);
    // With no escapes in S and no colours kept, there are no columns to move.
    if (!parse && FColors.Empty())
        return FBuffer.Insert(Position, S);
    // The position is settled here, before the line and column are taken from it, so that text and
    // colours go in at the same place.
    const std::size_t at = FBuffer.OutsideLineBreak(std::min(Position, FBuffer.TextLength()));
    const std::size_t line = FBuffer.LineOf(at);
    // The end of the text may lie past the last line, which then has no start to ask for.
    const std::size_t column = line < FBuffer.LineCount() ? at - FBuffer.LineStart(line) : 0;
    TParsedLines parsed;
    if (parse)
        parsed = Parsed(S);
    else
        parsed.Runs.resize(LinesOf(S).size());
    const std::size_t after = FBuffer.Insert(at, parse ? std::string_view(parsed.Text) : S);
    // The range replaced is empty, from one place to the same place, so existing runs make room
    // and none is removed. Line and column date from before the insertion, as the runs in FColors
    // still do.
    FColors.Replace(line, column, line, column, parsed.Runs);
    return after;
}

void LineViewWidget::ColorsRemoving(std::size_t Start, std::size_t End) {
    if (FColors.Empty())
        return;
    // Has to run while FBuffer still holds the text, since lines and columns are looked up in it.
    // End may be the end of the text, with no line there; Start must lie on a line.
    const std::size_t fromLine = FBuffer.LineOf(Start);
    const std::size_t toLine = FBuffer.LineOf(End);
    const std::size_t toColumn = toLine < FBuffer.LineCount() ? End - FBuffer.LineStart(toLine) : 0;
    FColors.Replace(fromLine, Start - FBuffer.LineStart(fromLine), toLine, toColumn);
}

std::vector<LineViewWidget::TRowLook> LineViewWidget::RowLooks(const LineBuffer::TDisplayLine& Line,
                                                               const QColor& Text) const {
    const LineColors::TRuns runs =
        FColors.Empty() ? LineColors::TRuns{} : FColors.RunsOf(Line.Line);
    // SIZE_MAX as End means up to the end of the row, however long. An invalid background stands
    // for none of its own.
    if (runs.empty())
        return {TRowLook{SIZE_MAX, Text, QColor(), 0}};
    const QColor base = palette().color(QPalette::Base);
    const TAnsiBackground background =
        base.lightness() < 128 ? TAnsiBackground::Dark : TAnsiBackground::Light;
    // Colours are resolved at each call and not stored in the runs, so a new palette or kind
    // colour shows without touching FColors.
    const auto shown = [&](const TAnsiColor& Color, const QColor& Default, auto Table) {
        if (Color.Kind == TAnsiColor::LineKind)
            return LineKindColor(Color.Index);
        return Color.Kind == TAnsiColor::Default
                   ? Default
                   : QColor::fromRgb(static_cast<QRgb>(Table(Color, background)));
    };
    const QColor paletteText = palette().color(QPalette::Text);
    const auto lookOf = [&](const TAnsiStyle& Style, std::size_t End) {
        TRowLook look{End, shown(ShownForeground(Style), Text, AnsiColorRgb),
                      shown(Style.Background, QColor(), AnsiBackgroundRgb), Style.Attributes};
        // The swap needs a real colour on both sides, so a missing background counts as the
        // pane's: black text on a white pane becomes white on black.
        if (Style.Attributes & aaInverse) {
            const QColor back = look.Back.isValid() ? look.Back : base;
            look.Back = look.Text;
            look.Text = back;
        }
        // Comes after the swap, because it has to judge the pair that is painted. Without a
        // background of its own the text keeps its colour.
        if (look.Back.isValid())
            look.Text = ReadableOn(look.Back, look.Text, paletteText, base);
        return look;
    };
    // Columns of the logical line, from where this display line starts.
    const std::size_t offset = Line.Start - FBuffer.LineStart(Line.Line);
    std::vector<TRowLook> looks;
    TAnsiStyle style;
    // Runs at or before the row's start only set the style it begins with. For a row from column
    // 6, 8 long, with red from 0 and the default from 10, the looks are red up to 4 and the
    // default for the rest.
    for (const TAnsiRun& run : runs) {
        if (run.Start >= offset + Line.Length)
            break;
        if (run.Start > offset)
            looks.push_back(lookOf(style, run.Start - offset));
        style = run.Style;
    }
    looks.push_back(lookOf(style, SIZE_MAX));
    return looks;
}

void LineViewWidget::DrawInLook(QPainter& Painter, std::string_view Bytes, QPointF Origin,
                                double Width, const TRowLook& Look, const QColor& Pen) const {
    // Pen is what text and underline are drawn in, not Look.Text; of Look only the attributes are
    // used here, and no background is filled.
    Painter.setPen(Pen);
    if (Look.Attributes & (aaBold | aaItalic)) {
        // Not the glyph table of the pane's font: the font differs.
        QFont font = FDrawFont;
        font.setBold(Look.Attributes & aaBold);
        font.setItalic(Look.Attributes & aaItalic);
        Painter.setFont(font);
        Painter.drawText(Origin, DisplayString(Bytes));
        // Text drawn after this expects the pane's own font on the painter.
        Painter.setFont(FDrawFont);
    } else {
        DrawText(Painter, Bytes, Origin);
    }
    if (Look.Attributes & aaUnderline) {
        // Measured on the pane's font even for bold or italic text, so the underline keeps its
        // height and thickness along a row. A line width of 0.6 is drawn as 1.
        const QFontMetricsF metrics(FDrawFont);
        Painter.fillRect(QRectF(Origin.x(), Origin.y() + metrics.underlinePos(), Width,
                                std::max(1.0, metrics.lineWidth())),
                         Pen);
    }
}

} // namespace vcl
