#include "LineViewRows.h"
#include "LineFilter.h"

#include <vcl/LineBuffer.h>
#include <vcl/TextSearch.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// The rows a filter shows, as the buffer's display lines of each shown line in turn.
std::vector<LineBuffer::TDisplayLine> RowsLineByLine(const LineBuffer& Buffer,
                                                     const LineFilter& Filter) {
    std::vector<LineBuffer::TDisplayLine> rows;
    for (std::size_t line = 0; line < Buffer.LineCount(); ++line) {
        if (!Filter.Shown(line))
            continue;
        const std::size_t first = Buffer.FirstDisplayLineOf(line);
        for (std::size_t i = 0; i < Buffer.DisplayLinesOf(line); ++i)
            rows.push_back(Buffer.DisplayLine(first + i));
    }
    return rows;
}

// Rows over more blocks than one, with wrapping off (a row a line) and on (lines of one to
// four rows), also after the cap dropped the oldest lines.
TEST(LineViewRows, AreTheDisplayLinesOfTheShownLines) {
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrapped" : "one row a line");
        LineBuffer buffer;
        buffer.SetWordWrap(wrap);
        buffer.SetWrapWidth(10);
        buffer.SetMaxLines(3000);
        auto filter = std::make_unique<LineFilter>(
            std::make_shared<const TextSearch>("shown", TFindOptions{}, teLatin1), false);
        LineViewRows rows(buffer);
        rows.SetFilter(filter.get());
        // As the pane keeps them in step when the cap drops lines.
        buffer.SetOnDroppingOldest([&](std::size_t End) {
            const std::size_t lines = buffer.LineOf(End);
            rows.DroppingShown(filter->ShownBefore(lines));
            filter->DroppingFirst(lines);
        });
        for (int i = 0; i < 4000; ++i) {
            buffer.Add((i % 3 ? "hidden " : "shown ") +
                       std::string(static_cast<std::size_t>(i % 31), 'x'));
            filter->CheckAdded(buffer);
            // Rows are asked for as lines come, so that the sums kept follow the drops.
            if (i % 100 == 0 && rows.Count() > 0)
                rows.Row(rows.Count() / 2);
        }
        const std::vector<LineBuffer::TDisplayLine> expected = RowsLineByLine(buffer, *filter);
        ASSERT_EQ(expected.size() > filter->ShownCount(), wrap);
        ASSERT_EQ(rows.Count(), expected.size());
        for (std::size_t row = 0; row < expected.size(); ++row) {
            const LineBuffer::TDisplayLine got = rows.Row(row);
            ASSERT_EQ(got.Start, expected[row].Start) << row;
            ASSERT_EQ(got.Length, expected[row].Length) << row;
            ASSERT_EQ(rows.RowAt(got.Start), row) << row;
        }
        // A hidden line's positions belong to the next row shown; the end to Count().
        for (std::size_t line = 0; line < buffer.LineCount(); ++line) {
            const std::size_t row = rows.FirstRowOf(line);
            ASSERT_EQ(rows.RowAt(buffer.LineStart(line)), row) << line;
            if (row < rows.Count()) {
                ASSERT_GE(rows.Row(row).Start, buffer.LineStart(line)) << line;
            }
        }
        EXPECT_EQ(rows.RowAt(buffer.TextLength()), rows.Count());
        buffer.SetOnDroppingOldest({});
    }
}

} // namespace
