#pragma once

#include <vcl/Export.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace vcl {

// Puts bytes into Out, at most Capacity of them, and returns their count; 0 when there are no
// more.
using TFill = std::function<std::size_t(char* Out, std::size_t Capacity)>;

// Calls a filler on a thread of its own into two chunks in turn, so that it fills one while
// the caller uses the other. The filler is called one call at a time and must not touch what
// the calling thread uses meanwhile. Destroying a FillAhead waits for the call in progress and
// calls no more.
class TEXTCONSOLEKIT_EXPORT FillAhead {
public:
    FillAhead(const TFill& Fill, std::size_t ChunkSize);
    ~FillAhead();
    FillAhead(const FillAhead&) = delete;
    FillAhead& operator=(const FillAhead&) = delete;

    // Gives back the chunk that Next returned before and waits for the following one; empty
    // once the filler gave 0, and from then on. What the filler raised is raised here, in its
    // place, and then nothing more comes.
    std::string_view Next();

private:
    void Run();

    const TFill FFill;
    const std::size_t FChunkSize;
    std::array<std::unique_ptr<char[]>, 2> FChunks;
    std::array<std::size_t, 2> FCounts{};
    std::mutex FMutex;
    std::condition_variable FChanged;
    // Chunks filled and not given back, the one the caller holds included: 0, 1 or 2.
    int FFilled = 0;
    bool FHolding = false;
    bool FEnded = false;
    std::size_t FTaken = 0; // chunks returned by Next so far
    bool FStopping = false;
    std::exception_ptr FFailure;
    // Started last, once everything it uses is in place.
    std::jthread FThread;
};

} // namespace vcl
