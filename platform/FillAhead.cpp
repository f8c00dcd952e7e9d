/*
 * Reads ahead on a second thread that fills two buffers in turn while the caller works on the
 * other one. FFilled counts the filled chunks not yet given back, and FMutex guards it. The view
 * from Next stays valid until the following Next call, which gives its buffer back.
 */
#include <vcl/FillAhead.h>

namespace vcl {

FillAhead::FillAhead(const TFill& Fill, std::size_t ChunkSize)
    : FFill(Fill)
    , FChunkSize(ChunkSize)
    , FChunks{std::make_unique_for_overwrite<char[]>(ChunkSize),
              std::make_unique_for_overwrite<char[]>(ChunkSize)}
    , FThread([this] { Run(); }) {}

FillAhead::~FillAhead() {
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FChanged.notify_all();
}

void FillAhead::Run() {
    for (std::size_t chunk = 0;; chunk ^= 1) {
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [this] { return FStopping || FFilled < 2; });
            if (FStopping)
                return;
        }
        std::size_t count = 0;
        std::exception_ptr failure;
        try {
            // Filled outside the lock, so Next can hand over the other chunk meanwhile.
            count = FFill(FChunks[chunk].get(), FChunkSize);
        } catch (...) {
            // The count stays 0, so a failure ends the thread as the end of data does.
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(FMutex);
            FCounts[chunk] = count;
            FFailure = failure;
            ++FFilled;
        }
        FChanged.notify_all();
        if (count == 0)
            return;
    }
}

std::string_view FillAhead::Next() {
    if (FEnded)
        return {};
    std::unique_lock lock(FMutex);
    if (FHolding) {
        --FFilled;
        FHolding = false;
        FChanged.notify_all();
    }
    FChanged.wait(lock, [this] { return FFilled > 0; });
    const std::size_t chunk = FTaken++ % 2;
    FHolding = true;
    FEnded = FCounts[chunk] == 0;
    // FEnded is already set, so the failure is raised once and later calls return an empty view.
    if (FFailure && FEnded)
        std::rethrow_exception(FFailure);
    return {FChunks[chunk].get(), FCounts[chunk]};
}

} // namespace vcl
