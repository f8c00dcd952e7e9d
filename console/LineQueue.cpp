#include "LineQueue.h"

LineQueue::LineQueue(std::size_t MaxChunks)
    : FMaxChunks(MaxChunks) {}

bool LineQueue::Push(std::string_view Line, const std::function<void()>& Wake) {
    std::unique_lock lock(FMutex);
    ++FInside;
    while (!FClosed && (FPaused || Full())) {
        ++FWaiting;
        FRoom.wait(lock);
        --FWaiting;
    }
    const bool open = !FClosed;
    if (open) {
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
    }
    if (--FInside == 0 && FClosed)
        FLeft.notify_all();
    return open;
}

bool LineQueue::Take(LineChunk& Out) {
    std::lock_guard lock(FMutex);
    if (FChunks.empty()) {
        FWakeDue = true;
        return false;
    }
    Out.Clear();
    FSpare.push_back(std::move(Out));
    Out = std::move(FChunks.front());
    FChunks.pop_front();
    if (FWaiting > 0)
        FRoom.notify_all();
    return true;
}

void LineQueue::SetPaused(bool Value) {
    std::lock_guard lock(FMutex);
    FPaused = Value;
    if (!FPaused && FWaiting > 0)
        FRoom.notify_all();
}

void LineQueue::Close() {
    std::unique_lock lock(FMutex);
    FClosed = true;
    FRoom.notify_all();
    FLeft.wait(lock, [this] { return FInside == 0; });
}
