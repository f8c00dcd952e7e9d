/*
 * Counts a search's matches in a text a time slice at a time, and tells which match a position
 * belongs to. Advance checks that the last line it counted still stands, starts over if not, then
 * adds steps of lines to a running total and notes that total at each block's end. RankOf starts
 * from those notes and counts at most one block anew, so the blocks before its line must have been
 * counted already.
 */
#include <vcl/MatchCount.h>

#include "SliceSteps.h"

#include <vcl/LineBuffer.h>

#include <algorithm>

#include <utility>

namespace vcl {

MatchCount::MatchCount(std::shared_ptr<const TextSearch> Search)
    : FSearch(std::move(Search)) {}

// Lines added after the last one counted keep the count; text added to that line itself, or a
// shift of its start, makes the count start over.
bool MatchCount::StillCounted(const LineBuffer& Buffer) const {
    return FLines == 0 ||
           (Buffer.LineCount() >= FLines && Buffer.LineStart(FLines - 1) == FLastStart &&
            Buffer.Line(FLines - 1) == FLastLine);
}

void MatchCount::Restart() {
    FLines = 0;
    FTotal = 0;
    FBlockTotals.clear();
}

bool MatchCount::Done(const LineBuffer& Buffer) const {
    return FLines == Buffer.LineCount() && StillCounted(Buffer);
}

bool MatchCount::Advance(const LineBuffer& Buffer, std::chrono::nanoseconds Budget) {
    if (!StillCounted(Buffer))
        Restart();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + Budget;
    const std::size_t count = Buffer.LineCount();
    while (FLines < count) {
        // A step never passes the end of a block.
        const std::size_t stepEnd =
            std::min({count, FLines + FStepLines, (FLines / BlockLines + 1) * BlockLines});
        const auto stepStart = Clock::now();
        FTotal += FSearch->CountInLines(Buffer, FLines, stepEnd);
        FLines = stepEnd;
        if (FLines % BlockLines == 0)
            FBlockTotals.push_back(FTotal);
        const auto now = Clock::now();
        FStepLines = NextStepLines(FStepLines, now - stepStart, Budget, BlockLines);
        if (now >= deadline)
            break;
    }
    if (FLines > 0) {
        FLastStart = Buffer.LineStart(FLines - 1);
        FLastLine = Buffer.Line(FLines - 1);
    }
    return FLines == count;
}

std::size_t MatchCount::RankOf(const LineBuffer& Buffer, std::size_t Position) const {
    const std::size_t line = Buffer.LineOf(Position);
    const std::size_t block = line / BlockLines;
    // Entry block - 1 holds the matches of all the blocks before this one.
    std::size_t rank = block > 0 ? FBlockTotals[block - 1] : 0;
    rank += FSearch->CountInLines(Buffer, block * BlockLines, line);
    if (line < Buffer.LineCount()) {
        const std::string_view text = Buffer.Line(line);
        const std::size_t offset = Position - Buffer.LineStart(line);
        // A match that starts at the position itself counts too, so the rank of the text's first
        // match is 1.
        for (auto match = FSearch->FirstInLine(text, 0); match && match->Start <= offset;
             match = FSearch->FirstInLine(text, match->End))
            ++rank;
    }
    return rank;
}

} // namespace vcl
