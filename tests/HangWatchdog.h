#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the program with status 1, saying What, unless it is destroyed within Limit: for a wait
// on the GUI thread (a join) that, when it hangs, leaves no event loop to end it.
class HangWatchdog {
public:
    HangWatchdog(std::chrono::seconds Limit, std::string What);
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

private:
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FFinished = false;
    std::thread FWatcher;
};
