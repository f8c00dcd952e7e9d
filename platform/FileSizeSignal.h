#pragma once

#include <vcl/Export.h>

#include <signal.h>

namespace vcl {

// Holds SIGXFSZ back from this thread while it lives. The kernel sends it to a thread that
// writes past its file-size limit, and its default action ends the process; held back, the
// write fails with EFBIG like any other. How the process handles the signal is not touched.
class TEXTCONSOLEKIT_EXPORT FileSizeSignalHeld {
public:
    FileSizeSignalHeld();
    ~FileSizeSignalHeld();
    // Takes off the signal that a write which failed with EFBIG left pending, unless the thread
    // held the signal back already before: then it is left as it was.
    void TakeRaised();
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t FSaved;
};

} // namespace vcl
