#pragma once

#include <vcl/LineBuffer.h>

#include <cstddef>
#include <cstdint>
#include <deque>

namespace vcl {

class LineFilter;

// The rows that the pane shows: the buffer's display lines, or under a filter the display
// lines of the shown lines only. Text positions stay the buffer's; a position in a hidden line
// belongs to the first row after it.
//
// While a shown line may be several display lines (wrapping), the rows are summed per block of
// shown lines once asked for, and kept: a row is then found in time for one block. The sums
// count from the first shown line at the last Invalidate, which the owner calls when the
// layout changes or the lines are checked anew; the owner tells DroppingShown before the cap
// drops shown lines, whose rows the sums then take as dropped, so that the sums stay.
class LineViewRows {
public:
    explicit LineViewRows(const LineBuffer& Buffer)
        : FBuffer(Buffer) {}

    // Not owned: the filter must outlive its use here, or be replaced by null first.
    void SetFilter(const LineFilter* Filter);
    const LineFilter* Filter() const { return FFilter; }
    void Invalidate();
    // Before the first Count shown lines are dropped.
    void DroppingShown(std::size_t Count);

    std::size_t Count() const;
    LineBuffer::TDisplayLine Row(std::size_t Index) const;
    // The row that holds Position (see LineBuffer::DisplayLineAt); Count() at the end.
    std::size_t RowAt(std::size_t Position, bool AtLineEnd = false) const;
    // The first row of a logical line, or of the first shown line after it.
    std::size_t FirstRowOf(std::size_t Line) const;

    static constexpr std::size_t BlockLines = 256;

private:
    // Whether each line is one display line, so that rows are the shown lines themselves.
    bool SingleRows() const { return FBuffer.DisplayCount() == FBuffer.LineCount(); }
    // The rows of the shown lines before shown line Index.
    std::size_t RowsBefore(std::size_t Index) const;
    // The rows of shown lines From to To - 1.
    std::size_t RowsOfShown(std::size_t From, std::size_t To) const;
    // The rows of the shown lines numbered from the first at the last Invalidate, dropped ones
    // included, before number Number, which is FDropped or later.
    std::size_t RowsBeforeNumber(std::size_t Number) const;

    const LineBuffer& FBuffer;
    const LineFilter* FFilter = nullptr;
    // Since the last Invalidate: the shown lines dropped and their rows.
    std::size_t FDropped = 0;
    std::size_t FDroppedRows = 0;
    // RowsBeforeNumber of the end of each whole block of BlockLines numbers from block
    // FFirstBlock on, as far as asked for.
    mutable std::deque<std::size_t> FBlockRows;
    mutable std::size_t FFirstBlock = 0;
    // The rows of the first FCounted shown lines: Count() counts only the lines added since.
    mutable std::size_t FCounted = 0;
    mutable std::size_t FCountedRows = 0;
};

} // namespace vcl
