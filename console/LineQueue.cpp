#include "LineQueue.h"

#include <thread>
#include <utility>

namespace console {

LineQueue::LineQueue(std::size_t MaxChunks, Clock::duration StallLimit)
    : FRing(MaxChunks * LinesPerChunk)
    , FMaxChunks(MaxChunks)
    , FStallLimit(StallLimit) {}

namespace {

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
        KeepInChunks(Line);
    return true;
}

void LineQueue::KeepInChunks(std::string_view Line) {
    if (FChunks.empty())
        FRing.SetBlocked(true);
    if (FChunks.empty() || FChunks.back().Count() == LinesPerChunk) {
        if (FSpare.empty()) {
            FChunks.emplace_back();
        } else {
            FChunks.push_back(std::move(FSpare.back()));
            FSpare.pop_back();
        }
    }
    FChunks.back().Add(Line);
}

std::size_t LineQueue::LinesInChunks() const {
    return FChunks.empty() ? 0 : (FChunks.size() - 1) * LinesPerChunk + FChunks.back().Count();
}

bool LineQueue::Full() const {
    return FRing.Count() + LinesInChunks() >= FMaxChunks * LinesPerChunk;
}

void LineQueue::OpenRingIfFree() {
    if (!FPaused && !FClosed && FChunks.empty() && FRing.Blocked())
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
    if (FRing.TakeInto(Out, LinesPerChunk) == 0 && !TakeAfterFilling(Out))
        return false;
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
    FWakeDue.store(true);
    // A writer that took its slot before the wake was due does not wake the taker.
    FRing.AwaitFilling();
    if (FRing.TakeInto(Out, LinesPerChunk) == 0)
        return false;
    FWakeDue.store(false);
    return true;
}

void LineQueue::TakeChunk(LineChunk& Out) {
    if (FChunks.size() + FSpare.size() <= FMaxChunks)
        FSpare.push_back(std::move(Out));
    Out = std::move(FChunks.front());
    FChunks.pop_front();
    OpenRingIfFree();
}

void LineQueue::NoteTaken() {
    FWaitingSince.store(NotWaiting);
    // Writers waiting for room are let go once half the bound is free rather than at every
    // chunk: each wake-up takes them through the kernel, and half a queue keeps the taker busy
    // until they are back.
    if (FWaiting.load() > 0) {
        std::lock_guard lock(FMutex);
        NoteTakerAlive(2 * (FRing.Count() + LinesInChunks()) <= FMaxChunks * LinesPerChunk
                           ? Waiters::Wake
                           : Waiters::Sleep);
    }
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
    }
    // Writers that took their slots before the ring was blocked fill them; the writers let go,
    // and those about to take the lock, find the queue closed; some may be waking the taker.
    FRing.AwaitFilling();
    while (FInside.load() > 0)
        std::this_thread::yield();
}

std::size_t LineQueue::Count() const {
    std::lock_guard lock(FMutex);
    return FRing.Count() + LinesInChunks();
}

std::size_t LineQueue::ChunksHeld() const {
    std::lock_guard lock(FMutex);
    return FChunks.size() + FSpare.size();
}

} // namespace console
