/*
 * Runs vcl::MulDiv over a table of factors, divisors and expected results, one named test per row.
 * The rows pin rounding to the nearest whole number for both signs, products wider than 32 bits,
 * and -1 as the answer to a zero divisor or a result outside int. GoogleTest takes the row's name
 * for the test and PrintTo for its description.
 */
#include <vcl/WinApi.h>

#include <gtest/gtest.h>

#include <limits>

namespace {

struct MulDivCase {
    const char* Name;
    int A, B, C, Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MulDivCase.
void PrintTo(const MulDivCase& c, std::ostream* Out) {
    *Out << c.A << " * " << c.B << " / " << c.C;
}

class MulDivTest : public ::testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivTest, RoundsToNearestWithHalvesAwayFromZero) {
    const auto& c = GetParam();
    EXPECT_EQ(vcl::MulDiv(c.A, c.B, c.C), c.Expected);
}

constexpr int IntMax = std::numeric_limits<int>::max();
constexpr int IntMin = std::numeric_limits<int>::min();

// Halves move away from zero: -5 * 1 / 2 is -2.5 and gives -3, while 7 / 3 is 2.33 and gives 2.
INSTANTIATE_TEST_SUITE_P(
    Table, MulDivTest,
    ::testing::Values(
        MulDivCase{"ScaleUp", 404, 5, 4, 505}, MulDivCase{"ScaleUpExact", 300, 5, 4, 375},
        MulDivCase{"ScaleUpEven", 200, 5, 4, 250}, MulDivCase{"HalfUp", 5, 1, 2, 3},
        MulDivCase{"NegativeHalfAwayFromZero", -5, 1, 2, -3},
        MulDivCase{"NegativeDivisorHalf", 5, 1, -2, -3},
        MulDivCase{"TwoNegativesHalf", -5, -1, 2, 3},
        MulDivCase{"NegativeNumberAndDivisor", -5, 1, -2, 3},
        MulDivCase{"ThirdRoundsDown", 7, 1, 3, 2}, MulDivCase{"TwoThirdsRoundUp", 8, 1, 3, 3},
        MulDivCase{"NegativeTwoThirds", -8, 1, 3, -3}, MulDivCase{"ZeroNumber", 0, 5, 4, 0},
        MulDivCase{"ZeroDivisor", 1, 1, 0, -1}, MulDivCase{"AllZero", 0, 0, 0, -1},
        // The product exceeds 32 bits, the result does not.
        MulDivCase{"WideProductMax", IntMax, IntMax, IntMax, IntMax},
        MulDivCase{"WideProductMin", IntMin, 2, 4, IntMin / 2},
        // A result that does not fit is -1.
        MulDivCase{"OverflowPositive", IntMax, 2, 1, -1},
        MulDivCase{"OverflowNegatedMin", IntMin, -1, 1, -1}),
    [](const ::testing::TestParamInfo<MulDivCase>& Info) { return Info.param.Name; });

} // namespace
