#include "LineQueue.h"

#include <numeric>
#include <utility>

namespace console {

LineQueue::LineQueue(std::size_t MaxChunks, Clock::duration StallLimit)
    : FMaxChunks(MaxChunks)
    , FStallLimit(StallLimit) {}

bool LineQueue::Push(std::string_view Line, const std::function<void()>& Wake) {
    std::unique_lock lock(FMutex);
    if (FClosed)
        return false;
    ++FInside;
    while (!FClosed && (FPaused || Full())) {
        const Clock::time_point now = Clock::now();
        if (!FWaitingSince)
            FWaitingSince = now;
        const Clock::time_point giveUp = *FWaitingSince + FStallLimit;
        if (now >= giveUp)
            break;
        ++FWaiting;
        FRoom.wait_until(lock, giveUp);
        --FWaiting;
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
    if (std::exchange(FWakeDue, false)) {
        // Posting the wake-up takes locks of its own and a system call: other writers go on
        // meanwhile.
        lock.unlock();
        Wake();
        lock.lock();
    }
    if (--FInside == 0 && FClosed)
        FLeft.notify_all();
    return true;
}

bool LineQueue::Take(LineChunk& Out) {
    std::lock_guard lock(FMutex);
    if (FChunks.empty()) {
        FWakeDue = true;
        return false;
    }
    Out.Clear();
    if (FChunks.size() + FSpare.size() <= FMaxChunks)
        FSpare.push_back(std::move(Out));
    Out = std::move(FChunks.front());
    FChunks.pop_front();
    // Writers waiting for room are let go once half the bound is free rather than at every
    // chunk: each wake-up takes them through the kernel, and half a queue keeps the taker busy
    // until they are back.
    NoteTakerAlive(FChunks.size() <= FMaxChunks / 2 ? Waiters::Wake : Waiters::Sleep);
    return true;
}

void LineQueue::SetPaused(bool Value) {
    std::lock_guard lock(FMutex);
    FPaused = Value;
    NoteTakerAlive(Waiters::Wake);
}

void LineQueue::KeepWaiting() {
    std::lock_guard lock(FMutex);
    NoteTakerAlive(Waiters::Wake);
}

void LineQueue::NoteTakerAlive(Waiters Waiting) {
    FWaitingSince.reset();
    if (FWaiting > 0 && Waiting == Waiters::Wake)
        FRoom.notify_all();
}

void LineQueue::Close() {
    std::unique_lock lock(FMutex);
    FClosed = true;
    FRoom.notify_all();
    FLeft.wait(lock, [this] { return FInside == 0; });
}

std::size_t LineQueue::Count() const {
    std::lock_guard lock(FMutex);
    return std::accumulate(FChunks.begin(), FChunks.end(), std::size_t{0},
                           [](std::size_t Sum, const LineChunk& C) { return Sum + C.Count(); });
}

std::size_t LineQueue::ChunksHeld() const {
    std::lock_guard lock(FMutex);
    return FChunks.size() + FSpare.size();
}

} // namespace console
