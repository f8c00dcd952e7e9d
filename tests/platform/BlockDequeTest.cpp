/*
 * Drives a vcl::BlockDeque with very small blocks next to a std::deque that serves as the
 * reference. Each random step is applied to both, and ExpectSame then compares size, elements and
 * block runs. The second test checks that the iterators support the arithmetic a binary search
 * needs.
 */
#include <vcl/BlockDeque.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>

namespace {

using vcl::BlockDeque;

// Blocks of four elements, so that a few operations cross block edges at both ends.
using SmallBlocks = BlockDeque<std::uint64_t, 4>;

void ExpectSame(const SmallBlocks& Blocks, const std::deque<std::uint64_t>& Expected) {
    // Has to hold before std::equal, which reads as many elements from Expected as Blocks has,
    // with no check of its own.
    ASSERT_EQ(Blocks.size(), Expected.size());
    EXPECT_TRUE(std::equal(Blocks.begin(), Blocks.end(), Expected.begin()));
    // The runs cover the elements in order, each within one block.
    for (std::size_t index = 0; index < Blocks.size();) {
        const auto run = Blocks.Run(index);
        // An empty run would leave index where it is and the loop would never end, so this must
        // stop the helper.
        ASSERT_GE(run.size(), 1u);
        ASSERT_LE(run.size(), 4u);
        for (std::size_t i = 0; i < run.size(); ++i)
            EXPECT_EQ(run[i], Expected[index + i]) << "at " << index + i;
        index += run.size();
    }
}

// Random pushes at both ends, drops from the front and cuts at the back, against std::deque.
TEST(BlockDeque, KeepsItsElementsAcrossBlockEdgesAsAStdDequeDoes) {
    // A fixed seed gives the same sequence of steps on each run, so a reported step can be
    // reproduced.
    std::mt19937 random(7);
    SmallBlocks blocks;
    std::deque<std::uint64_t> expected;
    for (int step = 0; step < 2000; ++step) {
        const std::uint64_t value = random();
        switch (random() % 5) {
        case 0:
        case 1:
            blocks.push_back(value);
            expected.push_back(value);
            break;
        case 2:
            blocks.push_front(value);
            expected.push_front(value);
            break;
        case 3: {
            // The + 1 lets the count reach the full size, so emptying the deque is tried as well
            // as dropping nothing.
            const std::size_t count = expected.empty() ? 0 : random() % (expected.size() + 1);
            blocks.pop_front(count);
            expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(count));
            break;
        }
        default: {
            const std::size_t count = expected.empty() ? 0 : random() % (expected.size() + 1);
            // Here count is how many elements stay, whereas pop_front takes how many go.
            blocks.truncate(count);
            expected.resize(count);
            break;
        }
        }
        ExpectSame(blocks, expected);
        // A failed ASSERT in ExpectSame returns from that helper only; this ends the test at the
        // first step that differs.
        if (HasFailure())
            FAIL() << "after step " << step;
    }
    blocks.clear();
    EXPECT_TRUE(blocks.empty());
    // An emptied deque must accept a push at the front again.
    blocks.push_front(5);
    EXPECT_EQ(blocks.front(), 5u);
}

TEST(BlockDeque, IsSearchedByItsIterators) {
    SmallBlocks blocks;
    for (std::uint64_t value = 10; value < 30; value += 2)
        blocks.push_back(value);
    // The elements are now 8, 10, 12, 14, 16 and so on up to 28, eleven in all, so they span
    // several blocks. The first one above 15 is 16, at index 4, with 14 just before it.
    blocks.push_front(8);
    const auto at = std::upper_bound(blocks.begin(), blocks.end(), std::uint64_t{15});
    EXPECT_EQ(at - blocks.begin(), 4);
    EXPECT_EQ(*at, 16u);
    EXPECT_EQ(at[-1], 14u);
    EXPECT_EQ(*(blocks.end() - 1), blocks.back());
}

} // namespace
