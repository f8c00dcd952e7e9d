// Regular expressions that make the engine work without end, in the output pane:
//   - the find bar searching for (a+)+$, typed a character at a time, over 1,000,000 lines on
//     which it gives up, while a thread posts a key press to the input line every 5 ms: the
//     delay from posting to handling is the window's responsiveness (as bench_find measures
//     it);
//   - the same over 1,000,000 lines on which each match stays within the engine's limit, so
//     that only the find's time budget stops it;
//   - TConsole::Find giving up on the same lines (the engine's limit on the first line), and
//     on 1,000,000 lines on which each match stays within that limit (the find's time budget),
//     against the same find of a plain term that no line holds.
#include "KeyProbe.h"

#include <console/Console.h>
#include <console/ConsoleFindBar.h>
#include <vcl/Application.h>
#include <vcl/StdCtrls.h>
#include <vcl/TextSearch.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>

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
const char* const Runaway = "(a+)+$";

double Milliseconds(Clock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

// Lines of As a's and a 'b'.
std::unique_ptr<TConsole> ConsoleOfAs(std::size_t As) {
    auto console = std::make_unique<TConsole>(nullptr);
    console->SetStayOnTop(false);
    console->SetWidth(640);
    console->SetHeight(480);
    console->Show();
    const ConsoleString line(std::string(As, 'a') + "b");
    for (int i = 0; i < Lines; ++i)
        console->WriteLn(line);
    QCoreApplication::processEvents();
    return console;
}

void ProcessEventsFor(Clock::duration Span) {
    const auto end = Clock::now() + Span;
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct BarResult {
    double P99 = 0;
    double Worst = 0;
    std::string Shown;
};

BarResult TypeIntoTheFindBar(TConsole& Console) {
    Console.SetFindBar(true);
    TConsoleFindBar& bar = *Console.ConsoleForm()->FindBar();
    bar.Open();
    bar.CheckBox_RegularExpression->SetChecked(true);
    QCoreApplication::processEvents();
    bench::KeyProbe probe(Console.ConsoleForm()->Edit_In->ComboBox());
    ProcessEventsFor(50ms);
    const std::string pattern = Runaway;
    for (std::size_t typed = 1; typed <= pattern.size(); ++typed) {
        bar.Edit_Find->SetText(pattern.substr(0, typed));
        bar.Edit_FindChange(nullptr);
        ProcessEventsFor(100ms);
    }
    // The count and the highlighter go on meanwhile.
    ProcessEventsFor(1s);
    probe.Finish();
    BarResult result{probe.Percentile(0.99), probe.Percentile(1.0), bar.Label_FindCount->Caption()};
    bar.Close();
    Console.SetFindBar(false);
    return result;
}

struct FindResult {
    double Milliseconds = 0;
    bool GaveUp = false;
};

FindResult TimeFind(TConsole& Console, const char* Text, vcl::TFindOptions Options) {
    const auto start = Clock::now();
    FindResult result;
    try {
        Console.Find(Text, Options);
    } catch (const vcl::ESearchGaveUp&) {
        result.GaveUp = true;
    }
    result.Milliseconds = Milliseconds(Clock::now() - start);
    return result;
}

const char* Verdict(bool Met) {
    return Met ? "met" : "NOT MET";
}

} // namespace

int main(int argc, char** argv) {
    vcl::TApplication app(argc, argv);
    const vcl::TFindOptions expression{vcl::foRegularExpression};
    auto runaway = ConsoleOfAs(40);
    const BarResult bar = TypeIntoTheFindBar(*runaway);
    const FindResult atTheLimit = TimeFind(*runaway, Runaway, expression);
    const FindResult plain = TimeFind(*runaway, "zebra", {});
    runaway.reset();
    auto withinLimits = ConsoleOfAs(18);
    const BarResult barWithinLimits = TypeIntoTheFindBar(*withinLimits);
    const FindResult atTheBudget = TimeFind(*withinLimits, Runaway, expression);
    withinLimits.reset();

    std::printf("%-66s %10s %10s\n", "figure", "measured", "goal");
    std::printf("%-66s %10.1f %10s\n",
                "find bar typing (a+)+$ over 1,000,000 lines: p99 input delay (ms)", bar.P99,
                "<= 20");
    std::printf("%-66s %10.1f %10s\n", "  worst input delay (ms)", bar.Worst, "");
    std::printf("%-66s %10s\n", "  the bar shows", bar.Shown.c_str());
    std::printf("%-66s %10.1f %10s\n", "the same over lines of 18 a's: p99 input delay (ms)",
                barWithinLimits.P99, "");
    std::printf("%-66s %10.1f %10s\n", "  worst input delay (ms)", barWithinLimits.Worst, "");
    std::printf("%-66s %10s\n", "  the bar shows", barWithinLimits.Shown.c_str());
    std::printf("%-66s %10.2f %10s\n", "Find (a+)+$, 40 a's a line: time to give up (ms)",
                atTheLimit.Milliseconds, "");
    std::printf("%-66s %10s\n", "  gave up", atTheLimit.GaveUp ? "yes" : "NO");
    std::printf("%-66s %10.2f %10s\n", "Find (a+)+$, 18 a's a line: time to give up (ms)",
                atTheBudget.Milliseconds, "~1000");
    std::printf("%-66s %10s\n", "  gave up", atTheBudget.GaveUp ? "yes" : "NO");
    std::printf("%-66s %10.2f %10s\n", "peer: Find of a plain term no line holds (ms)",
                plain.Milliseconds, "");
    std::printf("\nGoals:\n");
    std::printf("  p99 input delay while the find bar runs (a+)+$ at most 20 ms: %s\n",
                Verdict(bar.P99 <= 20));
    std::printf("  Find gives up within about a second, and says so: %s\n",
                Verdict(atTheLimit.GaveUp && atTheBudget.GaveUp &&
                        std::max(atTheLimit.Milliseconds, atTheBudget.Milliseconds) < 1500));
    return 0;
}
