#include "LineViewRows.h"

#include "LineFilter.h"

#include <algorithm>

namespace vcl {

void LineViewRows::SetFilter(const LineFilter* Filter) {
    FFilter = Filter;
    Invalidate();
}

std::size_t LineViewRows::RowsOfShown(std::size_t Index) const {
    return FBuffer.DisplayLinesOf(FFilter->ShownLine(Index));
}

std::size_t LineViewRows::RowsBefore(std::size_t Index) const {
    if (SingleRows())
        return Index;
    const std::size_t block = Index / BlockLines;
    while (FBlockRows.size() < block) {
        const std::size_t first = FBlockRows.size() * BlockLines;
        std::size_t rows = FBlockRows.empty() ? 0 : FBlockRows.back();
        for (std::size_t i = first; i < first + BlockLines; ++i)
            rows += RowsOfShown(i);
        FBlockRows.push_back(rows);
    }
    std::size_t rows = block > 0 ? FBlockRows[block - 1] : 0;
    for (std::size_t i = block * BlockLines; i < Index; ++i)
        rows += RowsOfShown(i);
    return rows;
}

std::size_t LineViewRows::Count() const {
    if (!FFilter)
        return FBuffer.DisplayCount();
    return RowsBefore(FFilter->ShownCount());
}

LineBuffer::TDisplayLine LineViewRows::Row(std::size_t Index) const {
    if (!FFilter)
        return FBuffer.DisplayLine(Index);
    if (SingleRows())
        return FBuffer.DisplayLine(FFilter->ShownLine(Index));
    // The last block whose rows start at or before Index, then its lines one by one.
    RowsBefore(FFilter->ShownCount());
    const auto after = std::upper_bound(FBlockRows.begin(), FBlockRows.end(), Index);
    const auto block = static_cast<std::size_t>(after - FBlockRows.begin());
    std::size_t rows = block > 0 ? FBlockRows[block - 1] : 0;
    for (std::size_t i = block * BlockLines; i < FFilter->ShownCount(); ++i) {
        const std::size_t lineRows = RowsOfShown(i);
        if (Index < rows + lineRows)
            return FBuffer.DisplayLine(FBuffer.FirstDisplayLineOf(FFilter->ShownLine(i)) +
                                       (Index - rows));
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
