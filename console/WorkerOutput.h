#pragma once

#include "LineQueue.h"

#include <console/ConsoleString.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Carries lines that threads other than the GUI thread write to a console over to the GUI
// thread. Each thread's Write text is kept for that thread until its WriteLn joins it into a
// line; lines are queued in the order of their WriteLn calls and carried out on the GUI thread
// in slices of a few milliseconds, so that input and painting go on between them. A line that
// fails is reported to the application's error handler once per run of lines that fail alike,
// when the run ends or the lines stop coming (a lasting fault under a flood at most once a
// second), with the queue paused while the report is shown.
class WorkerOutput {
public:
    using TCarryOut = std::function<void(const ConsoleString& Line)>;

    // Made on the GUI thread; CarryOut shows one line there.
    explicit WorkerOutput(TCarryOut CarryOut);
    // Lines still queued are dropped; returns once no writer is inside WriteLn.
    ~WorkerOutput();

    // From any thread but the GUI thread.
    void Write(const ConsoleString& S);
    // From any thread but the GUI thread. Waits while the queue is full or a report is shown.
    void WriteLn(const ConsoleString& S);

private:
    class Pump;
    struct FailureRun {
        std::string Message;
        bool JournalOnly = false; // the lines are in the pane, missing only from the journal
        std::size_t Lines = 0;
        std::chrono::steady_clock::time_point Since; // when its first line failed
    };

    ConsoleString& PendingOfThisThread();
    void DropPendingOfThisThread();
    // Carries out lines until the queue is empty or the slice's time is up.
    void Slice();
    // Line is the outcome of one line: no lines for a success.
    void NoteOutcome(const FailureRun& Line);
    void ReportFailures();
    // Reports the run of failures not reported yet, unless a report is being shown.
    void ReportPendingRun();

    const std::uint64_t FSerial; // tells this console's pending text apart on each thread
    TCarryOut FCarryOut;
    LineQueue FQueue;
    std::unique_ptr<Pump> FPump;
    std::function<void()> FWake;
    // The chunk being carried out, and the next of its lines.
    LineChunk FChunk;
    std::size_t FNext = 0;
    FailureRun FRun;
    bool FReporting = false; // an error box is open: slices wait for it
};
