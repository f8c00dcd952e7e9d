#pragma once

#include <vcl/BlockDeque.h>
#include <vcl/TextSearch.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vcl {

class LineBuffer;

// Which of a buffer's logical lines a filter shows: those with a match of its search, or with
// Invert those without one. Lines are checked in order from the first, a slice at a time
// (Advance), so that filtering a million lines never holds up the events between the slices;
// lines not checked yet are not shown. The shown lines are kept as one 32-bit number each.
//
// A line that the search gives up on (ESearchGaveUp: a regular expression too complex for the
// engine's limits) is shown, whatever it holds, and counted in GaveUp, so that it is neither
// hidden nor shown unreported.
//
// The buffer's owner keeps the filter in step: lines added at the end are checked by the next
// Advance, DroppingFirst is told before the cap drops the oldest lines, and Restart after any
// other edit, which renumbers the lines.
class LineFilter {
public:
    LineFilter(std::shared_ptr<const TextSearch> Search, bool Invert);

    const TextSearch& Search() const { return *FSearch; }
    bool Invert() const { return FInvert; }

    // Checks lines on for about Budget; returns whether every line of Buffer is checked.
    bool Advance(const LineBuffer& Buffer, std::chrono::nanoseconds Budget);
    // Checks the lines after those checked, one by one and without looking at the clock: for
    // the few lines just added.
    void CheckAdded(const LineBuffer& Buffer);
    // The lines checked, from the first.
    std::size_t Checked() const { return FChecked; }
    // The lines checked that the search gave up on, since the filter was made or restarted.
    std::size_t GaveUp() const { return FGaveUp; }
    std::size_t ShownCount() const { return FShown.size(); }
    // The logical line of shown line Index, Index < ShownCount().
    std::size_t ShownLine(std::size_t Index) const {
        return static_cast<std::size_t>(FBase + FShown[Index] - FDropped);
    }
    // How many shown lines lie before Line: the index of Line among the shown when it is shown.
    std::size_t ShownBefore(std::size_t Line) const;
    bool Shown(std::size_t Line) const;
    // ShownBefore counted from the first shown line on: for the few lines that the cap drops.
    std::size_t ShownAtFrontBefore(std::size_t Line) const;

    // Before the buffer drops its first Lines lines.
    void DroppingFirst(std::size_t Lines);
    // The lines were renumbered: each is checked anew.
    void Restart();

    // Lines checked between two looks at the clock.
    static constexpr std::size_t BlockLines = 1024;

private:
    // Checks the lines from Checked() to End - 1 as a run of the store's pieces; once the
    // search gives up in them, line by line until Deadline.
    void CheckUpTo(const LineBuffer& Buffer, std::size_t End,
                   std::chrono::steady_clock::time_point Deadline);
    void CheckLine(const LineBuffer& Buffer, std::size_t Line);
    void Show(std::size_t Line);

    std::shared_ptr<const TextSearch> FSearch;
    bool FInvert = false;
    // The shown lines by their number counted from the first line ever kept (FDropped lines
    // went before the current first one), less FBase: a 32-bit entry spans every line that a
    // buffer can hold, and FBase moves up when the numbers outgrow it.
    BlockDeque<std::uint32_t> FShown;
    std::uint64_t FDropped = 0;
    std::uint64_t FBase = 0;
    std::size_t FChecked = 0;
    std::size_t FGaveUp = 0;
};

} // namespace vcl
