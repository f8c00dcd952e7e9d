#pragma once

#include <sys/resource.h>

#include <string>

// The whole content of a file, as bytes; empty when it cannot be read.
std::string FileBytes(const std::string& Name);
// Makes Name hold exactly Bytes.
void WriteBytes(const std::string& Name, const std::string& Bytes);

// Makes a device node Name in a folder of the test's own that acts as a full disk: writes to it
// fail with ENOSPC. The machine's own device files stay out of reach of a faulty write. False
// when this process may not make device nodes.
bool MakeFullDevice(const std::string& Name);

// Limits the size of files this process writes, so that a write past the limit is cut short
// and the next one fails with EFBIG. The signal for passing the limit keeps its default
// handling, which ends the process: the files must hold it off themselves. The limit is
// restored when it goes.
class FileSizeLimited {
public:
    explicit FileSizeLimited(rlim_t Bytes);
    ~FileSizeLimited();
    FileSizeLimited(const FileSizeLimited&) = delete;
    FileSizeLimited& operator=(const FileSizeLimited&) = delete;

private:
    rlimit FSaved{};
};
