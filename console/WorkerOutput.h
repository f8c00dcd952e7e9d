#pragma once

#include "LineQueue.h"

#include <console/LineKind.h>

#include <vcl/TextEncoding.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace console {

class TConsoleForm;

// Carries lines that threads other than the GUI thread write to a console over to the GUI
// thread. Each thread's Write text is kept for that thread until its WriteLn joins it into a
// line; lines are queued in the order of their WriteLn calls and carried out on the GUI thread
// in slices of a few milliseconds, so that input and painting go on between them, the journal
// lines of a slice appended at once. A line that fails is reported to the application's error
// handler once per run of lines that fail alike, when the run ends or the lines stop coming (a
// lasting fault under a flood at most once a second), with writers held while the report is
// shown. A spill file that cannot grow, which makes writers wait, is reported once until the
// backlog is gone.
class WorkerOutput {
public:
    // Made on the GUI thread; the lines go to Window, which outlives this.
    explicit WorkerOutput(TConsoleForm& Window);
    // On the GUI thread: releases the writers that wait, refuses later lines, and carries out
    // every line queued. Their failures, and those not reported yet, are reported once this is
    // gone: queued to the event loop when one runs, else on standard error. Opens no box.
    ~WorkerOutput();

    // From any thread but the GUI thread.
    // Each line is cut at MaxLength bytes (0: kept whole), whole characters under Encoding.
    void Write(std::string_view S, std::size_t MaxLength, vcl::TTextEncoding Encoding);
    // From any thread but the GUI thread. Waits while the queue is full or a report is shown,
    // as LineQueue::Push does.
    void WriteLn(std::string_view S, TLineKind Kind, std::size_t MaxLength,
                 vcl::TTextEncoding Encoding);
    // On the GUI thread: carries out every line queued so far, now.
    void Flush();
    // On the GUI thread, when the window goes before its console: the lines queued, and any
    // still to come, go nowhere.
    void WindowDestroyed();

private:
    class Pump;
    // Consecutive lines that failed alike.
    struct FailureRun {
        std::string Message;
        bool JournalOnly = false; // the lines are in the pane, missing only from the journal
        std::size_t Lines = 0;
        std::chrono::steady_clock::time_point Since; // when its first line failed
    };
    // What became of a run of consecutive lines carried out: shown, shown and held for the
    // journal, or failed.
    struct Outcome {
        enum { Shown, Held, Failed } Kind;
        std::string Message = {};
        bool JournalOnly = false;
        std::size_t Lines = 1;
    };

    // Queues Line of Kind.
    void Push(std::string_view Line, TLineKind Kind);
    std::string& PendingOfThisThread();
    void DropPendingOfThisThread();
    struct Carried {
        std::size_t Lines = 0;
        bool Emptied = false; // the queue was found empty
    };
    // Carries out at most Lines lines, until the queue is empty or Deadline has passed.
    Carried CarryOut(std::size_t Lines, std::chrono::steady_clock::time_point Deadline);
    // Carries out lines until the queue is empty or the slice's time is up.
    void Slice();
    // Notes what became of the next line carried out.
    void RecordOutcome(Outcome Line);
    // Appends the held journal lines at once and counts what became of the lines carried out
    // into the runs of failures.
    void WriteHeldJournalLines();
    void CountOutcome(const Outcome& Lines);
    void EndRun();
    // Keeps the spill file's failure, when the queue has one, for the next report.
    void NoteSpillFault();
    // Starts the report that is due, if any.
    void ScheduleReport();
    // Shows the runs that ended and, when Quiet or when it is old, the run going on.
    void ReportFailures(bool Quiet);
    // The report's text, such as "Disk full: 3 lines written by other threads are missing from
    // the journal".
    static std::string Describe(const FailureRun& Run);

    const std::uint64_t FSerial; // tells this console's pending text apart on each thread
    TConsoleForm* FWindow;       // nullptr once the window has gone
    LineQueue FQueue;
    std::unique_ptr<Pump> FPump;
    std::function<void()> FWake;
    // The chunk being carried out, and the next of its lines.
    LineChunk FChunk;
    std::size_t FNext = 0;
    // The journal lines held while lines are carried out, and what became of those lines.
    LineChunk FHeld;
    std::vector<Outcome> FOutcomes;
    std::optional<FailureRun> FRun; // the run going on, while lines keep failing alike
    std::deque<FailureRun> FEnded;  // runs that ended, not reported yet
    // Why writers wait for room in the queue, not reported yet.
    std::optional<std::string> FSpillFault;
    bool FReporting = false; // an error box is open: slices wait for it
    // Expires with this: a report finds out whether the host destroyed the console meanwhile.
    const std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

} // namespace console
