#pragma once

#include "AnsiText.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace vcl {

// The styles of a text's coloured lines, kept beside its LineBuffer and told of its edits:
// only a line with runs takes room, 8 bytes and 8 bytes a run. Lines are named by their index
// in the buffer, as the buffer numbers them now.
//
// Each coloured line is keyed by an absolute number, its index plus a base, in a deque in line
// order, its runs in a second deque in the same order; both numbers are 32 bits wide and
// taken less their base, wrapping, which holds as long as the text has fewer than 2^32 lines
// and runs (a LineBuffer's capacity keeps it far below). Adding lines at the end costs time for
// them; an edit that moves line numbers renumbers the coloured lines before it or those after
// it, whichever are fewer, as LineBuffer moves its shorter side: dropping the top lines costs
// time for the lines dropped. Styles are shared in a table whose unused entries are collected
// once it has doubled.
class LineColors {
public:
    // A line's runs; the text before the first is plain.
    using TRuns = std::vector<TAnsiRun>;

    LineColors();

    bool Empty() const { return FLines.empty(); }
    void Clear();

    // Line must be after every coloured line; Runs as TAnsiLine holds them.
    void Add(std::size_t Line, const TRuns& Runs);
    // Line's runs, empty for a plain line.
    TRuns RunsOf(std::size_t Line) const;

    // The text from column FromColumn of line FromLine to column ToColumn of line ToLine was
    // replaced by lines with the runs in Inserted, each followed by a line break; the rest of
    // ToLine after ToColumn follows them. ToLine may be the buffer's line count (the end).
    void Replace(std::size_t FromLine, std::size_t FromColumn, std::size_t ToLine,
                 std::size_t ToColumn, const std::vector<TRuns>& Inserted = {});

private:
    struct TRun {
        std::uint32_t Start;
        std::uint32_t Style; // an index into FStyles; 0 is plain
    };
    struct TLine {
        std::uint32_t Key;      // FKeyBase + the line's index
        std::uint32_t FirstRun; // FRunBase + the index of its first run in FRuns
    };
    using TRunList = std::vector<TRun>;

    std::size_t EntryOf(std::size_t Line) const;  // the first entry of a line not before Line
    std::size_t RunsEnd(std::size_t Entry) const; // the index in FRuns after its runs
    TRunList RunListOf(std::size_t Entry) const;
    std::uint32_t StyleIndex(const TAnsiStyle& Style);
    TRunList Interned(const TRuns& Runs, std::size_t Offset);
    void CollectStyles();

    std::deque<TLine> FLines;
    std::deque<TRun> FRuns;
    std::uint32_t FKeyBase = 0;
    std::uint32_t FRunBase = 0;

    std::vector<TAnsiStyle> FStyles;
    std::unordered_map<std::uint64_t, std::uint32_t> FStyleIndexes;
    std::size_t FCollectAt;
};

} // namespace vcl
