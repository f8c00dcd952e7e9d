/*
 * Scales an int by a ratio, rounding to nearest; -1 signals failure but can also be a true result.
 */
#include <vcl/WinApi.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace vcl {

int MulDiv(int A, int B, int C) {
    if (C == 0)
        return -1;
    const std::int64_t product = std::int64_t{A} * B;
    std::int64_t quotient = product / C;
    const std::int64_t remainder = product % C;
    // Halves go away from zero: -7 / 2 truncates to -3, remainder -1, then steps to -4.
    if (2 * std::llabs(remainder) >= std::llabs(std::int64_t{C}))
        quotient += (product < 0) != (C < 0) ? -1 : 1;
    if (quotient < std::numeric_limits<int>::min() || quotient > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(quotient);
}

} // namespace vcl
