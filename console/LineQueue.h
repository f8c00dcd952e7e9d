#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Lines kept together in one buffer, so that queueing a line costs a copy of its bytes.
class LineChunk {
public:
    std::size_t Count() const { return FEnds.size(); }
    std::string_view Line(std::size_t Index) const {
        const std::size_t start = Index == 0 ? 0 : FEnds[Index - 1];
        return std::string_view(FBytes).substr(start, FEnds[Index] - start);
    }
    void Add(std::string_view Line) {
        FBytes.append(Line);
        FEnds.push_back(static_cast<std::uint32_t>(FBytes.size()));
    }
    // Keeps the storage for the next lines.
    void Clear() {
        FBytes.clear();
        FEnds.clear();
    }

private:
    std::string FBytes;
    std::vector<std::uint32_t> FEnds;
};

// A bounded queue of lines from any number of writing threads to one taking thread, in the
// order the writers' Push calls were made. Past its bound a writer waits until the taker has
// made room; nothing is dropped while the queue is open. Every member is safe from any thread.
class LineQueue {
public:
    static constexpr std::size_t LinesPerChunk = 1024;

    // The queue holds at most MaxChunks chunks of LinesPerChunk lines.
    explicit LineQueue(std::size_t MaxChunks);

    // Queues Line, waiting while the queue is full or paused. When the taker has to be woken,
    // which is once after every Take that found the queue empty, Wake is called, before Push
    // returns and with the queue locked. Returns false, queueing nothing, once closed.
    bool Push(std::string_view Line, const std::function<void()>& Wake);

    // Moves the oldest chunk into Out, keeping Out's storage for later chunks; false when the
    // queue is empty, after which the next Push wakes the taker again.
    bool Take(LineChunk& Out);

    // While paused, writers wait even when there is room.
    void SetPaused(bool Value);

    // Wakes every waiting writer, makes every later Push return false, and returns once no
    // writer is inside Push any more.
    void Close();

private:
    bool Full() const {
        return FChunks.size() == FMaxChunks && FChunks.back().Count() == LinesPerChunk;
    }

    std::mutex FMutex;
    std::condition_variable
        FRoom; // writers wait here for room, for the end of a pause, or for Close
    std::condition_variable FLeft; // Close waits here for writers to leave
    const std::size_t FMaxChunks;
    std::deque<LineChunk> FChunks;
    std::vector<LineChunk> FSpare;
    bool FWakeDue = true; // the taker found the queue empty and waits to be woken
    bool FPaused = false;
    bool FClosed = false;
    int FWaiting = 0; // writers waiting on FRoom
    int FInside = 0;  // writers inside Push
};
