/*
 * Blocks SIGXFSZ for the calling thread and restores the saved mask at the end. TakeRaised must
 * run before that, or the pending signal would be delivered on unblocking.
 */
#include "FileSizeSignal.h"

#include <pthread.h>

#include <ctime>

namespace vcl {

namespace {
sigset_t FileSizeSignalOnly() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    return set;
}
} // namespace

FileSizeSignalHeld::FileSizeSignalHeld() {
    const sigset_t held = FileSizeSignalOnly();
    pthread_sigmask(SIG_BLOCK, &held, &FSaved);
}

FileSizeSignalHeld::~FileSizeSignalHeld() {
    pthread_sigmask(SIG_SETMASK, &FSaved, nullptr);
}

void FileSizeSignalHeld::TakeRaised() {
    if (sigismember(&FSaved, SIGXFSZ))
        return;
    const sigset_t held = FileSizeSignalOnly();
    // A zero timeout only polls, so nothing blocks when no signal is pending.
    const timespec now{};
    sigtimedwait(&held, nullptr, &now);
}

} // namespace vcl
