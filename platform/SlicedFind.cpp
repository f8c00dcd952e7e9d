/*
 * Runs one find in time slices, from a start position to the end of the text in its direction,
 * then from the other end back through the line it began in. Advance searches that first line
 * once, then has SearchBlock take steps of lines, sized by the time they took, until a match or
 * the end of the wrapped stage. Between slices it keeps places, which stay put when the buffer's
 * origin moves, rather than line numbers, which would not.
 */
#include <vcl/SlicedFind.h>

#include "SliceSteps.h"

#include <vcl/LineBuffer.h>

#include <algorithm>
#include <utility>

namespace vcl {

SlicedFind::SlicedFind(std::shared_ptr<const TextSearch> Search, const LineBuffer& Buffer,
                       std::size_t From, TFindDirection Direction)
    : FSearch(std::move(Search))
    , FDirection(Direction)
    , FFrom(Buffer.PlaceOf(From)) {}

// A place before the origin counts as the text's start, and one at or past the end gives
// LineCount(), one past the last line. With an origin of 1000, place 1250 is position 250 and
// place 900 is position 0.
std::size_t SlicedFind::LineAt(const LineBuffer& Buffer, std::uint64_t Place) const {
    const std::uint64_t origin = Buffer.Origin();
    const std::size_t position = Place < origin ? 0 : static_cast<std::size_t>(Place - origin);
    return position >= Buffer.TextLength() ? Buffer.LineCount() : Buffer.LineOf(position);
}

// A Line of LineCount() gives the text's end, so the end of a block after the last line can be
// kept as a place too.
std::uint64_t SlicedFind::PlaceOfLine(const LineBuffer& Buffer, std::size_t Line) const {
    return Buffer.PlaceOf(Line < Buffer.LineCount() ? Buffer.LineStart(Line) : Buffer.TextLength());
}

void SlicedFind::Finish(std::optional<TTextMatch> Found) {
    FMatch = Found;
    FStage = TStage::Done;
}

bool SlicedFind::Advance(const LineBuffer& Buffer, std::chrono::nanoseconds Budget) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + Budget;
    if (FStage == TStage::FirstLine)
        SearchFirstLine(Buffer);
    // A step at least, whatever the budget, so that every call takes the search on.
    while (!Done()) {
        const auto stepStart = Clock::now();
        const bool stageOver = SearchBlock(Buffer);
        const auto now = Clock::now();
        FStepLines = NextStepLines(FStepLines, now - stepStart, Budget, MostStepLines);
        // A stage that ran out of lines leads from Onward to Wrapped once; when Wrapped runs out
        // as well, there is no match. A match also ends the stage, but then Done() holds already.
        if (stageOver && !Done()) {
            if (FStage == TStage::Onward) {
                FStage = TStage::Wrapped;
                FNext = PlaceOfLine(Buffer,
                                    FDirection == TFindDirection::Forward ? 0 : Buffer.LineCount());
            } else {
                Finish(std::nullopt);
            }
        }
        if (now >= deadline)
            break;
    }
    return Done();
}

// As TextSearch::Next and Previous take the line that From lies in.
void SlicedFind::SearchFirstLine(const LineBuffer& Buffer) {
    const std::size_t count = Buffer.LineCount();
    std::size_t line = LineAt(Buffer, FFrom);
    const std::uint64_t origin = Buffer.Origin();
    const std::size_t from = FFrom < origin ? 0 : static_cast<std::size_t>(FFrom - origin);
    // Set before the line is searched, because Finish replaces it with Done on a match.
    FStage = TStage::Onward;
    if (FDirection == TFindDirection::Forward) {
        if (line >= count) {
            // From the end: the whole text from its start.
            FFirstLine = PlaceOfLine(Buffer, count);
            FNext = FFirstLine;
            return;
        }
        const std::size_t start = Buffer.LineStart(line);
        const std::string_view text = Buffer.Line(line);
        // The wrapped stage ends with this line and takes it in again, since only its part from
        // the start position on is searched here.
        FFirstLine = Buffer.PlaceOf(start);
        FNext = PlaceOfLine(Buffer, line + 1);
        // The start position may lie in the line's break, past its text, so the offset is held to
        // the text's length.
        if (const auto match = FSearch->FirstInLine(text, std::min(from - start, text.size())))
            Finish(TTextMatch{start + match->Start, match->End - match->Start});
        return;
    }
    if (count == 0)
        return Finish(std::nullopt);
    line = std::min(line, count - 1);
    const std::size_t start = Buffer.LineStart(line);
    FFirstLine = Buffer.PlaceOf(start);
    FNext = FFirstLine;
    if (const auto match = FSearch->LastInLine(Buffer.Line(line), from >= start ? from - start : 0))
        Finish(TTextMatch{start + match->Start, match->End - match->Start});
}

// Searches one step of lines. True means the stage is over, by a match or for want of lines; false
// means FNext has moved on and more remains.
bool SlicedFind::SearchBlock(const LineBuffer& Buffer) {
    const std::size_t next = LineAt(Buffer, FNext);
    if (FDirection == TFindDirection::Forward) {
        // Onward to the end of the text, wrapped up to the first line and through it.
        const std::size_t end = FStage == TStage::Onward
                                    ? Buffer.LineCount()
                                    : std::min(LineAt(Buffer, FFirstLine) + 1, Buffer.LineCount());
        if (next >= end)
            return true;
        const std::size_t blockEnd = std::min(end, next + FStepLines);
        if (const auto match = FSearch->FirstInLines(Buffer, next, blockEnd)) {
            Finish(match);
            return true;
        }
        FNext = PlaceOfLine(Buffer, blockEnd);
        return false;
    }
    // Back to the start of the text, wrapped from the end down to the first line and through it.
    const std::size_t stop = FStage == TStage::Onward ? 0 : LineAt(Buffer, FFirstLine);
    if (next <= stop)
        return true;
    const std::size_t blockStart = next - std::min(next - stop, FStepLines);
    if (const auto match = FSearch->LastInLines(Buffer, blockStart, next)) {
        Finish(match);
        return true;
    }
    FNext = PlaceOfLine(Buffer, blockStart);
    return false;
}

} // namespace vcl
