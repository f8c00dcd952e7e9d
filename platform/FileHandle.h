#pragma once

#include <unistd.h>

#include <utility>

namespace vcl {

// An open file descriptor, closed when the handle goes; -1 when it holds none.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int Handle)
        : FHandle(Handle) {}
    FileHandle(FileHandle&& Other) noexcept
        : FHandle(std::exchange(Other.FHandle, -1)) {}
    FileHandle& operator=(FileHandle&& Other) noexcept {
        if (this != &Other) {
            Close();
            FHandle = std::exchange(Other.FHandle, -1);
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }

    int Get() const { return FHandle; }
    bool Valid() const { return FHandle >= 0; }
    // Gives the descriptor up to the caller, who closes it.
    int Release() { return std::exchange(FHandle, -1); }

private:
    void Close() {
        if (FHandle >= 0)
            ::close(FHandle);
    }

    int FHandle = -1;
};

} // namespace vcl
