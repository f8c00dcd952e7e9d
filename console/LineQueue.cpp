#include "LineQueue.h"

#include <malloc.h>

#include <thread>
#include <utility>

namespace console {

LineQueue::LineQueue(std::size_t MaxChunks, Clock::duration StallLimit, std::size_t MemoryBound)
    : FRing(MaxChunks * LinesPerChunk)
    , FMaxChunks(MaxChunks)
    , FStallLimit(StallLimit)
    , FMemoryBound(MemoryBound) {}

namespace {

// The spill's tail is written out at this many bytes, or at LinesPerChunk lines.
constexpr std::size_t SpillChunkBytes = 1024 * 1024;
// A spare chunk that grew larger than this, with very long lines, is let go.
constexpr std::size_t MaxSpareCapacity = 1024 * 1024;
// Past this many bytes in chunks, the memory is handed back once the queue is drained.
constexpr std::size_t TrimAfterBytes = 8 * 1024 * 1024;

// Counts a writer in Count while it is in scope; leaving the count is its last touch of the
// queue.
class Counted {
public:
    explicit Counted(std::atomic<int>& Count)
        : FCount(Count) {
        ++FCount;
    }
    ~Counted() { --FCount; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

private:
    std::atomic<int>& FCount;
};

} // namespace

bool LineQueue::Push(std::string_view Line, const std::function<void()>& Wake) {
    if (Line.size() <= LineRing::MaxLineLength) {
        const LineRing::Claim claim = FRing.ClaimSlot();
        if (claim.Result == LineRing::Claim::Taken) {
            // Once the line is in, Close may return and the queue go: whether this writer
            // wakes the taker is settled before.
            const bool wake = TakeWakeDue();
            FRing.Fill(claim, Line);
            if (wake)
                WakeTaker(Wake);
            return true;
        }
    }
    const Counted inside(FInside);
    bool wake = false;
    {
        std::unique_lock lock(FMutex);
        if (!PushLocked(lock, Line))
            return false;
        wake = TakeWakeDue();
    }
    if (wake)
        WakeTaker(Wake);
    return true;
}

bool LineQueue::PushLocked(std::unique_lock<std::mutex>& Lock, std::string_view Line) {
    if (FClosed)
        return false;
    OpenRingIfFree();
    // Counted before the look at the room, which a take frees without the lock: either this
    // writer sees the room or the take sees it waiting and wakes it.
    ++FWaiting;
    bool inRing = false;
    while (!FClosed) {
        // Lines go to the ring only while none are kept here, so that they stay in order.
        if (!FPaused && FChunks.empty() && Line.size() <= LineRing::MaxLineLength) {
            const LineRing::Claim claim = FRing.ClaimSlot();
            if (claim.Result == LineRing::Claim::Taken) {
                FRing.Fill(claim, Line);
                inRing = true;
                break;
            }
            // The taker may have made room since the ring refused the line.
            if (claim.Result == LineRing::Claim::Full && !Full())
                continue;
        }
        if (!FPaused && !Full())
            break;
        const Clock::time_point now = Clock::now();
        // Read once: the taker may clear it meanwhile.
        Clock::rep since = FWaitingSince.load();
        if (since == NotWaiting) {
            since = now.time_since_epoch().count();
            FWaitingSince.store(since);
        }
        const Clock::time_point giveUp = Clock::time_point(Clock::duration(since)) + FStallLimit;
        if (now >= giveUp)
            break;
        FRoom.wait_until(Lock, giveUp);
    }
    --FWaiting;
    if (!inRing)
        KeepInChunks(Lock, Line);
    return true;
}

void LineQueue::KeepInChunks(std::unique_lock<std::mutex>& Lock, std::string_view Line) {
    if (FChunks.empty())
        FRing.SetBlocked(true);
    if (Spilling() || FChunkBytes + Line.size() > FMemoryBound) {
        if (SpillTailFull()) {
            WriteSpillTail(Lock);
            // The taker may have drained the spill and opened the ring meanwhile.
            FRing.SetBlocked(true);
        }
        FSpillTail.Add(Line);
        NoteBytesHeld();
        return;
    }
    if (FChunks.empty() || FChunks.back().Count() == LinesPerChunk) {
        if (FSpare.empty()) {
            FChunks.emplace_back();
        } else {
            FChunks.push_back(std::move(FSpare.back()));
            FSpare.pop_back();
        }
    }
    FChunks.back().Add(Line);
    FChunkBytes += Line.size();
    NoteBytesHeld();
}

void LineQueue::NoteBytesHeld() {
    const std::size_t held = FChunkBytes + FSpillTail.Bytes().size();
    if (held <= FMostBytesHeld)
        return;
    FMostBytesHeld = held;
    if (held > TrimAfterBytes)
        FTrimDue.store(true);
}

bool LineQueue::Spilling() const {
    return !FSpill.Empty() || FSpillTail.Count() > 0;
}

bool LineQueue::SpillTailFull() const {
    return FSpillTail.Count() >= LinesPerChunk || FSpillTail.Bytes().size() >= SpillChunkBytes;
}

void LineQueue::WriteSpillTail(std::unique_lock<std::mutex>& Lock) {
    // Another writer may write the tail out, or the taker take it, while this one waits.
    while (SpillTailFull() && !FClosed) {
        const int error = FSpill.Append(FSpillTail);
        if (error == 0) {
            FSpilledLines += FSpillTail.Count();
            FSpillTail.Clear();
            return;
        }
        if (!FSpillFailing)
            FSpillFault.store(error);
        FSpillFailing = true;
        FSpillRoom.wait(Lock);
    }
}

bool LineQueue::TakeSpilled(LineChunk& Out) {
    if (!FSpill.Empty()) {
        if (!FSpill.Take(Out)) {
            // FIXME: the lines of a spill file that cannot be read back, which only a failing
            // disk does to a file of our own, are dropped without a report.
            FSpilledLines = 0;
            FSpill.Discard();
            return TakeSpilled(Out);
        }
        FSpilledLines -= Out.Count();
    } else if (FSpillTail.Count() > 0) {
        std::swap(Out, FSpillTail);
        FSpillTail.Clear();
    } else {
        return false;
    }
    FSpillRoom.notify_all();
    return true;
}

std::size_t LineQueue::LinesInChunks() const {
    return FChunks.empty() ? 0 : (FChunks.size() - 1) * LinesPerChunk + FChunks.back().Count();
}

std::size_t LineQueue::LinesHeld() const {
    return FRing.Count() + LinesInChunks() + FSpilledLines + FSpillTail.Count();
}

bool LineQueue::Full() const {
    return LinesHeld() >= FMaxChunks * LinesPerChunk || 4 * FChunkBytes >= FMemoryBound;
}

void LineQueue::OpenRingIfFree() {
    if (!FPaused && !FClosed && FChunks.empty() && !Spilling() && FRing.Blocked())
        FRing.SetBlocked(false);
}

bool LineQueue::TakeWakeDue() {
    if (!FWakeDue.load() || !FWakeDue.exchange(false))
        return false;
    ++FInside;
    return true;
}

void LineQueue::WakeTaker(const std::function<void()>& Wake) {
    // Posting the wake-up takes locks of its own and a system call: other writers go on
    // meanwhile. Once closed, the taker takes every line anyway.
    if (!FClosed.load())
        Wake();
    --FInside;
}

bool LineQueue::Take(LineChunk& Out) {
    Out.Clear();
    // The ring's lines are older than any kept under the lock.
    if (FRing.TakeInto(Out, LinesPerChunk) == 0 && !TakeAfterFilling(Out)) {
        HandMemoryBack();
        return false;
    }
    NoteTaken();
    return true;
}

bool LineQueue::TakeAfterFilling(LineChunk& Out) {
    std::lock_guard lock(FMutex);
    // Writers that took their slots before now may still be filling them, and their lines
    // come before those kept here (the ring is blocked while there are any).
    FRing.AwaitFilling();
    if (FRing.TakeInto(Out, LinesPerChunk) > 0)
        return true;
    if (!FChunks.empty()) {
        TakeChunk(Out);
        return true;
    }
    if (TakeSpilled(Out)) {
        OpenRingIfFree();
        return true;
    }
    // The backlog is gone: a later failure of the spill file is news again.
    FSpillFailing = false;
    FWakeDue.store(true);
    // A writer that took its slot before the wake was due does not wake the taker.
    FRing.AwaitFilling();
    if (FRing.TakeInto(Out, LinesPerChunk) == 0)
        return false;
    FWakeDue.store(false);
    return true;
}

void LineQueue::TakeChunk(LineChunk& Out) {
    if (FChunks.size() + FSpare.size() <= FMaxChunks && Out.Capacity() <= MaxSpareCapacity)
        FSpare.push_back(std::move(Out));
    Out = std::move(FChunks.front());
    FChunks.pop_front();
    FChunkBytes -= Out.Bytes().size();
    OpenRingIfFree();
}

void LineQueue::NoteTaken() {
    FWaitingSince.store(NotWaiting);
    // Writers waiting for room are let go once half the bound is free rather than at every
    // chunk: each wake-up takes them through the kernel, and half a queue keeps the taker busy
    // until they are back.
    if (FWaiting.load() > 0) {
        std::lock_guard lock(FMutex);
        NoteTakerAlive(2 * LinesHeld() <= FMaxChunks * LinesPerChunk &&
                               2 * 4 * FChunkBytes <= FMemoryBound
                           ? Waiters::Wake
                           : Waiters::Sleep);
    }
}

void LineQueue::HandMemoryBack() {
    // Chunks freed on any thread go back to the arena of the thread that made them, which the
    // allocator keeps unless told.
    if (FTrimDue.load() && Count() == 0 && FTrimDue.exchange(false))
        ::malloc_trim(0);
}

void LineQueue::SetPaused(bool Value) {
    std::lock_guard lock(FMutex);
    FPaused = Value;
    if (Value)
        FRing.SetBlocked(true);
    else
        OpenRingIfFree();
    NoteTakerAlive(Waiters::Wake);
}

void LineQueue::KeepWaiting() {
    std::lock_guard lock(FMutex);
    NoteTakerAlive(Waiters::Wake);
}

void LineQueue::NoteTakerAlive(Waiters Waiting) {
    FWaitingSince.store(NotWaiting);
    if (FWaiting.load() > 0 && Waiting == Waiters::Wake)
        FRoom.notify_all();
}

void LineQueue::Close() {
    {
        std::lock_guard lock(FMutex);
        FClosed = true;
        FRing.SetBlocked(true);
        FRoom.notify_all();
        FSpillRoom.notify_all();
    }
    // Writers that took their slots before the ring was blocked fill them; the writers let go,
    // and those about to take the lock, find the queue closed; some may be waking the taker.
    FRing.AwaitFilling();
    while (FInside.load() > 0)
        std::this_thread::yield();
}

std::size_t LineQueue::Count() const {
    std::lock_guard lock(FMutex);
    return LinesHeld();
}

std::size_t LineQueue::BytesInMemory() const {
    std::lock_guard lock(FMutex);
    return FChunkBytes + FSpillTail.Bytes().size();
}

std::size_t LineQueue::MostBytesInMemory() const {
    std::lock_guard lock(FMutex);
    return FMostBytesHeld;
}

std::size_t LineQueue::LinesSpilled() const {
    std::lock_guard lock(FMutex);
    return FSpilledLines;
}

int LineQueue::TakeSpillFault() {
    return FSpillFault.exchange(0);
}

std::size_t LineQueue::ChunksHeld() const {
    std::lock_guard lock(FMutex);
    return FChunks.size() + FSpare.size();
}

} // namespace console
