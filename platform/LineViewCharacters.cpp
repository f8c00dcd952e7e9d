/*
 * Converts between the store's byte positions and the UTF-16 offsets of the text shown. A query
 * finds its line first, by plain arithmetic or from the line starts in FStarts, and then walks the
 * characters of that line alone. Const queries extend FStarts and reuse FCharacters, so two of
 * them must not run at once on one object. Each change of the store has to be reported through
 * Removed, DroppingTop or ChangedFrom, or later queries answer from stale starts.
 */
#include "LineViewCharacters.h"

#include "LineFilter.h"

#include <vcl/TextCodec.h>

#include <algorithm>

namespace vcl {

namespace {

constexpr std::size_t CompactAfter = 4096;

std::size_t UnitsOf(char32_t Code) {
    // Code points above U+FFFF take a surrogate pair: U+1F600 is four bytes in UTF-8 and two units
    // here, U+00E9 two bytes and one unit.
    return Code > 0xFFFF ? 2 : 1;
}

// As the pane shows a character: control characters as spaces, the soft hyphen, which fonts
// draw with no width, as a hyphen.
char16_t ShownUnit(char16_t Unit) {
    // One unit always becomes one unit, so the replacement shifts no offset.
    if (Unit < 0x20 || (Unit >= 0x7F && Unit < 0xA0))
        return u' ';
    if (Unit == 0xAD)
        return u'-';
    return Unit;
}

} // namespace

void LineViewCharacters::SetFilter(const LineFilter* Filter) {
    FFilter = Filter;
    // Entries before FFirst are dropped lines, so a size equal to FFirst means that nothing is
    // known. Extend then begins again from the two bases.
    FStarts.resize(FFirst);
}

std::size_t LineViewCharacters::Lines() const {
    return FFilter ? FFilter->ShownCount() : FBuffer.LineCount();
}

std::size_t LineViewCharacters::StoreLine(std::size_t Line) const {
    return FFilter ? FFilter->ShownLine(Line) : Line;
}

std::size_t LineViewCharacters::StartOf(std::size_t Line) const {
    return Line < Lines() ? FBuffer.LineStart(StoreLine(Line)) : FBuffer.TextLength();
}

bool LineViewCharacters::Counted() const {
    // A filter needs counting in any encoding, because the bytes of hidden lines lie between the
    // lines shown and a position no longer gives an offset.
    return FFilter || FBuffer.TextEncoding() == teUtf8;
}

const std::vector<TUtf8Char>* LineViewCharacters::Utf8Characters(std::size_t Line) const {
    const std::string_view bytes = FBuffer.Line(Line);
    if (!FBuffer.Utf8Text(bytes))
        return nullptr;
    // The result points into this shared buffer, which the next call overwrites: use it up before
    // asking for another line.
    FCharacters.clear();
    SplitUtf8(bytes, FCharacters);
    return &FCharacters;
}

std::size_t LineViewCharacters::LineLength(std::size_t Line) const {
    const std::vector<TUtf8Char>* characters = Utf8Characters(Line);
    if (!characters)
        return FBuffer.Line(Line).size();
    std::size_t units = 0;
    for (const TUtf8Char& c : *characters)
        units += UnitsOf(c.Code);
    return units;
}

std::size_t LineViewCharacters::OffsetInLine(std::size_t Line, std::size_t Bytes) const {
    const std::vector<TUtf8Char>* characters = Utf8Characters(Line);
    if (!characters)
        return Bytes;
    std::size_t units = 0;
    std::size_t at = 0;
    for (const TUtf8Char& c : *characters) {
        // Only characters that end by Bytes count, so a position inside one gives its start. In a
        // line of "a" and U+00E9 (1 + 2 bytes), 2 bytes give offset 1 and 3 bytes give 2.
        at += c.Length;
        if (at > Bytes)
            break;
        units += UnitsOf(c.Code);
    }
    return units;
}

std::size_t LineViewCharacters::BytesInLine(std::size_t Line, std::size_t Units) const {
    const std::vector<TUtf8Char>* characters = Utf8Characters(Line);
    if (!characters)
        return Units;
    std::size_t units = 0;
    std::size_t bytes = 0;
    for (const TUtf8Char& c : *characters) {
        units += UnitsOf(c.Code);
        // An offset between the halves of a surrogate pair goes back to the start of the
        // character: for U+1F600 at the line's start, 1 unit gives 0 bytes and 2 units give 4.
        if (units > Units)
            break;
        bytes += c.Length;
    }
    return bytes;
}

void LineViewCharacters::Extend(std::size_t Line) const {
    // The loop needs one live entry to build on: without it the count of known lines would wrap
    // below zero.
    if (FStarts.size() == FFirst)
        FStarts.push_back({FPositionBase + StartOf(0), FOffsetBase});
    // Each start follows from the one before, plus that line's units and one for its "\n". After
    // "a" and U+00E9 the next line starts at position 5 (3 bytes and CR LF) and offset 3.
    for (std::size_t known = FStarts.size() - FFirst - 1; known < Line; ++known)
        FStarts.push_back({FPositionBase + StartOf(known + 1),
                           FStarts.back().Offset + LineLength(StoreLine(known)) + 1});
}

std::size_t LineViewCharacters::LineOffset(std::size_t Line) const {
    // Each line break before Line is two bytes in the store and one character here. After "abc"
    // the next line starts at position 5, so at offset 5 - 1 = 4.
    if (!Counted())
        return StartOf(Line) - Line;
    const std::size_t lines = Lines();
    // The end is worked out from the last line shown and not stored; the inner call asks for a
    // line below the count, so it goes no deeper.
    if (FFilter && Line >= lines)
        return lines == 0 ? 0 : LineOffset(lines - 1) + LineLength(StoreLine(lines - 1)) + 1;
    Extend(Line);
    return static_cast<std::size_t>(FStarts[FFirst + Line].Offset - FOffsetBase);
}

std::size_t LineViewCharacters::Count() const {
    return LineOffset(Lines());
}

std::size_t LineViewCharacters::LineAtOffset(std::size_t Offset) const {
    const std::size_t lines = Lines();
    std::size_t high = lines;
    if (Counted()) {
        // Only as far as the offset: a query near the top counts no line below it.
        high = FStarts.size() > FFirst ? FStarts.size() - FFirst - 1 : 0;
        while (high < lines && LineOffset(high) <= Offset)
            ++high;
    }
    std::size_t low = 0;
    while (low < high) {
        // Rounded up, since low = middle must make progress: with low 3 and high 4, rounding down
        // would give 3 for ever.
        const std::size_t middle = low + (high - low + 1) / 2;
        if (LineOffset(middle) <= Offset)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

std::size_t LineViewCharacters::OffsetOf(std::size_t Position) const {
    if (Position >= FBuffer.TextLength())
        return Count();
    const std::size_t storeLine = FBuffer.LineOf(Position);
    std::size_t line = storeLine;
    if (FFilter) {
        line = FFilter->ShownBefore(storeLine);
        // A hidden line's characters are at the start of the next line shown.
        if (line == FFilter->ShownCount() || FFilter->ShownLine(line) != storeLine)
            return LineOffset(line);
    }
    const std::size_t inLine = Position - FBuffer.LineStart(storeLine);
    // In "abc", 3 bytes in is the line break and gives the offset of "\n"; 4 bytes in, past the
    // carriage return, gives the next line's start.
    if (inLine > FBuffer.Line(storeLine).size())
        return LineOffset(line + 1);
    return LineOffset(line) + OffsetInLine(storeLine, inLine);
}

std::size_t LineViewCharacters::PositionOf(std::size_t Offset) const {
    const std::size_t line = LineAtOffset(Offset);
    if (line >= Lines())
        return FBuffer.TextLength();
    const std::size_t storeLine = StoreLine(line);
    const std::size_t units = Offset - LineOffset(line);
    return FBuffer.LineStart(storeLine) +
           std::min(BytesInLine(storeLine, units), FBuffer.Line(storeLine).size());
}

QString LineViewCharacters::ShownLine(std::size_t Line) const {
    QString shown = DecodeText(FBuffer.Line(StoreLine(Line)), FBuffer.TextEncoding());
    for (QChar& c : shown)
        c = QChar(ShownUnit(c.unicode()));
    return shown;
}

QString LineViewCharacters::Text(std::size_t From, std::size_t To) const {
    To = std::min(To, Count());
    QString text;
    if (From >= To)
        return text;
    std::size_t line = LineAtOffset(From);
    std::size_t offset = LineOffset(line);
    // Each line adds its overlap with From to To. For "abc" and "de", Text(2, 5) takes "c\n" from
    // offsets 0 to 4 and "d" from 4 to 7. The decoded size moves offset on, so it has to agree
    // with LineLength.
    for (; offset < To && line < Lines(); ++line) {
        const QString shown = ShownLine(line) + u'\n';
        const std::size_t end = offset + static_cast<std::size_t>(shown.size());
        const std::size_t from = std::max(From, offset);
        const std::size_t to = std::min(To, end);
        if (from < to)
            text += QStringView(shown).mid(static_cast<qsizetype>(from - offset),
                                           static_cast<qsizetype>(to - from));
        offset = end;
    }
    return text;
}

bool LineViewCharacters::MoveTop(std::size_t Bytes) {
    const auto first = FStarts.begin() + static_cast<std::ptrdiff_t>(FFirst);
    const std::uint64_t newTop = FPositionBase + Bytes;
    const auto it = std::lower_bound(
        first, FStarts.end(), newTop,
        [](const TLineStart& S, std::uint64_t Position) { return S.Position < Position; });
    // Under a filter the new top may be hidden: the first line shown after it is the first.
    if (it == FStarts.end() || (it->Position != newTop && !FFilter))
        return false;
    // Moving the bases spares rewriting the entries. With starts at positions 0, 5, 9 and offsets
    // 0, 3, 6, dropping 5 bytes sets the bases to 5 and 3, and the last line now reads as offset
    // 3.
    FFirst = static_cast<std::size_t>(it - FStarts.begin());
    FPositionBase = newTop;
    FOffsetBase = it->Offset;
    // Erasing waits until the dropped entries outnumber the live ones, so that it moves fewer
    // entries than it frees: 5000 of 8000 are erased, 5000 of 12000 stay.
    if (FFirst > CompactAfter && FFirst > FStarts.size() / 2) {
        FStarts.erase(FStarts.begin(), FStarts.begin() + static_cast<std::ptrdiff_t>(FFirst));
        FFirst = 0;
    }
    return true;
}

void LineViewCharacters::Removed(std::size_t Start, std::size_t Bytes) {
    if (Start == 0 && Bytes > 0 && MoveTop(Bytes))
        return;
    ChangedFrom(Start);
}

void LineViewCharacters::DroppingTop(std::size_t End) {
    if (FStarts.size() == FFirst) // nothing known to move
        return;
    // When the new first line's start is not known, nothing after it is.
    if (!MoveTop(End))
        FStarts.resize(FFirst);
}

void LineViewCharacters::ChangedFrom(std::size_t Position) {
    // The lines shown after an edit are checked anew.
    if (FFilter) {
        FStarts.resize(FFirst);
        return;
    }
    // The line that holds Position keeps its start; those after it are counted anew.
    const std::size_t kept = FBuffer.LineOf(std::min(Position, FBuffer.TextLength())) + 1;
    if (FStarts.size() - FFirst > kept)
        FStarts.resize(FFirst + kept);
}

} // namespace vcl
