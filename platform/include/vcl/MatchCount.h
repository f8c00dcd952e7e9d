#pragma once

#include <vcl/Export.h>
#include <vcl/TextSearch.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class LineBuffer;

// Counts the matches of a search in a buffer's lines a slice at a time, so that counting a
// million lines never holds up the events between the slices. It keeps a running sum per
// block of lines, so that the rank of any match is found again in time for one block.
//
// Lines added after those counted are counted on. Any other change (lines dropped from the
// top, an edit) moves the last counted line or changes its bytes, and counting starts again.
class TEXTCONSOLEKIT_EXPORT MatchCount {
public:
    explicit MatchCount(std::shared_ptr<const TextSearch> Search);

    // Counts on for about Budget; returns whether every line of Buffer is counted.
    bool Advance(const LineBuffer& Buffer, std::chrono::nanoseconds Budget);
    // Every line of Buffer is counted, and the total is known.
    bool Done(const LineBuffer& Buffer) const;
    std::size_t Total() const { return FTotal; }
    // The number of matches that start at or before Position; Position's line must be counted.
    std::size_t RankOf(const LineBuffer& Buffer, std::size_t Position) const;

    static constexpr std::size_t BlockLines = 1024;

private:
    // Whether the lines counted are still those of Buffer.
    bool StillCounted(const LineBuffer& Buffer) const;
    void Restart();

    std::shared_ptr<const TextSearch> FSearch;
    std::size_t FLines = 0; // the lines counted, from the first
    // Lines counted between two looks at the clock (see NextStepLines).
    std::size_t FStepLines = 1;
    std::size_t FTotal = 0;
    std::vector<std::size_t> FBlockTotals; // matches up to the end of each whole block
    // Where the last counted line starts and what it holds.
    std::size_t FLastStart = 0;
    std::string FLastLine;
};

} // namespace vcl
