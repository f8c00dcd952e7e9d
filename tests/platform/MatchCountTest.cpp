/*
 * Checks a match counter that works in timed slices over a growing line buffer. Each test fills a
 * buffer, lets CountAll call Advance until it reports the end, and then reads Total or RankOf. A
 * change to the buffer turns Done false again, so the tests advance the count once more before
 * they read a new total.
 */
#include <vcl/LineBuffer.h>
#include <vcl/MatchCount.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace vcl;
using namespace std::chrono_literals;

std::shared_ptr<const TextSearch> Needles() {
    return std::make_shared<TextSearch>("needle", TFindOptions{}, teLatin1);
}

// Counts until done with slices of no time, which take a line each; returns the slices.
int CountAll(MatchCount& Count, const LineBuffer& Buffer) {
    int slices = 1;
    while (!Count.Advance(Buffer, 0ns))
        ++slices;
    return slices;
}

TEST(MatchCount, CountsInSlicesAndRanksEveryMatch) {
    LineBuffer buffer;
    for (int i = 0; i < 5000; ++i)
        buffer.Add(i % 3 == 0 ? "a needle, a NEEDLE" : "hay");
    MatchCount count(Needles());
    EXPECT_FALSE(count.Done(buffer));
    EXPECT_EQ(CountAll(count, buffer), 5000);
    EXPECT_TRUE(count.Done(buffer));
    EXPECT_EQ(count.Total(), 2u * 1667);

    // Line L (a multiple of 3) holds matches 2 * L / 3 + 1 and + 2.
    for (std::size_t line : {0u, 1023u, 1026u, 2049u, 4998u}) {
        const std::size_t start = buffer.LineStart(line);
        EXPECT_EQ(count.RankOf(buffer, start + 2), 2 * line / 3 + 1) << line;
        EXPECT_EQ(count.RankOf(buffer, start + 12), 2 * line / 3 + 2) << line;
    }
    EXPECT_EQ(count.RankOf(buffer, buffer.LineStart(1)), 2u);
}

TEST(MatchCount, CountsOnOverAddedLinesAndAgainOnceTheTopIsRemoved) {
    LineBuffer buffer;
    for (int i = 0; i < 10; ++i)
        buffer.Add("needle");
    MatchCount count(Needles());
    CountAll(count, buffer);
    EXPECT_EQ(count.Total(), 10u);

    buffer.Add("needle needle");
    EXPECT_FALSE(count.Done(buffer));
    CountAll(count, buffer);
    EXPECT_EQ(count.Total(), 12u);

    // Three lines with one match each go: 12 - 3 = 9.
    buffer.DeleteFirstDisplayLines(3);
    EXPECT_FALSE(count.Done(buffer));
    CountAll(count, buffer);
    EXPECT_EQ(count.Total(), 9u);
}

} // namespace
