/*
 * Counts the matches of a search in slices of time and turns a position into its rank among them.
 * Advance goes on from where the last call stopped and keeps a running total after each full block
 * of lines, from which RankOf starts, so that it searches one block at most. When the last counted
 * line no longer sits in the buffer as it was, Advance starts over.
 */
#include <vcl/MatchCount.h>

#include <vcl/LineBuffer.h>

#include <utility>

namespace vcl {

MatchCount::MatchCount(std::shared_ptr<const TextSearch> Search)
    : FSearch(std::move(Search)) {}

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
    const auto deadline = std::chrono::steady_clock::now() + Budget;
    const std::size_t count = Buffer.LineCount();
    while (FLines < count) {
        // The clock is read once per block of lines.
        const std::size_t blockEnd = std::min(count, (FLines / BlockLines + 1) * BlockLines);
        FTotal += FSearch->CountInLines(Buffer, FLines, blockEnd);
        FLines = blockEnd;
        // A block cut short by the buffer's end leaves no total; once lines are added, the next
        // call first fills it up.
        if (FLines % BlockLines == 0)
            FBlockTotals.push_back(FTotal);
        // Tested after the work, so even a Budget of zero counts one block.
        if (std::chrono::steady_clock::now() >= deadline)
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
    // The count must have passed this block's start: block 2 reads FBlockTotals[1], the matches of
    // blocks 0 and 1.
    std::size_t rank = block > 0 ? FBlockTotals[block - 1] : 0;
    rank += FSearch->CountInLines(Buffer, block * BlockLines, line);
    if (line < Buffer.LineCount()) {
        const std::string_view text = Buffer.Line(line);
        const std::size_t offset = Position - Buffer.LineStart(line);
        // A match that starts at Position is counted too, so the first match ranks 1.
        for (auto match = FSearch->FirstInLine(text, 0); match && match->Start <= offset;
             match = FSearch->FirstInLine(text, match->End))
            ++rank;
    }
    return rank;
}

} // namespace vcl
