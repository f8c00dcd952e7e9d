#pragma once

#include "LineChunk.h"
#include "LineRing.h"
#include "LineSpill.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// A queue of lines from any number of writing threads to one taking thread, in the order the
// writers' Push calls were made; nothing is dropped while the queue is open. It has a bound:
// past it, and while paused, a writer waits for the taker. One that waits for room goes on once
// the taker has emptied half of the bound, so that writers are not woken chunk by chunk. Yet a
// writer never waits for a taker that shows no sign of life (it may be waiting for that
// writer): once the taker has neither taken a chunk nor called KeepWaiting for StallLimit while
// a writer waited, writers stop waiting and the queue grows past its bound until the taker
// takes again. Take and Close are the taking thread's; every other member is safe from any
// thread.
//
// Writers take no lock while the queue is neither paused nor closed and has room in its ring
// (see LineRing), which holds the bound's lines: under a flood from many threads they would
// mostly wait for one another. Lines too long for the ring, and those past the bound once
// writers stop waiting, are kept in chunks under the lock, and the lines after them follow
// them there until the taker has taken them all.
//
// Memory stays bounded whatever the taker does: past MemoryBound bytes of lines in chunks, the
// lines that follow go to a spill file (see LineSpill) and come back from it in order, and
// those after them follow them there until it is drained. Only when the spill file cannot grow
// (disk full, a file-size limit) do writers wait, for as long as that lasts, with no limit:
// the first failure until the taker next finds the queue empty is kept for TakeSpillFault. Once a
// queue that held much is drained, its memory is handed back to the system.
class LineQueue {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t LinesPerChunk = 1024;
    static constexpr std::size_t DefaultMemoryBound = 64 * 1024 * 1024;
    // The bound is MaxChunks chunks of LinesPerChunk lines, a power of two; as many chunks at
    // most are held once taken, so that a queue that grew shrinks back when drained. Writers
    // also wait for the taker past a quarter of MemoryBound, the bytes of lines kept in chunks
    // before lines are spilled.
    LineQueue(std::size_t MaxChunks, Clock::duration StallLimit,
              std::size_t MemoryBound = DefaultMemoryBound);

    // Queues Line, first waiting while the queue is full or paused (see above). When the taker
    // has to be woken, which is once after each Take that found the queue empty (and at times
    // once after a Take that found lines only at its last look), Wake is called before Push
    // returns, with the queue unlocked meanwhile. Returns false, queueing
    // nothing, once closed; a writer that waited when Close came queues its line.
    bool Push(std::string_view Line, const std::function<void()>& Wake);

    // Puts the oldest lines into Out, a chunk's worth at most, keeping Out's storage for later
    // lines; false when the queue is empty, after which the next Push wakes the taker again.
    bool Take(LineChunk& Out);

    // From the taking thread: once a queue that held much is empty, hands its memory back to
    // the system. Take does so when it finds the queue empty.
    void HandMemoryBack();

    // While paused, writers wait even when there is room.
    void SetPaused(bool Value);
    // The taker is alive although it takes nothing: writers go on waiting.
    void KeepWaiting();

    // Releases every waiting writer, makes every later Push return false, and returns once the
    // writers in Push have left it but to return.
    void Close();

    // Lines queued now, spilled ones among them.
    std::size_t Count() const;
    // Chunks held, queued or kept for reuse.
    std::size_t ChunksHeld() const;
    // Bytes of lines kept in memory under the lock, and the most there ever were.
    std::size_t BytesInMemory() const;
    std::size_t MostBytesInMemory() const;
    // Lines in the spill file now.
    std::size_t LinesSpilled() const;
    // The errno value of the spill file's first failure since the taker last found the queue
    // empty, once; else 0.
    int TakeSpillFault();

private:
    // With the lock held.
    bool PushLocked(std::unique_lock<std::mutex>& Lock, std::string_view Line);
    void KeepInChunks(std::unique_lock<std::mutex>& Lock, std::string_view Line);
    void NoteBytesHeld();
    bool Spilling() const;
    bool SpillTailFull() const;
    // Writes the spill's tail out, waiting while the file cannot take it.
    void WriteSpillTail(std::unique_lock<std::mutex>& Lock);
    // With the lock held and nothing in chunks: the oldest spilled lines into Out.
    bool TakeSpilled(LineChunk& Out);
    std::size_t LinesHeld() const;
    // When the ring's oldest slot is empty or being filled: takes the lines of the slots being
    // filled, else the oldest chunk, else says that the taker waits to be woken.
    bool TakeAfterFilling(LineChunk& Out);
    // With the lock held and lines kept under it: moves the oldest chunk into Out.
    void TakeChunk(LineChunk& Out);
    std::size_t LinesInChunks() const;
    bool Full() const;
    // The ring takes lines without the lock while nothing keeps them under it.
    void OpenRingIfFree();
    // Whether this writer is the one to wake the taker; if so, it is counted in FInside until
    // WakeTaker is done.
    bool TakeWakeDue();
    void WakeTaker(const std::function<void()>& Wake);
    // The taker took or said it is alive: writers wait for it again, woken with Waiters::Wake
    // to look whether they may go on.
    enum class Waiters { Wake, Sleep };
    void NoteTakerAlive(Waiters Waiting);
    void NoteTaken();

    LineRing FRing;
    mutable std::mutex FMutex;
    std::condition_variable
        FRoom; // writers wait here for room, for the end of a pause, or for Close
    const std::size_t FMaxChunks;
    const Clock::duration FStallLimit;
    // Lines kept under the lock, all chunks full but the last; while there are any, the ring
    // is blocked and every line comes here.
    std::deque<LineChunk> FChunks;
    std::vector<LineChunk> FSpare;
    const std::size_t FMemoryBound;
    std::size_t FChunkBytes = 0;    // of the lines in FChunks
    std::size_t FMostBytesHeld = 0; // the most that FChunks and FSpillTail held at once
    // The lines past the memory bound: in the file, then those after them not written yet.
    LineSpill FSpill;
    std::size_t FSpilledLines = 0;
    LineChunk FSpillTail;
    std::condition_variable FSpillRoom; // writers wait here while the spill file takes nothing
    bool FSpillFailing = false;         // since the taker last found the queue empty
    std::atomic<int> FSpillFault{0};
    // The queue held enough to hand memory back once it is drained.
    std::atomic<bool> FTrimDue{false};
    // Since when writers have waited without a sign of the taker, NotWaiting once it gives one;
    // set by the first writer that waits, cleared by every Take, KeepWaiting and SetPaused.
    static constexpr Clock::rep NotWaiting = Clock::duration::min().count();
    std::atomic<Clock::rep> FWaitingSince{NotWaiting};
    // The taker found the queue empty and waits to be woken.
    std::atomic<bool> FWakeDue{true};
    bool FPaused = false;
    std::atomic<bool> FClosed{false};
    std::atomic<int> FWaiting{0}; // writers in the loop that waits on FRoom
    // Writers that Close waits for: those that take the lock, from before they take it, and
    // those that wake the taker, from TakeWakeDue to the end of WakeTaker.
    std::atomic<int> FInside{0};
};

} // namespace console
