#include "WorkerOutput.h"

#include <console/Console.h>

#include <vcl/Guard.h>
#include <vcl/SysUtils.h>

#include "FileErrors.h"
#include "LineCut.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

namespace console {

namespace {

using Clock = std::chrono::steady_clock;

// Time the GUI thread gives to one slice of lines before it turns to input and painting.
constexpr auto SliceBudget = std::chrono::milliseconds(4);
// After a slice that emptied the queue, the next one comes this much later, so that lines that
// keep coming are taken many at once rather than a few per turn of the event loop; the pane
// paints once a frame, which is longer.
constexpr auto GatherTime = std::chrono::milliseconds(1);
// Lines between two looks at the clock.
constexpr std::size_t LinesPerClockCheck = 64;
// Journal lines held at most before they are appended: a slice holds far fewer.
constexpr std::size_t MaxHeldJournalBytes = 4 * 1024 * 1024;
// A run of lines that keep failing alike is reported when it ends, when no line has come for
// QuietBeforeReport, and at the latest LongestUnreportedRun after its first line failed: a
// flood against a lasting fault gives at most one box in that time.
constexpr auto QuietBeforeReport = std::chrono::milliseconds(200);
constexpr auto LongestUnreportedRun = std::chrono::seconds(1);
// The queue's bound: 16 chunks, 16,384 lines, held in a ring of 2 MiB, or 16 MiB of text for
// lines too long for its slots. Past it, once writers no longer wait, up to 64 MiB of lines are
// kept in memory and the rest in the spill file.
constexpr std::size_t MaxQueuedChunks = 16;
constexpr std::size_t MaxQueuedBytes = 64 * 1024 * 1024;
// How long writers wait for a GUI thread that takes nothing (it may be waiting for them), and
// how often the GUI thread says it is alive while an error box holds the writers.
constexpr auto StallLimit = std::chrono::milliseconds(50);
constexpr auto AliveInterval = std::chrono::milliseconds(10);

constexpr Clock::time_point NoDeadline = Clock::time_point::max();
constexpr std::size_t AllLines = std::numeric_limits<std::size_t>::max();

std::atomic<std::uint64_t> NextSerial{1};

// A queued line that starts with KindFrame has its kind in the byte after it, and its text
// after that. A plain line goes as it is unless it starts with that byte itself.
constexpr char KindFrame = '\0';

bool Framed(std::string_view Line, TLineKind Kind) {
    return Kind != lkPlain || (!Line.empty() && Line.front() == KindFrame);
}

struct TQueuedLine {
    std::string_view Text;
    TLineKind Kind = lkPlain;
};

TQueuedLine Unframed(std::string_view Line) {
    if (Line.empty() || Line.front() != KindFrame)
        return {Line};
    return {Line.substr(2), static_cast<TLineKind>(Line[1])};
}

struct ThreadPending {
    std::uint64_t Console;
    std::string Text;
};
// The Write text of each console on this thread, until the thread's WriteLn takes it.
thread_local std::vector<ThreadPending> PendingTexts;

const QEvent::Type WakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Reports that outlive their console: shown from the event loop, or written to standard error
// when the application goes before the loop got to them.
class LateReport : public QObject {
public:
    LateReport(std::vector<std::string> Messages, QObject* Parent)
        : QObject(Parent)
        , FMessages(std::move(Messages)) {}
    ~LateReport() override { WriteToStandardError(FMessages); }

    void Show() {
        for (const std::string& message : std::exchange(FMessages, {}))
            vcl::ReportException(vcl::Exception(message));
        deleteLater();
    }

    static void WriteToStandardError(const std::vector<std::string>& Messages) {
        for (const std::string& message : Messages)
            std::fprintf(stderr, "%s.\n", message.c_str());
    }

private:
    std::vector<std::string> FMessages;
};

// Hands Messages to the error handler from the event loop that runs now, or to standard error
// when none does.
void ReportLater(std::vector<std::string> Messages) {
    if (Messages.empty())
        return;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread()->loopLevel() == 0)
        return LateReport::WriteToStandardError(Messages);
    auto* report = new LateReport(std::move(Messages), application);
    QMetaObject::invokeMethod(
        report, [report] { report->Show(); }, Qt::QueuedConnection);
}

} // namespace

// The GUI thread's side: a wake-up event from a writer starts a timer that runs one slice per
// tick, at once while lines are left and GatherTime apart while they keep coming, until a
// slice finds none; other timers start reports and, while a report is shown, tell the queue
// that the GUI thread is alive.
class WorkerOutput::Pump : public QObject {
public:
    explicit Pump(WorkerOutput& Owner)
        : FOwner(Owner) {}

    void StartSlices() {
        if (!FSlices.isActive())
            SlicesEvery(std::chrono::milliseconds(0));
    }
    void SlicesEvery(std::chrono::milliseconds Interval) {
        if (FSlices.isActive() && Interval == FSliceInterval)
            return;
        FSliceInterval = Interval;
        FSlices.start(static_cast<int>(Interval.count()), this);
    }
    void StopSlices() { FSlices.stop(); }
    // Reports the runs that ended, soon; or the run going on, once no slice has run for a while.
    void ReportSoon() { FSoon.start(0, this); }
    void ReportWhenQuiet() { FQuiet.start(static_cast<int>(QuietBeforeReport.count()), this); }
    void KeepWritersWaiting(bool Value) {
        if (Value)
            FAlive.start(static_cast<int>(AliveInterval.count()), this);
        else
            FAlive.stop();
    }

protected:
    // Only wake-up events come here. The event is not read: it was made on a writer's thread
    // and handed over by Qt, and what it stands for is in the queue, behind its own lock.
    void customEvent(QEvent*) override {
        if (!FOwner.FReporting)
            StartSlices();
    }

    void timerEvent(QTimerEvent* Event) override {
        const int id = Event->timerId();
        if (id == FSlices.timerId()) {
            vcl::Guarded([this] { FOwner.Slice(); });
        } else if (id == FAlive.timerId()) {
            FOwner.FQueue.KeepWaiting();
        } else if (id == FSoon.timerId() || id == FQuiet.timerId()) {
            const bool quiet = id == FQuiet.timerId();
            FSoon.stop();
            FQuiet.stop();
            // The console may be gone when this returns.
            vcl::Guarded([this, quiet] { FOwner.ReportFailures(quiet); });
        }
    }

private:
    WorkerOutput& FOwner;
    QBasicTimer FSlices;
    std::chrono::milliseconds FSliceInterval{0};
    QBasicTimer FSoon;
    QBasicTimer FQuiet;
    QBasicTimer FAlive;
};

WorkerOutput::WorkerOutput(TConsoleForm& Window)
    : FSerial(NextSerial++)
    , FWindow(&Window)
    , FQueue(MaxQueuedChunks, StallLimit, MaxQueuedBytes)
    , FPump(std::make_unique<Pump>(*this))
    , FWake([pump = FPump.get()] { QCoreApplication::postEvent(pump, new QEvent(WakeEvent)); }) {}

WorkerOutput::~WorkerOutput() {
    // No writer posts to the pump once the queue is closed.
    FQueue.Close();
    FPump.reset();
    CarryOut(AllLines, NoDeadline);
    if (FRun)
        EndRun();
    std::vector<std::string> messages;
    NoteSpillFault();
    if (FSpillFault)
        messages.push_back(*FSpillFault);
    for (const FailureRun& run : FEnded)
        messages.push_back(Describe(run));
    ReportLater(std::move(messages));
}

std::string& WorkerOutput::PendingOfThisThread() {
    auto found = std::find_if(PendingTexts.begin(), PendingTexts.end(),
                              [this](const ThreadPending& P) { return P.Console == FSerial; });
    if (found == PendingTexts.end())
        return PendingTexts.emplace_back(ThreadPending{FSerial, {}}).Text;
    return found->Text;
}

void WorkerOutput::DropPendingOfThisThread() {
    std::erase_if(PendingTexts, [this](const ThreadPending& P) { return P.Console == FSerial; });
}

void WorkerOutput::Write(std::string_view S, std::size_t MaxLength, vcl::TTextEncoding Encoding) {
    AppendCut(PendingOfThisThread(), S, MaxLength, Encoding);
}

void WorkerOutput::WriteLn(std::string_view S, TLineKind Kind, std::size_t MaxLength,
                           vcl::TTextEncoding Encoding) {
    auto found = std::find_if(PendingTexts.begin(), PendingTexts.end(),
                              [this](const ThreadPending& P) { return P.Console == FSerial; });
    if (found == PendingTexts.end())
        return Push(CutLine(S, MaxLength, Encoding), Kind);
    std::string line = std::move(found->Text);
    AppendCut(line, S, MaxLength, Encoding);
    DropPendingOfThisThread();
    Push(line, Kind);
}

void WorkerOutput::Push(std::string_view Line, TLineKind Kind) {
    if (!Framed(Line, Kind)) {
        FQueue.Push(Line, FWake);
        return;
    }
    std::string framed{KindFrame, static_cast<char>(Kind)};
    framed += Line;
    FQueue.Push(framed, FWake);
}

void WorkerOutput::Flush() {
    CarryOut(FQueue.Count() + (FChunk.Count() - FNext), NoDeadline);
    FQueue.HandMemoryBack();
    ScheduleReport();
}

void WorkerOutput::Slice() {
    if (FReporting)
        return FPump->StopSlices();
    const Carried carried = CarryOut(AllLines, Clock::now() + SliceBudget);
    if (!carried.Emptied)
        FPump->SlicesEvery(std::chrono::milliseconds(0));
    else if (carried.Lines > 0)
        FPump->SlicesEvery(GatherTime);
    else
        // The queue wakes the pump with the next line.
        FPump->StopSlices();
    ScheduleReport();
}

void WorkerOutput::WindowDestroyed() {
    FWindow = nullptr;
}

WorkerOutput::Carried WorkerOutput::CarryOut(std::size_t Lines, Clock::time_point Deadline) {
    if (!FWindow) {
        // Taken all the same, so that no writer waits for room.
        Carried dropped{.Lines = FChunk.Count() - FNext, .Emptied = true};
        while (FQueue.Take(FChunk))
            dropped.Lines += FChunk.Count();
        FChunk.Clear();
        FNext = 0;
        return dropped;
    }
    // Journal lines wait in FHeld until they are appended at once.
    struct Holding {
        TConsoleForm& Window;
        ~Holding() { Window.HoldJournalLines(nullptr); }
    } holding{*FWindow};
    FWindow->HoldJournalLines(&FHeld);
    // No event runs until the lines are out, so the console's properties hold for them all.
    const TLineFormat format = FWindow->QueuedLineFormat();
    bool shown = false;
    Carried carried;
    while (carried.Lines < Lines) {
        if (FNext == FChunk.Count()) {
            FNext = 0;
            if (!FQueue.Take(FChunk)) {
                FChunk.Clear();
                carried.Emptied = true;
                break;
            }
        }
        const TQueuedLine line = Unframed(FChunk.Line(FNext++));
        const std::size_t held = FHeld.Count();
        try {
            FWindow->AddQueuedLine(line.Text, format, line.Kind);
            shown = true;
            RecordOutcome({FHeld.Count() > held ? Outcome::Held : Outcome::Shown});
        } catch (const std::exception& e) {
            // Journal errors come only below, so this is the pane's. A line that reached the
            // journal before the failure stays held, to be written with the others.
            if (FHeld.Count() > held)
                RecordOutcome({Outcome::Held});
            RecordOutcome({.Kind = Outcome::Failed, .Message = e.what()});
        }
        if (FHeld.Bytes().size() >= MaxHeldJournalBytes)
            WriteHeldJournalLines();
        if (++carried.Lines % LinesPerClockCheck == 0 && Clock::now() >= Deadline)
            break;
    }
    if (shown)
        FWindow->AdjustAfterQueuedLines();
    WriteHeldJournalLines();
    return carried;
}

void WorkerOutput::RecordOutcome(Outcome Line) {
    if (FOutcomes.empty() || FOutcomes.back().Kind != Line.Kind ||
        FOutcomes.back().Message != Line.Message ||
        FOutcomes.back().JournalOnly != Line.JournalOnly)
        FOutcomes.push_back(std::move(Line));
    else
        FOutcomes.back().Lines += Line.Lines;
}

void WorkerOutput::WriteHeldJournalLines() {
    bool appended = true;
    if (FHeld.Count() > 0) {
        try {
            FWindow->JournalWriteHeld(FHeld);
        } catch (const std::exception&) {
            appended = false;
        }
    }
    // When the one append failed, each line is tried alone, as a line of the GUI thread is
    // written, so that the journal holds every line that can be written.
    FWindow->HoldJournalLines(nullptr);
    std::size_t next = 0;
    for (const Outcome& o : FOutcomes) {
        if (o.Kind != Outcome::Held || appended) {
            CountOutcome(o);
            continue;
        }
        for (std::size_t i = 0; i < o.Lines; ++i) {
            const std::string_view held = FHeld.Line(next++);
            try {
                FWindow->JournalWrite(held.substr(0, held.size() - 2));
                CountOutcome({Outcome::Shown});
            } catch (const std::exception& e) {
                CountOutcome({.Kind = Outcome::Failed, .Message = e.what(), .JournalOnly = true});
            }
        }
    }
    FOutcomes.clear();
    FHeld.Clear();
    FWindow->HoldJournalLines(&FHeld);
}

void WorkerOutput::CountOutcome(const Outcome& Lines) {
    const bool sameRun = FRun && Lines.Kind == Outcome::Failed && Lines.Message == FRun->Message &&
                         Lines.JournalOnly == FRun->JournalOnly;
    if (FRun && !sameRun)
        EndRun();
    if (Lines.Kind != Outcome::Failed)
        return;
    if (!FRun)
        FRun = FailureRun{
            .Message = Lines.Message, .JournalOnly = Lines.JournalOnly, .Since = Clock::now()};
    FRun->Lines += Lines.Lines;
}

void WorkerOutput::EndRun() {
    FEnded.push_back(std::move(*FRun));
    FRun.reset();
}

void WorkerOutput::NoteSpillFault() {
    if (const int error = FQueue.TakeSpillFault()) {
        try {
            vcl::RaiseInOutError(error);
        } catch (const vcl::EInOutError& E) {
            FSpillFault = E.Message() + ": lines written by other threads wait for room";
        }
    }
}

void WorkerOutput::ScheduleReport() {
    if (FReporting)
        return;
    NoteSpillFault();
    if (FSpillFault || !FEnded.empty() ||
        (FRun && Clock::now() - FRun->Since >= LongestUnreportedRun))
        FPump->ReportSoon();
    else if (FRun)
        FPump->ReportWhenQuiet();
}

void WorkerOutput::ReportFailures(bool Quiet) {
    if (FReporting)
        return;
    if (FRun && (Quiet || Clock::now() - FRun->Since >= LongestUnreportedRun))
        EndRun();
    if (FEnded.empty() && !FSpillFault)
        return ScheduleReport();
    const std::weak_ptr<int> alive = FAlive;
    FReporting = true;
    FPump->StopSlices();
    FPump->KeepWritersWaiting(true);
    FQueue.SetPaused(true);
    if (FSpillFault) {
        vcl::ReportException(vcl::Exception(*std::exchange(FSpillFault, std::nullopt)));
        if (alive.expired())
            return;
    }
    while (!FEnded.empty()) {
        const FailureRun run = std::move(FEnded.front());
        FEnded.pop_front();
        vcl::ReportException(vcl::Exception(Describe(run)));
        // The host may have destroyed the console while the box was open.
        if (alive.expired())
            return;
    }
    FQueue.SetPaused(false);
    FPump->KeepWritersWaiting(false);
    FReporting = false;
    FPump->StartSlices();
    ScheduleReport();
}

std::string WorkerOutput::Describe(const FailureRun& Run) {
    const bool one = Run.Lines == 1;
    const std::string lines = one ? "1 line written by another thread"
                                  : std::to_string(Run.Lines) + " lines written by other threads";
    const std::string what =
        Run.JournalOnly ? (one ? " is missing from the journal" : " are missing from the journal")
                        : (one ? " was not shown" : " were not shown");
    return Run.Message + ": " + lines + what;
}

} // namespace console
