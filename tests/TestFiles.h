#pragma once

#include <sys/resource.h>

#include <csignal>
#include <string>

// The whole content of a file, as bytes; empty when it cannot be read.
std::string FileBytes(const std::string& Name);
// Makes Name hold exactly Bytes.
void WriteBytes(const std::string& Name, const std::string& Bytes);

// Limits the size of files this process writes, with the signal for passing it ignored, so
// that a write past the limit is cut short and the next one fails with EFBIG. The limit and
// the signal's handling are restored when it goes.
class FileSizeLimited {
public:
    explicit FileSizeLimited(rlim_t Bytes);
    ~FileSizeLimited();
    FileSizeLimited(const FileSizeLimited&) = delete;
    FileSizeLimited& operator=(const FileSizeLimited&) = delete;

private:
    rlimit FSaved{};
    sighandler_t FSavedHandler;
};
