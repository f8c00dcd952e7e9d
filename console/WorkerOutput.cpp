#include "WorkerOutput.h"

#include <vcl/Guard.h>
#include <vcl/SysUtils.h>

#include <QBasicTimer>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Time the GUI thread gives to one slice of lines before it turns to input and painting.
constexpr auto SliceBudget = std::chrono::milliseconds(4);
// Lines between two looks at the clock.
constexpr std::size_t LinesPerClockCheck = 64;
// A run of lines that keep failing alike is reported when it ends, when no line has come for
// QuietBeforeReport, and at the latest LongestUnreportedRun after its first line failed: a
// flood against a lasting fault gives at most one box in that time.
constexpr auto QuietBeforeReport = std::chrono::milliseconds(200);
constexpr auto LongestUnreportedRun = std::chrono::seconds(1);
// The queue's bound: 64 chunks, 65,536 lines, at most 17 MB of text.
constexpr std::size_t MaxQueuedChunks = 64;

std::atomic<std::uint64_t> NextSerial{1};

struct ThreadPending {
    std::uint64_t Console;
    ConsoleString Text;
};
// The Write text of each console on this thread, until the thread's WriteLn takes it.
thread_local std::vector<ThreadPending> PendingTexts;

const QEvent::Type WakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

// The GUI thread's side: a wake-up event from a writer starts a zero-interval timer that runs
// one slice per tick until the queue is empty.
class WorkerOutput::Pump : public QObject {
public:
    explicit Pump(WorkerOutput& Owner)
        : FOwner(Owner) {}

    void Stop() { FSlices.stop(); }
    // Reports the pending run of failures once no slice has run for a while.
    void ReportWhenQuiet() { FQuiet.start(static_cast<int>(QuietBeforeReport.count()), this); }
    void CancelQuietReport() { FQuiet.stop(); }

protected:
    // Only wake-up events come here. The event is not read: it was made on a writer's thread
    // and handed over by Qt, and what it stands for is in the queue, behind its own lock.
    void customEvent(QEvent*) override {
        if (!FSlices.isActive())
            FSlices.start(0, this);
    }

    void timerEvent(QTimerEvent* Event) override {
        if (Event->timerId() == FSlices.timerId()) {
            vcl::Guarded([this] { FOwner.Slice(); });
        } else if (Event->timerId() == FQuiet.timerId()) {
            FQuiet.stop();
            vcl::Guarded([this] { FOwner.ReportPendingRun(); });
        }
    }

private:
    WorkerOutput& FOwner;
    QBasicTimer FSlices;
    QBasicTimer FQuiet;
};

WorkerOutput::WorkerOutput(TCarryOut CarryOut)
    : FSerial(NextSerial++)
    , FCarryOut(std::move(CarryOut))
    , FQueue(MaxQueuedChunks)
    , FPump(std::make_unique<Pump>(*this))
    , FWake([pump = FPump.get()] { QCoreApplication::postEvent(pump, new QEvent(WakeEvent)); }) {}

WorkerOutput::~WorkerOutput() {
    FQueue.Close();
}

ConsoleString& WorkerOutput::PendingOfThisThread() {
    auto found = std::find_if(PendingTexts.begin(), PendingTexts.end(),
                              [this](const ThreadPending& P) { return P.Console == FSerial; });
    if (found == PendingTexts.end())
        return PendingTexts.emplace_back(ThreadPending{FSerial, {}}).Text;
    return found->Text;
}

void WorkerOutput::DropPendingOfThisThread() {
    std::erase_if(PendingTexts, [this](const ThreadPending& P) { return P.Console == FSerial; });
}

void WorkerOutput::Write(const ConsoleString& S) {
    PendingOfThisThread() += S;
}

void WorkerOutput::WriteLn(const ConsoleString& S) {
    auto found = std::find_if(PendingTexts.begin(), PendingTexts.end(),
                              [this](const ThreadPending& P) { return P.Console == FSerial; });
    if (found == PendingTexts.end()) {
        FQueue.Push(S.str(), FWake);
        return;
    }
    const ConsoleString line = found->Text + S;
    DropPendingOfThisThread();
    FQueue.Push(line.str(), FWake);
}

void WorkerOutput::Slice() {
    if (FReporting)
        return;
    const Clock::time_point deadline = Clock::now() + SliceBudget;
    for (std::size_t done = 1;; ++done) {
        if (FNext == FChunk.Count()) {
            FNext = 0;
            if (!FQueue.Take(FChunk)) {
                FChunk.Clear();
                FPump->Stop();
                break;
            }
        }
        const ConsoleString line(FChunk.Line(FNext++));
        FailureRun failure;
        try {
            FCarryOut(line);
        } catch (const vcl::EInOutError& e) {
            // Only the journal raises input/output errors, and it writes a line already shown.
            failure = {e.what(), true, 1, {}};
        } catch (const std::exception& e) {
            failure = {e.what(), false, 1, {}};
        }
        NoteOutcome(failure);
        if (done % LinesPerClockCheck == 0 && Clock::now() >= deadline)
            break;
    }
    if (FRun.Lines == 0)
        return;
    if (Clock::now() - FRun.Since >= LongestUnreportedRun)
        ReportFailures();
    else
        FPump->ReportWhenQuiet();
}

void WorkerOutput::ReportPendingRun() {
    if (FRun.Lines > 0 && !FReporting)
        ReportFailures();
}

void WorkerOutput::NoteOutcome(const FailureRun& Line) {
    const bool sameRun = Line.Message == FRun.Message && Line.JournalOnly == FRun.JournalOnly;
    if (FRun.Lines > 0 && !sameRun)
        ReportFailures();
    if (Line.Lines == 0)
        return;
    if (FRun.Lines == 0) {
        FRun = Line;
        FRun.Since = Clock::now();
    } else
        ++FRun.Lines;
}

void WorkerOutput::ReportFailures() {
    FPump->CancelQuietReport();
    const FailureRun run = std::exchange(FRun, FailureRun());
    const bool one = run.Lines == 1;
    const std::string lines = one ? "1 line written by another thread"
                                  : std::to_string(run.Lines) + " lines written by other threads";
    const std::string what =
        run.JournalOnly ? (one ? " is missing from the journal" : " are missing from the journal")
                        : (one ? " was not shown" : " were not shown");
    FReporting = true;
    FQueue.SetPaused(true);
    vcl::ReportException(vcl::Exception(run.Message + ": " + lines + what));
    FQueue.SetPaused(false);
    FReporting = false;
}
