// The console as a program's output hub, in one run:
//   - WriteLn of lines with a kind (lkError) against plain WriteLn, on two shown consoles side by
//     side, in interleaved rounds;
//   - a child process writing 1,000,000 lines as fast as it can, attached to a shown console:
//     lines a second until the pane shows them all and the end line, and the delay of keys
//     typed meanwhile; beside it, the same child read by a bare QProcess that drops the bytes
//     (the pipe's own speed).

#include "KeyProbe.h"
#include "LineRounds.h"

#include <console/Console.h>
#include <vcl/Application.h>
#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>

#include <QEventLoop>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace bench;
using namespace console;

constexpr int ChildLines = 1'000'000;
const QStringList ChildCommand{"-c", "seq -f 'line %.0f from the child process' 1 " +
                                         QString::number(ChildLines)};

TConsole* ShownConsole(vcl::TForm& Host) {
    auto* console = new TConsole(&Host);
    console->Show();
    return console;
}

struct ChildRun {
    double Seconds = 0;
    double P99 = 0;
    double Max = 0;
    int Shown = 0;
};

// The child's lines through a console, until the pane has them all and the end line.
ChildRun ThroughConsole(vcl::TForm& Host) {
    TConsole* console = ShownConsole(Host);
    QProcess child;
    console->AttachProcess(&child);
    QEventLoop loop;
    // After the console's own, which shows the last lines and the end line first.
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    KeyProbe probe(console->ConsoleForm()->Edit_In->Widget());
    const auto start = Clock::now();
    child.start("sh", ChildCommand);
    loop.exec();
    ChildRun run;
    run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    probe.Finish();
    run.P99 = probe.Percentile(0.99);
    run.Max = probe.Percentile(1.0);
    run.Shown = console->ConsoleForm()->Memo_Out->Lines()->Count();
    delete console;
    return run;
}

// The child's bytes read and dropped.
double Dropped() {
    QProcess child;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] { child.readAll(); });
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    const auto start = Clock::now();
    child.start("sh", ChildCommand);
    loop.exec();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    vcl::TApplication application(argc, argv);
    vcl::TForm host(nullptr);

    std::vector<ConsoleString> lines;
    for (std::size_t i = 0; i < LinesPerRound; ++i)
        lines.emplace_back("src/module" + std::to_string(i % 97) + ".cpp:" + std::to_string(i) +
                           ": warning: unused variable 'x" + std::to_string(i) + "'");
    // Side by side, so that neither window covers the other and both paint alike.
    TConsole* plain = ShownConsole(host);
    TConsole* kinded = ShownConsole(host);
    kinded->SetLeftEdge(static_cast<std::int16_t>(plain->Width() + 20));
    Variant plainWriteLn{"WriteLn, plain", [&](std::size_t i) { plain->WriteLn(lines[i]); }};
    Variant kindWriteLn{"WriteLn, lkError",
                        [&](std::size_t i) { kinded->WriteLn(lines[i], lkError); }};
    RunInterleaved({&plainWriteLn, &kindWriteLn});
    plain->Hide();
    kinded->Hide();
    std::printf("%d rounds of %zu lines a variant\n\n", Rounds, LinesPerRound);
    std::printf("%-40s %10s %10s\n", "variant", "ns/line", "median");
    for (const Variant* v : {&plainWriteLn, &kindWriteLn})
        std::printf("%-40s %10.0f %10.0f\n", v->Name, PerLine(*v), Median(v->RoundNanos));

    const double dropped = Dropped();
    const ChildRun run = ThroughConsole(host);
    std::printf("\n%d lines from a child process (seq)\n", ChildLines);
    std::printf("%-40s %10.2f s %12.0f lines/s\n", "read by a bare QProcess, dropped", dropped,
                ChildLines / dropped);
    std::printf("%-40s %10.2f s %12.0f lines/s, p99 key delay %.1f ms, max %.1f ms, %d lines "
                "shown\n",
                "AttachProcess to a shown console", run.Seconds, ChildLines / run.Seconds, run.P99,
                run.Max, run.Shown);

    std::printf("\n%-50s %10s %10s\n", "figure", "measured", "target");
    std::printf("%-50s %10.2f %10s\n", "WriteLn lkError / plain, medians",
                Median(kindWriteLn.RoundNanos) / Median(plainWriteLn.RoundNanos), "<= 1.2");
    std::printf("%-50s %10.0f %10s\n", "child process lines a second into the pane",
                ChildLines / run.Seconds, ">= 1000000");
    std::printf("%-50s %10.1f %10s\n", "p99 key delay meanwhile, ms", run.P99, "<= 20");
    return 0;
}
