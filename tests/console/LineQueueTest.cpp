#include "LineQueue.h"
#include "HangWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using namespace console;

constexpr std::size_t Chunk = LineQueue::LinesPerChunk;
// A stall limit that no test reaches: the taker is always taken to be alive.
constexpr auto Never = std::chrono::hours(1);

const std::function<void()> NoWake = [] {};

// A thread that pushes Count numbered lines, counting the pushes that returned.
class Writer {
public:
    Writer(LineQueue& Queue, int Count)
        : FThread([this, &Queue, Count] {
            for (int i = 0; i < Count; ++i) {
                Queue.Push(std::to_string(i), NoWake);
                ++FPushed;
            }
        }) {}
    ~Writer() { FThread.join(); }

    int Pushed() const { return FPushed; }
    // Waits until Count pushes have returned; a watchdog ends the program when they never do.
    void AwaitPushed(int Count) const {
        HangWatchdog watchdog(std::chrono::seconds(30), "pushing " + std::to_string(Count));
        while (FPushed < Count)
            std::this_thread::yield();
    }
    // Whether the writer stays at Count pushes for a while: it is waiting.
    bool StaysAt(int Count) const {
        AwaitPushed(Count);
        std::this_thread::sleep_for(150ms);
        return FPushed == Count;
    }

private:
    std::atomic<int> FPushed = 0;
    std::thread FThread;
};

std::vector<std::string> TakeAll(LineQueue& Queue) {
    std::vector<std::string> lines;
    for (LineChunk chunk; Queue.Take(chunk);)
        for (std::size_t i = 0; i < chunk.Count(); ++i)
            lines.emplace_back(chunk.Line(i));
    return lines;
}

std::vector<std::string> NumberedLines(int Count) {
    std::vector<std::string> lines;
    for (int i = 0; i < Count; ++i)
        lines.push_back(std::to_string(i));
    return lines;
}

TEST(LineQueue, LinesComeOutOnceInTheOrderTheyWerePushedAcrossChunks) {
    LineQueue queue(4, Never);
    const int count = static_cast<int>(2 * Chunk + Chunk / 2);
    { Writer writer(queue, count); }
    EXPECT_EQ(queue.Count(), static_cast<std::size_t>(count));
    EXPECT_EQ(TakeAll(queue), NumberedLines(count));
}

// Lines past the bound, once writers no longer wait for a taker, and lines too long for the
// lock-free ring are kept under the lock, and those after them follow them there until taken.
TEST(LineQueue, LinesPastTheBoundOrTooLongForTheRingKeepTheirPlace) {
    LineQueue queue(1, 1ms);
    std::vector<std::string> lines = NumberedLines(static_cast<int>(Chunk) + 900);
    for (const std::string& line : lines)
        queue.Push(line, NoWake);
    EXPECT_GE(queue.ChunksHeld(), 1u) << "no line went past the ring";
    std::vector<std::string> taken;
    LineChunk chunk;
    ASSERT_TRUE(queue.Take(chunk));
    for (std::size_t i = 0; i < chunk.Count(); ++i)
        taken.emplace_back(chunk.Line(i));
    for (const std::string& line :
         {std::string("after a take"), std::string(LineRing::MaxLineLength + 1, '+'),
          std::string("after a long line")}) {
        queue.Push(line, NoWake);
        lines.push_back(line);
    }
    for (const std::string& line : TakeAll(queue))
        taken.push_back(line);
    EXPECT_EQ(taken, lines);
}

// Writers whose lines go now to the lock-free ring, now under the lock (every third is too long
// for the ring), while the taker takes: each writer's lines come out once, in its order.
TEST(LineQueue, LinesOfManyWritersKeepEachWritersOrderBetweenRingAndLock) {
    constexpr int Writers = 4;
    constexpr int Lines = 30'000;
    LineQueue queue(4, Never);
    const auto line = [](int W, int I) {
        std::string text = std::to_string(W) + ":" + std::to_string(I);
        if (I % 3 == 0)
            text.resize(LineRing::MaxLineLength + 1, '+');
        return text;
    };
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < Lines; ++i)
                queue.Push(line(w, i), NoWake);
        });
    std::vector<int> next(Writers, 0);
    HangWatchdog watchdog(std::chrono::seconds(60), "taking every writer's lines");
    for (int taken = 0; taken < Writers * Lines;) {
        LineChunk chunk;
        if (!queue.Take(chunk))
            std::this_thread::yield();
        for (std::size_t i = 0; i < chunk.Count(); ++i, ++taken) {
            const std::string text(chunk.Line(i));
            const int w = text[0] - '0';
            ASSERT_EQ(text, line(w, next[static_cast<std::size_t>(w)]++));
        }
    }
    for (std::thread& writer : writers)
        writer.join();
}

TEST(LineQueue, AWriterWaitsAtTheBoundUntilATakeMakesRoom) {
    LineQueue queue(1, Never);
    Writer writer(queue, static_cast<int>(Chunk) + 1);
    EXPECT_TRUE(writer.StaysAt(static_cast<int>(Chunk)));
    LineChunk taken;
    ASSERT_TRUE(queue.Take(taken));
    writer.AwaitPushed(static_cast<int>(Chunk) + 1);
}

TEST(LineQueue, AWriterWaitingForRoomGoesOnOnceHalfTheBoundIsFree) {
    LineQueue queue(4, Never);
    const int bound = static_cast<int>(4 * Chunk);
    Writer writer(queue, bound + 1);
    ASSERT_TRUE(writer.StaysAt(bound));
    LineChunk taken;
    ASSERT_TRUE(queue.Take(taken));
    EXPECT_TRUE(writer.StaysAt(bound)) << "woken with three of four chunks queued";
    ASSERT_TRUE(queue.Take(taken));
    writer.AwaitPushed(bound + 1);
}

TEST(LineQueue, APausedQueueHoldsWritersWithRoomToSpareUntilThePauseEnds) {
    LineQueue queue(4, Never);
    queue.SetPaused(true);
    Writer writer(queue, 1);
    EXPECT_TRUE(writer.StaysAt(0));
    queue.SetPaused(false);
    writer.AwaitPushed(1);
}

TEST(LineQueue, CloseReleasesAWaitingWriterWithItsLineAndRefusesLaterLines) {
    LineQueue queue(1, Never);
    Writer writer(queue, static_cast<int>(Chunk) + 1);
    ASSERT_TRUE(writer.StaysAt(static_cast<int>(Chunk)));
    {
        HangWatchdog watchdog(std::chrono::seconds(30), "Close");
        queue.Close();
    }
    writer.AwaitPushed(static_cast<int>(Chunk) + 1);
    EXPECT_FALSE(queue.Push("late", NoWake));
    EXPECT_EQ(TakeAll(queue), NumberedLines(static_cast<int>(Chunk) + 1));
}

// A writer whose line has been taken may still be on its way out of Push, waking the taker:
// the queue, closed and destroyed at once, must not be touched by it any more (ASan sees it).
TEST(LineQueue, CloseWaitsForAWriterWhoseLineWasTakenAlready) {
    for (int round = 0; round < 2000; ++round) {
        auto queue = std::make_unique<LineQueue>(4, Never);
        LineChunk chunk;
        queue->Push("the first line opens the ring", NoWake);
        ASSERT_TRUE(queue->Take(chunk));
        ASSERT_FALSE(queue->Take(chunk)) << "the taker now waits to be woken";
        std::atomic<int> wakes = 0;
        std::thread writer([&] { queue->Push("x", [&] { ++wakes; }); });
        while (!queue->Take(chunk))
            std::this_thread::yield();
        queue->Close();
        queue.reset();
        writer.join();
        EXPECT_LE(wakes, 1);
    }
}

TEST(LineQueue, WritersStopWaitingForATakerThatTakesNothingAndWaitAgainOnceItTakes) {
    // Long enough for the check that a writer waits, short enough for a test.
    const auto stall = 1s;
    LineQueue queue(1, stall);
    const int flood = static_cast<int>(3 * Chunk);
    {
        Writer writer(queue, flood);
        writer.AwaitPushed(flood);
    }
    EXPECT_EQ(queue.Count(), static_cast<std::size_t>(flood));
    // Draining: the queue is still past its bound after one take, so writers wait again.
    LineChunk taken;
    ASSERT_TRUE(queue.Take(taken));
    Writer late(queue, 1);
    EXPECT_TRUE(late.StaysAt(0));
    TakeAll(queue);
    late.AwaitPushed(1);
}

TEST(LineQueue, PausedWritersWaitWhileTheTakerKeepsThemWaitingAndNoLonger) {
    LineQueue queue(4, 100ms);
    queue.SetPaused(true);
    std::atomic<bool> alive = true;
    std::thread taker([&] {
        while (alive) {
            queue.KeepWaiting();
            std::this_thread::sleep_for(10ms);
        }
    });
    Writer writer(queue, 1);
    EXPECT_TRUE(writer.StaysAt(0));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(writer.Pushed(), 0);
    alive = false;
    taker.join();
    // Still paused, but nobody says so any more: the writer goes on.
    writer.AwaitPushed(1);
}

TEST(LineQueue, ADrainedQueueKeepsNoMoreChunksThanItsBound) {
    LineQueue queue(2, 1ms);
    // The bound's lines wait in the ring, the rest in chunks.
    const int flood = static_cast<int>(12 * Chunk);
    { Writer writer(queue, flood); }
    EXPECT_GE(queue.ChunksHeld(), 10u);
    EXPECT_EQ(TakeAll(queue).size(), static_cast<std::size_t>(flood));
    EXPECT_LE(queue.ChunksHeld(), 2u);
}

TEST(LineQueue, TheTakerIsWokenOnceAfterEachTakeThatFoundTheQueueEmpty) {
    LineQueue queue(4, Never);
    int wakes = 0;
    const std::function<void()> wake = [&] { ++wakes; };
    queue.Push("a", wake);
    queue.Push("b", wake);
    EXPECT_EQ(wakes, 1);
    LineChunk taken;
    ASSERT_TRUE(queue.Take(taken));
    queue.Push("c", wake);
    EXPECT_EQ(wakes, 1) << "the taker did not find the queue empty";
    ASSERT_TRUE(queue.Take(taken));
    ASSERT_FALSE(queue.Take(taken));
    queue.Push("d", wake);
    EXPECT_EQ(wakes, 2);
}

} // namespace
