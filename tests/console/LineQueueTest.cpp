#include "LineQueue.h"
#include "HangWatchdog.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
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

// A folder of the test's own that TMPDIR names while it lives, where the spill file goes.
class SpillFolder {
public:
    SpillFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "spill-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
        if (const char* saved = std::getenv("TMPDIR"))
            FSaved = saved;
        ::setenv("TMPDIR", FPath.c_str(), 1);
    }
    ~SpillFolder() {
        if (FSaved)
            ::setenv("TMPDIR", FSaved->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::filesystem::remove_all(FPath);
    }
    const std::filesystem::path& Path() const { return FPath; }
    bool Empty() const { return std::filesystem::is_empty(FPath); }
    // Unnamed files in it that this process holds open.
    int UnnamedFilesOpen() const {
        int found = 0;
        const std::string prefix = FPath.string() + "/#";
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path(), error).string().starts_with(prefix))
                ++found;
        }
        return found;
    }

private:
    std::filesystem::path FPath;
    std::optional<std::string> FSaved;
};

// The line numbered I: some fit the ring's slots, some do not.
std::string SpillLine(int I) {
    return std::to_string(I) + std::string(static_cast<std::size_t>(I % 7 == 0 ? 300 : 40), 'x');
}

constexpr std::size_t SmallBound = 256 * 1024;

// Writers that the taker stalls go on, past the memory bound into the spill file, which no
// name shows; every line comes back once, in order, and memory never held much more than the
// bound.
TEST(LineQueue, PastItsMemoryBoundAStalledQueueSpillsToAnUnnamedFileAndKeepsTheOrder) {
    SpillFolder folder;
    LineQueue queue(1, 1ms, SmallBound);
    const int count = 40000;
    for (int i = 0; i < count; ++i)
        queue.Push(SpillLine(i), NoWake);
    EXPECT_GT(queue.LinesSpilled(), 0u);
    EXPECT_EQ(queue.Count(), static_cast<std::size_t>(count));
    EXPECT_TRUE(folder.Empty()) << "the spill file has a name";
    EXPECT_EQ(folder.UnnamedFilesOpen(), 1);
    // The bound, the tail being written out, and one line more.
    EXPECT_LE(queue.MostBytesInMemory(), SmallBound + 1024 * 1024 + 400);

    const std::vector<std::string> lines = TakeAll(queue);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(lines[static_cast<std::size_t>(i)], SpillLine(i)) << "line " << i;
    EXPECT_EQ(queue.LinesSpilled(), 0u);
    EXPECT_EQ(queue.BytesInMemory(), 0u);
}

// Lines keep their order while the queue spills and is taken from at once, by many writers.
TEST(LineQueue, LinesOfManyWritersKeepEachWritersOrderThroughTheSpill) {
    SpillFolder folder;
    LineQueue queue(1, 1ms, SmallBound);
    const int writers = 4;
    const int perWriter = 30000;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&queue, w] {
            for (int i = 0; i < perWriter; ++i)
                queue.Push(std::to_string(w) + " " + SpillLine(i), NoWake);
        });
    std::vector<int> next(writers, 0);
    std::size_t taken = 0;
    {
        HangWatchdog watchdog(std::chrono::seconds(60), "taking the lines");
        LineChunk chunk;
        while (taken < static_cast<std::size_t>(writers * perWriter)) {
            if (!queue.Take(chunk)) {
                std::this_thread::sleep_for(2ms);
                continue;
            }
            for (std::size_t i = 0; i < chunk.Count(); ++i, ++taken) {
                const std::string_view line = chunk.Line(i);
                const int w = line[0] - '0';
                ASSERT_EQ(line.substr(2), SpillLine(next[static_cast<std::size_t>(w)]++));
            }
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    LineChunk chunk;
    EXPECT_FALSE(queue.Take(chunk));
}

// A spill file that cannot grow holds the writer, which says so once, until the taker makes
// room; no line is lost.
TEST(LineQueue, AWriterWaitsWhileTheSpillFileCannotGrowAndTheFaultIsTakenOnce) {
    SpillFolder folder;
    FileSizeLimited limit(512 * 1024);
    LineQueue queue(1, 1ms, SmallBound);
    const int count = 60000; // some 3 MB: past the bound and the limit together
    Writer writer(queue, 0);
    std::atomic<int> pushed = 0;
    std::thread flood([&] {
        for (int i = 0; i < count; ++i, ++pushed)
            queue.Push(SpillLine(i), NoWake);
    });
    {
        HangWatchdog watchdog(std::chrono::seconds(30), "the spill file's failure");
        int fault = 0;
        while ((fault = queue.TakeSpillFault()) == 0)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(fault, EFBIG);
    }
    EXPECT_LT(pushed.load(), count);
    const int held = pushed.load();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(pushed.load(), held) << "the writer did not wait";
    EXPECT_EQ(queue.TakeSpillFault(), 0) << "the same failure came twice";

    std::vector<std::string> lines;
    {
        HangWatchdog watchdog(std::chrono::seconds(60), "draining the queue");
        LineChunk chunk;
        while (pushed.load() < count || queue.Count() > 0) {
            if (!queue.Take(chunk))
                continue;
            for (std::size_t i = 0; i < chunk.Count(); ++i)
                lines.emplace_back(chunk.Line(i));
        }
    }
    flood.join();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(lines[static_cast<std::size_t>(i)], SpillLine(i)) << "line " << i;
}

// Resident memory, in bytes, from the kernel's count of this process's pages.
std::size_t ResidentBytes() {
    std::ifstream status("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    status >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Lines that writer threads queued, some 48 MB, are given back to the system once taken.
TEST(LineQueue, ADrainedQueueGivesItsMemoryBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator keeps memory as it sees fit";
#endif
    LineQueue queue(1, 1ms);
    const std::size_t before = ResidentBytes();
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w)
        threads.emplace_back([&queue] {
            for (int i = 0; i < 100000; ++i)
                queue.Push(SpillLine(i), NoWake);
        });
    for (std::thread& thread : threads)
        thread.join();
    const std::size_t full = ResidentBytes();
    EXPECT_GT(full, before + 32 * 1024 * 1024) << "the lines were not held in memory";
    std::size_t taken = 0;
    for (LineChunk chunk; queue.Take(chunk);)
        taken += chunk.Count();
    EXPECT_EQ(taken, 400000u);
    const std::size_t drained = ResidentBytes();
    std::printf("resident memory: %zu MB before, %zu MB full, %zu MB drained\n", before >> 20,
                full >> 20, drained >> 20);
    EXPECT_LT(drained, before + 2 * 1024 * 1024);
}

} // namespace
