// TextSearch over a buffer's store. Each line lies in one piece of memory with its line break,
// and neither a line nor a needle that can match holds a line break; so whatever the scan finds
// in a piece of whole lines lies within one of them, and the piece is searched at once as its
// lines would be one by one. Only the lines matched by their characters (beyond ASCII where
// those are decoded, and every line for a regular expression) are taken one at a time.

#include <vcl/TextSearch.h>

#include "BudgetedExpression.h"
#include "LineEnd.h"

#include <vcl/LineBuffer.h>
#include <vcl/Utf8Text.h>

#include <algorithm>

namespace vcl {

namespace {

constexpr std::size_t NotFound = std::string_view::npos;

// A line number at or past the count gives the text's length, so an End one past the last line
// means the end of the text.
std::size_t StartOfLine(const LineBuffer& Buffer, std::size_t Line) {
    return Line < Buffer.LineCount() ? Buffer.LineStart(Line) : Buffer.TextLength();
}

} // namespace

// A one-line run leaves its break out of Text, so the break's size is added here; a run of several
// lines holds its breaks in Text already. Either way the next run can begin at this offset.
std::size_t TextSearch::TRun::End() const {
    return Start + Text.size() + (OneLine ? LineEndSize : 0);
}

// Turns offsets within the run into a buffer position and a length: in a run starting at 100, a
// match from 4 to 7 becomes {104, 3}.
TTextMatch TextSearch::TRun::Match(const TLineMatch& InRun) const {
    return {Start + InRun.Start, InRun.End - InRun.Start};
}

// Gives a byte offset somewhere in the first line that must be taken alone, which NextRun widens
// to the line with LineAround, or NotFound when the whole piece can be scanned as bytes.
std::size_t TextSearch::FirstLineToMatch(std::string_view Piece) const {
    if (FExpression)
        return Piece.empty() ? NotFound : 0;
    return FDecodeBeyondAscii ? FirstBeyondAscii(Piece, 0) : NotFound;
}

// For an expression the offset is that of the last line's break rather than its text, so an empty
// last line is found too.
std::size_t TextSearch::LastLineToMatch(std::string_view Piece) const {
    if (FExpression)
        return Piece.size() >= LineEndSize ? Piece.size() - LineEndSize : NotFound;
    return FDecodeBeyondAscii ? LastBeyondAscii(Piece) : NotFound;
}

// Begin has to be a line's start. The run stops at End or before the first line to be matched by
// its characters; if that line comes first, it is the run. With ten-byte lines, breaks included,
// and a decoded character at byte 14, the first run is bytes 0 to 9 and the next is the second
// line alone.
std::optional<TextSearch::TRun> TextSearch::NextRun(const LineBuffer& Buffer, std::size_t Begin,
                                                    std::size_t End) const {
    if (FNeverMatches || Begin >= End)
        return std::nullopt;
    const std::string_view piece = Buffer.PieceAt(Begin).substr(0, End - Begin);
    if (piece.empty())
        return std::nullopt;
    const std::size_t oneLine = FirstLineToMatch(piece);
    if (oneLine == NotFound)
        return TRun{Begin, piece};
    const auto [start, line] = LineAround(piece, oneLine);
    if (start > 0)
        return TRun{Begin, piece.substr(0, start)};
    return TRun{Begin, line, true};
}

std::optional<TextSearch::TRun> TextSearch::PreviousRun(const LineBuffer& Buffer, std::size_t Begin,
                                                        std::size_t End) const {
    if (FNeverMatches || Begin >= End)
        return std::nullopt;
    std::string_view piece = Buffer.PieceBefore(End);
    // Keeps only the bytes from Begin on: with Begin 40, End 100 and a piece of 80 bytes, the
    // first 20 go and the run can start no earlier than 40.
    piece.remove_prefix(piece.size() - std::min(piece.size(), End - Begin));
    if (piece.empty())
        return std::nullopt;
    const std::size_t first = End - piece.size();
    const std::size_t oneLine = LastLineToMatch(piece);
    if (oneLine == NotFound)
        return TRun{first, piece};
    const auto [start, line] = LineAround(piece, oneLine);
    // What follows this line's break can be scanned as bytes, so it is handed out first. The next
    // call, with End moved back to that run's start, finds this line last in its piece and returns
    // it.
    const std::size_t after = start + line.size() + LineEndSize;
    if (after < piece.size())
        return TRun{first + after, piece.substr(after)};
    return TRun{first + start, line, true};
}

std::optional<TLineMatch> TextSearch::FirstInRun(const TRun& Run, std::size_t From) const {
    return Run.OneLine ? FirstInLine(Run.Text, From) : BytesIn(Run.Text, From);
}

std::optional<TTextMatch> TextSearch::LastInRun(const TRun& Run) const {
    if (Run.OneLine) {
        const auto match = LastInLine(Run.Text, NotFound);
        return match ? std::optional(Run.Match(*match)) : std::nullopt;
    }
    // The line of the last bytes found holds the last match, unless whole words leave it none.
    for (std::string_view rest = Run.Text; FAsciiLinesMatch;) {
        const std::size_t found = FNeedle.Last(rest);
        if (found == NotFound)
            break;
        const auto [start, line] = LineAround(rest, found);
        // LastInLine scans forward, so overlapping matches resolve as they do in a forward search:
        // for aa in aaa the last bytes found are at 1, but the match is at 0.
        if (const auto match = LastInLine(line, NotFound))
            return TRun{Run.Start + start, line, true}.Match(*match);
        // Whole words ruled out this line, so the search goes on in the lines before it; rest
        // shrinks each time, which ends the loop.
        rest = rest.substr(0, start);
    }
    return std::nullopt;
}

std::optional<TTextMatch> TextSearch::FirstBetween(const LineBuffer& Buffer, std::size_t Begin,
                                                   std::size_t End) const {
    for (auto run = NextRun(Buffer, Begin, End); run; run = NextRun(Buffer, run->End(), End))
        if (const auto match = FirstInRun(*run, 0))
            return run->Match(*match);
    return std::nullopt;
}

std::optional<TTextMatch> TextSearch::LastBetween(const LineBuffer& Buffer, std::size_t Begin,
                                                  std::size_t End) const {
    for (auto run = PreviousRun(Buffer, Begin, End); run;
         run = PreviousRun(Buffer, Begin, run->Start))
        if (const auto match = LastInRun(*run))
            return match;
    return std::nullopt;
}

namespace {

// A find's time budget, from its start to its end.
class FindDeadline {
public:
    // One deadline covers all the lines a find visits, instead of a fresh budget for each. The
    // pointer is null for a plain text search, which sets none.
    explicit FindDeadline(const BudgetedExpression* Expression)
        : FExpression(Expression) {
        if (FExpression)
            FExpression->SetDeadline(BudgetedExpression::Clock::now() + TextSearch::FindBudget);
    }
    ~FindDeadline() {
        if (FExpression)
            FExpression->SetDeadline(std::nullopt);
    }
    FindDeadline(const FindDeadline&) = delete;
    FindDeadline& operator=(const FindDeadline&) = delete;

private:
    const BudgetedExpression* FExpression;
};

} // namespace

// Searches from From to the end of its line, then the lines below, then wraps to the top. The
// wrapped part takes in the starting line again as a whole, so a match before From in it is still
// found, last of all.
std::optional<TTextMatch> TextSearch::Next(const LineBuffer& Buffer, std::size_t From) const {
    const FindDeadline deadline(FExpression.get());
    const std::size_t first = Buffer.LineOf(From);
    std::size_t after = Buffer.TextLength();
    if (first < Buffer.LineCount()) {
        const TRun line{Buffer.LineStart(first), Buffer.Line(first), true};
        // From may lie within the line's break, beyond its text, so it is clamped to the text's
        // end.
        const std::size_t offset = std::min(From - line.Start, line.Text.size());
        if (const auto match = FirstInRun(line, offset))
            return line.Match(*match);
        after = line.End();
    }
    if (const auto match = FirstBetween(Buffer, after, Buffer.TextLength()))
        return match;
    return FirstBetween(Buffer, 0, after);
}

// Looks for the last match that starts before Before: in its own line, then in the lines above,
// then from the end of the text back to the start of that same line.
std::optional<TTextMatch> TextSearch::Previous(const LineBuffer& Buffer, std::size_t Before) const {
    const FindDeadline deadline(FExpression.get());
    const std::size_t count = Buffer.LineCount();
    if (count == 0)
        return std::nullopt;
    const std::size_t first = std::min(Buffer.LineOf(Before), count - 1);
    const TRun line{Buffer.LineStart(first), Buffer.Line(first), true};
    // A limit of 0 admits no match in this line, and the test keeps the unsigned subtraction from
    // wrapping.
    const std::size_t limit = Before >= line.Start ? Before - line.Start : 0;
    if (const auto match = LastInLine(line.Text, limit))
        return line.Match(*match);
    if (const auto match = LastBetween(Buffer, 0, line.Start))
        return match;
    return LastBetween(Buffer, line.Start, Buffer.TextLength());
}

std::size_t TextSearch::CountInLines(const LineBuffer& Buffer, std::size_t First,
                                     std::size_t End) const {
    const std::size_t end = StartOfLine(Buffer, End);
    std::size_t count = 0;
    // Each search resumes at the previous match's end, so matches do not overlap: aa counts twice
    // in aaaa. Matches are never empty, so the inner loop moves on.
    for (auto run = NextRun(Buffer, StartOfLine(Buffer, First), end); run;
         run = NextRun(Buffer, run->End(), end))
        for (auto match = FirstInRun(*run, 0); match; match = FirstInRun(*run, match->End))
            ++count;
    return count;
}

std::optional<TTextMatch> TextSearch::FirstInLines(const LineBuffer& Buffer, std::size_t First,
                                                   std::size_t End) const {
    return FirstBetween(Buffer, StartOfLine(Buffer, First), StartOfLine(Buffer, End));
}

std::optional<TTextMatch> TextSearch::LastInLines(const LineBuffer& Buffer, std::size_t First,
                                                  std::size_t End) const {
    return LastBetween(Buffer, StartOfLine(Buffer, First), StartOfLine(Buffer, End));
}

std::size_t TextSearch::FirstLineWithMatch(const LineBuffer& Buffer, std::size_t First,
                                           std::size_t End) const {
    const auto match = FirstInLines(Buffer, First, End);
    if (!match)
        return End;
    // The last line from First to End - 1 that starts at or before the match.
    std::size_t low = First;
    std::size_t high = End;
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (Buffer.LineStart(middle) <= match->Start)
            low = middle;
        else
            high = middle;
    }
    return low;
}

} // namespace vcl
