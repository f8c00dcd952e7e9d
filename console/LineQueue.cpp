#include "LineQueue.h"

#include <numeric>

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
    if (FWakeDue) {
        FWakeDue = false;
        Wake();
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
    NoteTakerAlive();
    return true;
}

void LineQueue::SetPaused(bool Value) {
    std::lock_guard lock(FMutex);
    FPaused = Value;
    NoteTakerAlive();
}

void LineQueue::KeepWaiting() {
    std::lock_guard lock(FMutex);
    NoteTakerAlive();
}

void LineQueue::NoteTakerAlive() {
    FWaitingSince.reset();
    if (FWaiting > 0)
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
