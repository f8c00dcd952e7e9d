#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Lines kept together in one buffer, so that queueing a line costs a copy of its bytes.
class LineChunk {
public:
    std::size_t Count() const { return FEnds.size(); }
    std::string_view Line(std::size_t Index) const {
        const std::size_t start = Index == 0 ? 0 : FEnds[Index - 1];
        return std::string_view(FBytes).substr(start, FEnds[Index] - start);
    }
    // Every line's bytes, one after the other.
    std::string_view Bytes() const { return FBytes; }
    // Adds one line made of Line and Ending.
    void Add(std::string_view Line, std::string_view Ending = {}) {
        FBytes.append(Line).append(Ending);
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

// A queue of lines from any number of writing threads to one taking thread, in the order the
// writers' Push calls were made; nothing is dropped while the queue is open. It has a bound:
// past it, and while paused, a writer waits for the taker. One that waits for room goes on once
// the taker has emptied half of the bound, so that writers are not woken chunk by chunk. Yet a
// writer never waits for a taker that shows no sign of life (it may be waiting for that
// writer): once the taker has neither taken a chunk nor called KeepWaiting for StallLimit while
// a writer waited, writers stop waiting and the queue grows past its bound until the taker
// takes again. Every member is safe from any thread.
//
// Its state sits on cache lines of its own: every Push writes it, and a neighbour that the taker
// reads line by line would make each of those writes fetch the line back first.
class alignas(64) LineQueue {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t LinesPerChunk = 1024;

    // The bound is MaxChunks chunks of LinesPerChunk lines; as many chunks at most are kept
    // for reuse once taken, so that a queue that grew shrinks back when drained.
    LineQueue(std::size_t MaxChunks, Clock::duration StallLimit);

    // Queues Line, first waiting while the queue is full or paused (see above). When the taker
    // has to be woken, which is once after every Take that found the queue empty, Wake is
    // called before Push returns, with the queue unlocked meanwhile. Returns false, queueing
    // nothing, once closed; a writer that waited when Close came queues its line.
    bool Push(std::string_view Line, const std::function<void()>& Wake);

    // Moves the oldest chunk into Out, keeping Out's storage for later chunks; false when the
    // queue is empty, after which the next Push wakes the taker again.
    bool Take(LineChunk& Out);

    // While paused, writers wait even when there is room.
    void SetPaused(bool Value);
    // The taker is alive although it takes nothing: writers go on waiting.
    void KeepWaiting();

    // Releases every waiting writer, makes every later Push return false, and returns once no
    // writer is inside Push any more.
    void Close();

    // Lines queued now.
    std::size_t Count() const;
    // Chunks held, queued or kept for reuse.
    std::size_t ChunksHeld() const;

private:
    bool Full() const {
        return FChunks.size() > FMaxChunks ||
               (FChunks.size() == FMaxChunks && FChunks.back().Count() == LinesPerChunk);
    }
    // The taker took or said it is alive: writers wait for it again, woken with Waiters::Wake
    // to look whether they may go on.
    enum class Waiters { Wake, Sleep };
    void NoteTakerAlive(Waiters Waiting);

    mutable std::mutex FMutex;
    std::condition_variable
        FRoom; // writers wait here for room, for the end of a pause, or for Close
    std::condition_variable FLeft; // Close waits here for writers to leave
    const std::size_t FMaxChunks;
    const Clock::duration FStallLimit;
    std::deque<LineChunk> FChunks;
    std::vector<LineChunk> FSpare;
    // Since when writers have waited without a sign of the taker; set by the first writer that
    // waits, cleared by every Take and KeepWaiting.
    std::optional<Clock::time_point> FWaitingSince;
    bool FWakeDue = true; // the taker found the queue empty and waits to be woken
    bool FPaused = false;
    bool FClosed = false;
    int FWaiting = 0; // writers waiting on FRoom
    int FInside = 0;  // writers inside Push
};

} // namespace console
