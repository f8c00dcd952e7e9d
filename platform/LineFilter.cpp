/*
 * Goes through a buffer's lines in order and records the numbers of those to show. Advance works
 * in blocks through CheckUpTo, CheckAdded line by line through CheckLine; both move FChecked on
 * while Show appends to FShown, so its entries stay ascending, which the queries depend on. Stored
 * numbers count dropped lines too, so DroppingFirst takes entries off the front, moves FDropped
 * and leaves the other entries as they are.
 */
#include "LineFilter.h"

#include <vcl/LineBuffer.h>

#include <limits>
#include <utility>

namespace vcl {

LineFilter::LineFilter(std::shared_ptr<const TextSearch> Search, bool Invert)
    : FSearch(std::move(Search))
    , FInvert(Invert) {}

bool LineFilter::Advance(const LineBuffer& Buffer, std::chrono::nanoseconds Budget) {
    const std::size_t count = Buffer.LineCount();
    if (FChecked > count)
        Restart();
    const auto deadline = std::chrono::steady_clock::now() + Budget;
    while (FChecked < count) {
        // The clock is read after the block, so even a Budget of zero makes progress.
        CheckUpTo(Buffer, std::min(count, FChecked + BlockLines), deadline);
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    return FChecked == count;
}

void LineFilter::CheckUpTo(const LineBuffer& Buffer, std::size_t End,
                           std::chrono::steady_clock::time_point Deadline) {
    try {
        while (FChecked < End) {
            const std::size_t match = FSearch->FirstLineWithMatch(Buffer, FChecked, End);
            if (FInvert)
                for (; FChecked < match; ++FChecked)
                    Show(FChecked);
            else if (match < End)
                Show(match);
            // match equals End when nothing matched, so the minimum stops there instead of one
            // past it. FChecked moves on only after a line is recorded, so when the search throws,
            // the catch below resumes without showing a line twice.
            FChecked = std::min(match + 1, End);
        }
    } catch (const ESearchGaveUp&) {
        // Somewhere from FChecked on: each line on its own tells which, each taking the
        // engine's budget, so the clock is read after each.
        for (; FChecked < End; ++FChecked) {
            CheckLine(Buffer, FChecked);
            if (std::chrono::steady_clock::now() >= Deadline) {
                ++FChecked;
                break;
            }
        }
    }
}

void LineFilter::CheckLine(const LineBuffer& Buffer, std::size_t Line) {
    bool matches = false;
    try {
        matches = FSearch->FirstInLine(Buffer.Line(Line), 0).has_value();
    } catch (const ESearchGaveUp&) {
        ++FGaveUp;
        Show(Line);
        return;
    }
    if (matches != FInvert)
        Show(Line);
}

void LineFilter::CheckAdded(const LineBuffer& Buffer) {
    if (FChecked > Buffer.LineCount())
        Restart();
    for (; FChecked < Buffer.LineCount(); ++FChecked)
        CheckLine(Buffer, FChecked);
}

void LineFilter::Show(std::size_t Line) {
    const std::uint64_t number = FDropped + Line;
    if (number - FBase > std::numeric_limits<std::uint32_t>::max()) {
        // Every line kept is numbered from FDropped on, and a buffer holds far fewer than 2^32.
        const auto shift = static_cast<std::uint32_t>(FDropped - FBase);
        for (std::size_t i = 0; i < FShown.size(); ++i)
            FShown[i] -= shift;
        FBase = FDropped;
    }
    FShown.push_back(static_cast<std::uint32_t>(number - FBase));
}

std::size_t LineFilter::ShownBefore(std::size_t Line) const {
    std::size_t low = 0;
    std::size_t high = FShown.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (ShownLine(middle) < Line)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool LineFilter::Shown(std::size_t Line) const {
    const std::size_t index = ShownBefore(Line);
    return index < FShown.size() && ShownLine(index) == Line;
}

std::size_t LineFilter::ShownAtFrontBefore(std::size_t Line) const {
    std::size_t shown = 0;
    while (shown < FShown.size() && ShownLine(shown) < Line)
        ++shown;
    return shown;
}

void LineFilter::DroppingFirst(std::size_t Lines) {
    // The cap drops a line or a few at a time.
    FShown.pop_front(ShownAtFrontBefore(Lines));
    // Must follow the pop: ShownLine subtracts FDropped and would wrap around for the lines going
    // away.
    FDropped += Lines;
    // Lines may exceed the lines checked; FChecked then stops at 0 instead of wrapping.
    FChecked -= std::min(FChecked, Lines);
}

void LineFilter::Restart() {
    FShown.clear();
    FChecked = 0;
    FGaveUp = 0;
}

} // namespace vcl
