#include <vcl/WinApi.h>

#include <gtest/gtest.h>

#include <limits>

namespace {

struct MulDivCase {
    int A, B, C, Expected;
};

class MulDivTest : public ::testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivTest, RoundsToNearestWithHalvesAwayFromZero) {
    const auto& c = GetParam();
    EXPECT_EQ(vcl::MulDiv(c.A, c.B, c.C), c.Expected) << c.A << " * " << c.B << " / " << c.C;
}

constexpr int IntMax = std::numeric_limits<int>::max();
constexpr int IntMin = std::numeric_limits<int>::min();

INSTANTIATE_TEST_SUITE_P(
    Table, MulDivTest,
    ::testing::Values(MulDivCase{404, 5, 4, 505}, MulDivCase{300, 5, 4, 375},
                      MulDivCase{200, 5, 4, 250}, MulDivCase{5, 1, 2, 3}, MulDivCase{-5, 1, 2, -3},
                      MulDivCase{5, 1, -2, -3}, MulDivCase{-5, -1, 2, 3}, MulDivCase{-5, 1, -2, 3},
                      MulDivCase{7, 1, 3, 2}, MulDivCase{8, 1, 3, 3}, MulDivCase{-8, 1, 3, -3},
                      MulDivCase{0, 5, 4, 0}, MulDivCase{1, 1, 0, -1}, MulDivCase{0, 0, 0, -1},
                      // The product exceeds 32 bits, the result does not.
                      MulDivCase{IntMax, IntMax, IntMax, IntMax},
                      MulDivCase{IntMin, 2, 4, IntMin / 2},
                      // A result that does not fit is -1.
                      MulDivCase{IntMax, 2, 1, -1}, MulDivCase{IntMin, -1, 1, -1}));

} // namespace
