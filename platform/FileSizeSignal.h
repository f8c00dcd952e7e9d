#pragma once

#include <signal.h>

namespace vcl {

// Holds SIGXFSZ back from this thread while it lives. The kernel sends it to a thread that
// writes past its file-size limit, and its default action ends the process; held back, the
// write fails with EFBIG like any other, and the signal it left pending is taken off before it
// is let through again. How the process handles the signal is not touched; when the thread
// held it back already, it is left as it was.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld();
    ~FileSizeSignalHeld();
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t FSaved;
};

} // namespace vcl
