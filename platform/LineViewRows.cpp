/*
 * Translates between row indexes and the buffer's display lines. Without a filter the calls go
 * straight to the buffer, and with one but no wrapped lines a row is simply a shown line.
 * Otherwise const lookups extend running sums of rows, kept per block, as far as they are needed.
 * Those sums number shown lines from the last Invalidate, dropped ones included, so FDropped
 * converts between such a number and a current index.
 */
#include "LineViewRows.h"

#include "LineFilter.h"

#include <algorithm>

namespace vcl {

void LineViewRows::SetFilter(const LineFilter* Filter) {
    FFilter = Filter;
    Invalidate();
}

void LineViewRows::Invalidate() {
    FDropped = 0;
    FDroppedRows = 0;
    FBlockRows.clear();
    FFirstBlock = 0;
    FCounted = 0;
    FCountedRows = 0;
}

void LineViewRows::DroppingShown(std::size_t Count) {
    if (!FFilter || Count == 0)
        return;
    if (FBlockRows.empty() && FCounted == 0) {
        Invalidate(); // nothing summed: the sums start at the new first line
        return;
    }
    // Has to be summed while the filter and buffer still hold the lines.
    const std::size_t rows = RowsOfShown(0, Count);
    FDropped += Count;
    FDroppedRows += rows;
    // A block goes once all its numbers are dropped: at FDropped = 520, blocks 0 and 1 go, while
    // block 2 stays with 8 lines dropped. The remaining sums stay valid because they include
    // dropped rows.
    while (!FBlockRows.empty() && FFirstBlock < FDropped / BlockLines) {
        FBlockRows.pop_front();
        ++FFirstBlock;
    }
    const std::size_t counted = std::min(FCounted, Count);
    FCounted -= counted;
    FCountedRows -= counted == Count ? rows : RowsOfShown(0, counted);
}

std::size_t LineViewRows::RowsOfShown(std::size_t From, std::size_t To) const {
    std::size_t rows = 0;
    for (std::size_t i = From; i < To; ++i)
        rows += FBuffer.DisplayLinesOf(FFilter->ShownLine(i));
    return rows;
}

std::size_t LineViewRows::RowsBeforeNumber(std::size_t Number) const {
    const std::size_t block = Number / BlockLines;
    const std::size_t firstBlock = FDropped / BlockLines;
    if (block == firstBlock)
        return FDroppedRows + RowsOfShown(0, Number - FDropped);
    if (FBlockRows.empty())
        FFirstBlock = firstBlock;
    while (FFirstBlock + FBlockRows.size() < block) {
        const std::size_t summed = FFirstBlock + FBlockRows.size();
        const std::size_t before = FBlockRows.empty() ? FDroppedRows : FBlockRows.back();
        // With FDropped = 300, block 1 covers numbers 256 to 511, of which indexes 0 to 211
        // remain; its sum starts from FDroppedRows, which already holds the rows of the dropped
        // part.
        const std::size_t from = std::max(summed * BlockLines, FDropped) - FDropped;
        FBlockRows.push_back(before + RowsOfShown(from, (summed + 1) * BlockLines - FDropped));
    }
    return FBlockRows[block - 1 - FFirstBlock] +
           RowsOfShown(block * BlockLines - FDropped, Number - FDropped);
}

std::size_t LineViewRows::RowsBefore(std::size_t Index) const {
    if (SingleRows())
        return Index;
    return RowsBeforeNumber(FDropped + Index) - FDroppedRows;
}

std::size_t LineViewRows::Count() const {
    if (!FFilter)
        return FBuffer.DisplayCount();
    const std::size_t shown = FFilter->ShownCount();
    if (SingleRows())
        return shown;
    if (FCounted > shown) {
        FCounted = 0;
        FCountedRows = 0;
    }
    FCountedRows += RowsOfShown(FCounted, shown);
    FCounted = shown;
    return FCountedRows;
}

LineBuffer::TDisplayLine LineViewRows::Row(std::size_t Index) const {
    if (!FFilter)
        return FBuffer.DisplayLine(Index);
    if (SingleRows())
        return FBuffer.DisplayLine(FFilter->ShownLine(Index));
    // The last block whose rows start at or before Index, then its lines one by one.
    const std::size_t shown = FFilter->ShownCount();
    // Called for its effect alone: it extends FBlockRows over the whole blocks, which the search
    // below needs.
    RowsBeforeNumber(FDropped + shown);
    const std::size_t wanted = FDroppedRows + Index;
    const auto after = std::upper_bound(FBlockRows.begin(), FBlockRows.end(), wanted);
    const std::size_t block = FFirstBlock + static_cast<std::size_t>(after - FBlockRows.begin());
    std::size_t rows = after == FBlockRows.begin() ? FDroppedRows : *(after - 1);
    const std::size_t first = std::max(block * BlockLines, FDropped) - FDropped;
    for (std::size_t i = first; i < shown; ++i) {
        const std::size_t line = FFilter->ShownLine(i);
        const std::size_t lineRows = FBuffer.DisplayLinesOf(line);
        if (wanted < rows + lineRows)
            return FBuffer.DisplayLine(FBuffer.FirstDisplayLineOf(line) + (wanted - rows));
        rows += lineRows;
    }
    return {FBuffer.LineCount(), FBuffer.TextLength(), 0, true};
}

std::size_t LineViewRows::FirstRowOf(std::size_t Line) const {
    if (!FFilter)
        return FBuffer.FirstDisplayLineOf(Line);
    return RowsBefore(FFilter->ShownBefore(Line));
}

std::size_t LineViewRows::RowAt(std::size_t Position, bool AtLineEnd) const {
    if (!FFilter)
        return FBuffer.DisplayLineAt(Position, AtLineEnd);
    const std::size_t line = FBuffer.LineOf(Position);
    const std::size_t index = FFilter->ShownBefore(line);
    if (index == FFilter->ShownCount() || FFilter->ShownLine(index) != line)
        return RowsBefore(index);
    return RowsBefore(index) + FBuffer.DisplayLineAt(Position, AtLineEnd) -
           FBuffer.FirstDisplayLineOf(line);
}

} // namespace vcl
