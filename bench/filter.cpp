// Filtering the output pane:
//   - TConsole::SetFilter over 1,000,000 lines, a word and a plain regular expression: the
//     time until every line is checked, the longest stretch the GUI thread spent in it at a
//     time, and the p99 delay of key presses that a thread posts to the input line every 5 ms
//     meanwhile (as bench_find measures it);
//   - WriteLn on the GUI thread with a filter on against the same lines without one, taking
//     turns round by round;
//   - the heap that the filter holds, per line shown (mallinfo2).

#include "KeyProbe.h"

#include <console/Console.h>
#include <vcl/Application.h>
#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using namespace console;

constexpr int Lines = 1'000'000;

double Milliseconds(Clock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

// Line I: log-like words, "retry" in one line of five.
std::string LineText(int I) {
    static const char* const words[] = {"the request", "status ok", "retry the server",
                                        "queue length", "bytes written to the log"};
    return std::to_string(I) + ": " + words[I % 5] + " " + std::to_string(I * 7919 % 100000);
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

std::unique_ptr<TConsole> ShownConsole() {
    auto console = std::make_unique<TConsole>(nullptr);
    console->SetStayOnTop(false);
    console->SetWidth(640);
    console->SetHeight(480);
    console->Show();
    return console;
}

void ProcessEventsFor(Clock::duration Span) {
    const auto end = Clock::now() + Span;
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// The longest time the event loop spent between two looks for events.
class LongestStretch : public QObject {
public:
    LongestStretch() {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { Mark(); });
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { Mark(); });
        FLast = Clock::now();
    }
    void Mark() {
        const auto now = Clock::now();
        FLongest = std::max(FLongest, Milliseconds(now - FLast));
        FLast = now;
    }
    double Longest() const { return FLongest; }

private:
    Clock::time_point FLast;
    double FLongest = 0;
};

struct FilterResult {
    double UntilChecked = 0; // ms
    double FirstCall = 0;    // ms spent in SetFilter itself
    double LongestStretch = 0;
    double P99 = 0;
    std::size_t Shown = 0;
    double BytesPerShownLine = 0;
};

FilterResult FilterAll(TConsole& Console, const char* Text, vcl::TFindOptions Options) {
    vcl::TMemo& memo = *Console.ConsoleForm()->Memo_Out;
    Console.SetFilter("");
    QCoreApplication::processEvents();
    bench::KeyProbe probe(Console.ConsoleForm()->Edit_In->ComboBox());
    ProcessEventsFor(50ms);
    FilterResult result;
    LongestStretch stretch;
    const auto start = Clock::now();
    Console.SetFilter(Text, Options);
    result.FirstCall = Milliseconds(Clock::now() - start);
    stretch.Mark();
    while (!memo.FilterDone() && Clock::now() - start < 60s)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    result.UntilChecked = Milliseconds(Clock::now() - start);
    result.LongestStretch = std::max(stretch.Longest(), result.FirstCall);
    result.Shown = Console.ShownLines();
    ProcessEventsFor(50ms);
    probe.Finish();
    result.P99 = probe.Percentile(0.99);
    // What the filter holds: the heap with it, less the heap once it is gone.
    const std::size_t filtered = HeapInUse();
    Console.SetFilter("");
    QCoreApplication::processEvents();
    if (result.Shown)
        result.BytesPerShownLine =
            static_cast<double>(filtered - HeapInUse()) / static_cast<double>(result.Shown);
    return result;
}

// Nanoseconds per WriteLn of Count lines on the GUI thread, filter on against off, in turns,
// with the oldest lines dropped by a cap; with Wrapped on a pane that wraps them.
void TimeAdding(bool Wrapped, double& Off, double& On) {
    constexpr int Count = 100'000;
    std::vector<double> off;
    std::vector<double> on;
    for (int round = 0; round < 6; ++round) {
        for (const bool filtered : {false, true}) {
            auto console = ShownConsole();
            console->SetMaxLines(Count);
            console->SetLineWrap(Wrapped);
            if (filtered)
                console->SetFilter("retry");
            for (int i = 0; i < Count; ++i)
                console->WriteLn(ConsoleString(LineText(i)));
            QCoreApplication::processEvents();
            const auto start = Clock::now();
            for (int i = 0; i < Count; ++i)
                console->WriteLn(ConsoleString(LineText(i)));
            QCoreApplication::processEvents();
            const double ns =
                std::chrono::duration<double, std::nano>(Clock::now() - start).count() / Count;
            (filtered ? on : off).push_back(ns);
        }
    }
    Off = Median(off);
    On = Median(on);
}

const char* Verdict(bool Met) {
    return Met ? "met" : "NOT MET";
}

void Print(const char* Name, const FilterResult& R) {
    std::printf("%-66s %10.1f %10s\n", Name, R.UntilChecked, "");
    std::printf("%-66s %10zu %10s\n", "  lines shown", R.Shown, "");
    std::printf("%-66s %10.1f %10s\n", "  in SetFilter itself (ms)", R.FirstCall, "");
    std::printf("%-66s %10.1f %10s\n", "  longest stretch without events (ms)", R.LongestStretch,
                "<= 20");
    std::printf("%-66s %10.1f %10s\n", "  p99 input delay meanwhile (ms)", R.P99, "<= 20");
    std::printf("%-66s %10.2f %10s\n", "  filter heap per line shown (bytes)", R.BytesPerShownLine,
                "<= 4");
}

} // namespace

int main(int argc, char** argv) {
    vcl::TApplication app(argc, argv);
    auto console = ShownConsole();
    for (int i = 0; i < Lines; ++i)
        console->WriteLn(ConsoleString(LineText(i)));
    QCoreApplication::processEvents();
    const FilterResult plain = FilterAll(*console, "retry", {});
    const FilterResult expression = FilterAll(*console, "ret.y", {vcl::foRegularExpression});
    console.reset();
    double addOff = 0;
    double addOn = 0;
    TimeAdding(false, addOff, addOn);
    double wrappedOff = 0;
    double wrappedOn = 0;
    TimeAdding(true, wrappedOff, wrappedOn);

    std::printf("%-66s %10s %10s\n", "figure", "measured", "goal");
    Print("filter \"retry\" over 1,000,000 lines, until checked (ms)", plain);
    Print("filter ret.y (expression) over 1,000,000 lines, until checked (ms)", expression);
    std::printf("%-66s %10.0f %10s\n", "WriteLn on the GUI thread, no filter (ns a line)", addOff,
                "");
    std::printf("%-66s %10.0f %10s\n", "WriteLn on the GUI thread, filter on (ns a line)", addOn,
                "");
    std::printf("%-66s %10.2f %10s\n", "  ratio", addOn / addOff, "<= 1.2");
    std::printf("%-66s %10.0f %10s\n", "the same on a wrapping pane, no filter (ns a line)",
                wrappedOff, "");
    std::printf("%-66s %10.0f %10s\n", "the same on a wrapping pane, filter on (ns a line)",
                wrappedOn, "");
    std::printf("%-66s %10.2f %10s\n", "  ratio", wrappedOn / wrappedOff, "<= 1.2");
    const auto slicesMet = [](const FilterResult& R) {
        return R.UntilChecked < 50 || (R.LongestStretch <= 20 && R.P99 <= 20);
    };
    std::printf("\nGoals:\n");
    std::printf("  filtering under 50 ms, or in slices holding input at most 20 ms: %s\n",
                Verdict(slicesMet(plain) && slicesMet(expression)));
    std::printf("  a line added under a filter at most 1.2 times one without: %s\n",
                Verdict(std::max(addOn / addOff, wrappedOn / wrappedOff) <= 1.2));
    std::printf("  filter memory at most 4 bytes a shown line: %s\n",
                Verdict(std::max(plain.BytesPerShownLine, expression.BytesPerShownLine) <= 4));
    return 0;
}
