/*
 * Tests a bounded ring of line slots, which is filled in two steps, a claim and then a fill, and
 * emptied into a LineChunk. Add joins the two steps and returns the claim's outcome; TakeAll
 * empties the ring, so a test can compare what came out with what went in. A ring starts out
 * blocked, so the tests call SetBlocked(false) before they expect a slot. The last test has
 * several threads adding while the main thread takes.
 */
#include "LineRing.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using console::LineChunk;
using console::LineRing;

// Takes a slot and fills it with Line, if there is one.
auto Add(LineRing& Ring, std::string_view Line) {
    const LineRing::Claim claim = Ring.ClaimSlot();
    if (claim.Result == LineRing::Claim::Taken)
        Ring.Fill(claim, Line);
    // Full and Blocked come back with nothing filled, so the caller may simply try again.
    return claim.Result;
}

std::vector<std::string> TakeAll(LineRing& Ring) {
    LineChunk chunk;
    Ring.TakeInto(chunk, SIZE_MAX);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < chunk.Count(); ++i)
        lines.emplace_back(chunk.Line(i));
    return lines;
}

TEST(LineRing, LinesComeOutInTheOrderAddedLapAfterLap) {
    LineRing ring(4);
    ring.SetBlocked(false);
    int next = 0;
    for (int lap = 0; lap < 5; ++lap) {
        std::vector<std::string> added;
        for (int i = 0; i < 3; ++i, ++next) {
            added.push_back(std::to_string(next));
            ASSERT_EQ(Add(ring, added.back()), LineRing::Claim::Taken);
        }
        EXPECT_EQ(ring.Count(), 3u);
        EXPECT_EQ(TakeAll(ring), added);
    }
    const std::string longest(LineRing::MaxLineLength, 'x');
    ASSERT_EQ(Add(ring, longest), LineRing::Claim::Taken);
    EXPECT_EQ(TakeAll(ring), std::vector<std::string>{longest});
}

TEST(LineRing, AFullRingRefusesUntilALineIsTaken) {
    LineRing ring(2);
    ring.SetBlocked(false);
    ASSERT_EQ(Add(ring, "a"), LineRing::Claim::Taken);
    ASSERT_EQ(Add(ring, "b"), LineRing::Claim::Taken);
    EXPECT_EQ(Add(ring, "c"), LineRing::Claim::Full);
    LineChunk one;
    // The limit of one leaves b in the ring, and c then takes the freed slot behind it.
    ASSERT_EQ(ring.TakeInto(one, 1), 1u);
    EXPECT_EQ(one.Line(0), "a");
    EXPECT_EQ(Add(ring, "c"), LineRing::Claim::Taken);
    EXPECT_EQ(TakeAll(ring), (std::vector<std::string>{"b", "c"}));
}

TEST(LineRing, ABlockedRingRefusesLinesUntilUnblocked) {
    LineRing ring(4);
    EXPECT_TRUE(ring.Blocked()) << "a new ring";
    EXPECT_EQ(Add(ring, "refused"), LineRing::Claim::Blocked);
    ring.SetBlocked(false);
    EXPECT_EQ(Add(ring, "open"), LineRing::Claim::Taken);
    ring.SetBlocked(true);
    EXPECT_EQ(Add(ring, "refused"), LineRing::Claim::Blocked);
    // Blocking keeps out new lines only: the one added before it can still be taken.
    EXPECT_EQ(TakeAll(ring), std::vector<std::string>{"open"});
}

TEST(LineRing, LinesOfManyThreadsComeOutOnceEachThreadsInOrder) {
    constexpr int Threads = 4;
    constexpr int Lines = 20'000;
    LineRing ring(64);
    ring.SetBlocked(false);
    std::vector<std::thread> writers;
    for (int w = 0; w < Threads; ++w)
        writers.emplace_back([&ring, w] {
            for (int i = 0; i < Lines; ++i)
                while (Add(ring, std::to_string(w) + ":" + std::to_string(i)) !=
                       LineRing::Claim::Taken)
                    std::this_thread::yield();
        });
    std::vector<int> next(Threads, 0);
    for (int taken = 0; taken < Threads * Lines;) {
        LineChunk chunk;
        ring.TakeInto(chunk, SIZE_MAX);
        for (std::size_t i = 0; i < chunk.Count(); ++i, ++taken) {
            const std::string line(chunk.Line(i));
            const int w = line[0] - '0';
            // A lost, repeated or overtaken line would differ from the number expected next of its
            // writer.
            ASSERT_EQ(line, std::to_string(w) + ":" + std::to_string(next[w]++));
        }
    }
    for (std::thread& writer : writers)
        writer.join();
    ring.AwaitFilling();
    EXPECT_EQ(ring.Count(), 0u);
}

} // namespace
