/*
 * A second thread waits on a condition variable until the destructor sets the flag under the
 * mutex, or until the limit passes and it ends the process.
 */
#include "HangWatchdog.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

HangWatchdog::HangWatchdog(std::chrono::seconds Limit, std::string What)
    : FWatcher([this, Limit, What = std::move(What)] {
        std::unique_lock lock(FMutex);
        if (FDone.wait_for(lock, Limit, [this] { return FFinished; }))
            return;
        std::fprintf(stderr, "%s did not finish within %lld s\n", What.c_str(),
                     static_cast<long long>(Limit.count()));
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers, which could block on the hung thread.
        std::_Exit(1);
    }) {}

HangWatchdog::~HangWatchdog() {
    {
        std::lock_guard lock(FMutex);
        FFinished = true;
    }
    FDone.notify_one();
    FWatcher.join();
}
