#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace vcl {

// How many lines a job done a slice at a time takes between two looks at the clock, after a
// step of Lines that took Took of a slice of Budget: twice as many after a quick step, up to
// Most, half as many after a slow one, down to one. Cheap lines go in long steps; lines an
// expression is slow over go one at a time, so that a slice ends near its budget.
inline std::size_t NextStepLines(std::size_t Lines, std::chrono::nanoseconds Took,
                                 std::chrono::nanoseconds Budget, std::size_t Most) {
    if (Took * 8 < Budget)
        return std::min(Lines * 2, Most);
    if (Took * 2 > Budget)
        return std::max<std::size_t>(Lines / 2, 1);
    return Lines;
}

} // namespace vcl
