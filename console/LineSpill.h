#pragma once

#include "LineChunk.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace console {

// Chunks of lines kept in a file, oldest read back first: where a queue puts the lines past its
// memory bound. The file is made when the first chunk comes, unnamed (O_TMPFILE) in $TMPDIR or
// else /tmp, so that no other process can reach it and nothing is left of it when the process
// ends; where the file system makes no unnamed files, it is named for the moment of its making
// only, mode 0600. It is cut back to nothing whenever all of it has been read. From one thread
// at a time.
class LineSpill {
public:
    LineSpill() = default;
    ~LineSpill();
    LineSpill(const LineSpill&) = delete;
    LineSpill& operator=(const LineSpill&) = delete;

    // Appends Chunk's lines; 0, or the errno value of the failure, after which the file is as
    // before.
    int Append(const LineChunk& Chunk);
    // Puts the oldest chunk's lines into Out, which is cleared first; false when none is left
    // or it cannot be read, with errno set in the latter case.
    bool Take(LineChunk& Out);
    // Drops every line in the file.
    void Discard();
    bool Empty() const { return FReadAt == FWriteAt; }
    // Bytes written and not read yet.
    std::uint64_t Bytes() const { return FWriteAt - FReadAt; }

private:
    int MakeFile();

    int FFile = -1;
    std::uint64_t FWriteAt = 0;
    std::uint64_t FReadAt = 0;
    // Reused for each chunk written or read.
    std::string FBuffer;
};

} // namespace console
