#pragma once

#include <vcl/LineBuffer.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcl {

class LineFilter;

// The rows that the pane shows: the buffer's display lines, or under a filter the display
// lines of the shown lines only. Text positions stay the buffer's; a position in a hidden line
// belongs to the first row after it.
//
// While a shown line may be several display lines (wrapping), the rows before each block of
// shown lines are summed once asked for and kept until Invalidate, which the owner calls when
// the layout or the lines before the end change: a row is then found in time for one block.
class LineViewRows {
public:
    explicit LineViewRows(const LineBuffer& Buffer)
        : FBuffer(Buffer) {}

    // Not owned: the filter must outlive its use here, or be replaced by null first.
    void SetFilter(const LineFilter* Filter);
    const LineFilter* Filter() const { return FFilter; }
    void Invalidate() { FBlockRows.clear(); }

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
    std::size_t RowsOfShown(std::size_t Index) const;

    const LineBuffer& FBuffer;
    const LineFilter* FFilter = nullptr;
    // Rows of the shown lines before each whole block of BlockLines shown lines but the first.
    mutable std::vector<std::size_t> FBlockRows;
};

} // namespace vcl
