/*
 * Runs short sh scripts in a QProcess attached to a shown console and compares what its output
 * pane then holds, as text and as the kind a line is painted in. Run attaches the process before
 * starting it, so that the console is already listening when the first output or the end comes,
 * and waits for the end; Shown and KindOf then read the pane. The remaining cases start the
 * process themselves, because they need a failed start, or the process or the console destroyed
 * while the other lives on.
 */
#include "HostedConsole.h"

#include "AnsiText.h"
#include "LineViewWidget.h"
#include <console/Console.h>
#include <vcl/LineView.h>
#include <vcl/SysUtils.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace console;
using namespace vcl;
using Lines = std::vector<std::string>;

// A shown console and a process attached to it.
class ProcessConsole : public HostedConsole {
protected:
    void SetUp() override {
        // The tests compare pane lines by index and count, so a long line must not be wrapped into
        // several.
        Console->SetLineWrap(false);
        ASSERT_TRUE(Console->Show());
    }

    TMemo& Pane() const { return *Window().Memo_Out; }
    Lines Shown() const { return Pane().Lines()->ToVector(); }
    // The kind that line Line of the pane is painted as.
    int KindOf(std::size_t Line) const {
        const auto& view = *static_cast<const LineViewWidget*>(Pane().Widget());
        const LineColors::TRuns runs = view.Colors().RunsOf(Line);
        // A line with no colour runs counts as plain; front() below needs at least one run.
        if (runs.empty())
            return lkPlain;
        // The index is a line kind only while the colour itself is of LineKind.
        EXPECT_EQ(runs.front().Style.Foreground.Kind, TAnsiColor::LineKind);
        return runs.front().Style.Foreground.Index;
    }
    // Runs Script in sh with the process attached, and waits for it to finish.
    void Run(const char* Script) {
        Console->AttachProcess(Process.get());
        // The spy is connected before start, so even a script that ends at once is counted. A
        // failed ASSERT_TRUE leaves only this helper; the calling test goes on.
        QSignalSpy finished(Process.get(), &QProcess::finished);
        Process->start("sh", {"-c", Script});
        ASSERT_TRUE(finished.wait(10000)) << Script;
    }

    // A member of the derived fixture is destroyed before those of HostedConsole, so the process
    // goes first unless a test resets the host sooner.
    std::unique_ptr<QProcess> Process = std::make_unique<QProcess>();
};

TEST_F(ProcessConsole, OutputAndErrorLinesComeInTheOrderReadAndTheLastLinesWithTheEnd) {
    // The two streams are separate pipes with no order between them, so the sleeps keep the writes
    // apart. "last" and "partial" have no line end and can only be completed by the exit; the
    // carriage return of out2 is not shown.
    Run("echo out1; sleep 0.2; echo err1 >&2; sleep 0.2; printf 'out2\\r\\nlast'; sleep 0.2; "
        "printf partial >&2; exit 3");
    EXPECT_EQ(Shown(),
              (Lines{"out1", "err1", "out2", "last", "partial", "The process exited with code 3"}));
    const std::vector<int> kinds{lkPlain, lkError, lkPlain, lkPlain, lkError, lkInfo};
    for (std::size_t line = 0; line < kinds.size(); ++line)
        EXPECT_EQ(KindOf(line), kinds[line]) << line;
}

TEST_F(ProcessConsole, LinesAreCutAt255BytesAsEveryLineIs) {
    // The width of 300 gives 299 zeros and then the digit, so the first 255 bytes are zeros only.
    // The second line has no line end, which checks the cut on a line finished by the exit too.
    Run("printf '%0300d\\n' 7; printf '%0300d' 8");
    EXPECT_EQ(Shown(), (Lines{std::string(255, '0'), std::string(255, '0'),
                              "The process exited with code 0"}));
}

TEST_F(ProcessConsole, LinesAreCutAtMaxLineLengthOrKeptWholeAtZero) {
    // A width of 70000 is these 69999 zeros and the digit: at 0 the digit is still there, at 40
    // only zeros are left.
    const std::string zeros(69999, '0');
    const struct {
        int MaxLength;
        Lines Expected;
    } cases[] = {
        {0, {zeros + "7", zeros + "8", "The process exited with code 0"}},
        {40, {zeros.substr(0, 40), zeros.substr(0, 40), "The process exited with code 0"}}};
    for (const auto& c : cases) {
        Pane().Clear();
        Process = std::make_unique<QProcess>();
        Console->SetMaxLineLength(c.MaxLength);
        Run("printf '%070000d\\n' 7; printf '%070000d' 8");
        EXPECT_EQ(Shown(), c.Expected) << c.MaxLength;
    }
}

TEST_F(ProcessConsole, AProcessEndedByASignalSaysWhich) {
    // In sh, $$ is the shell's own process id, so the script kills itself and there is no exit
    // code to tell.
    Run("kill -9 $$");
    EXPECT_EQ(Shown(), Lines{"The process was ended by signal 9 (Killed)"});
}

TEST_F(ProcessConsole, AProcessThatFailsToStartSaysWhy) {
    Console->AttachProcess(Process.get());
    QSignalSpy failed(Process.get(), &QProcess::errorOccurred);
    Process->start("/nonexistent/program", {});
    // The error may be emitted within start or later from the event loop; waiting alone would miss
    // the first.
    ASSERT_TRUE(failed.size() > 0 || failed.wait(5000));
    const Lines shown = Shown();
    ASSERT_EQ(shown.size(), 1u) << shown.back();
    EXPECT_TRUE(shown[0].starts_with("The process failed to start: ")) << shown[0];
    EXPECT_EQ(KindOf(0), lkInfo);
}

TEST_F(ProcessConsole, LinesOfAnInactiveConsoleAreDropped) {
    Console->Hide();
    Run("echo gone");
    Console->Show();
    EXPECT_EQ(Shown(), Lines{});
}

TEST_F(ProcessConsole, TheProcessDestroyedFirstLeavesItsUnfinishedLineShown) {
    Console->AttachProcess(Process.get());
    QSignalSpy read(Process.get(), &QProcess::readyReadStandardOutput);
    // With exec, sleep takes the place of the shell, so destroying the QProcess ends the one
    // process there is and nothing is left sleeping.
    Process->start("sh", {"-c", "printf half; exec sleep 30"});
    ASSERT_TRUE(read.wait(10000));
    Process.reset();
    QCoreApplication::processEvents();
    const Lines shown = Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "half");
    Console->WriteLn("after");
    EXPECT_EQ(Shown().back(), "after");
}

TEST_F(ProcessConsole, TheConsoleDestroyedFirstLeavesTheProcessRunningAlone) {
    Console->AttachProcess(Process.get());
    QSignalSpy read(Process.get(), &QProcess::readyReadStandardOutput);
    QSignalSpy finished(Process.get(), &QProcess::finished);
    Process->start("sh", {"-c", "echo a; sleep 0.3; echo b; echo c >&2"});
    ASSERT_TRUE(read.wait(10000));
    Host.reset();
    ASSERT_TRUE(finished.wait(10000));
    // The console had read "a" while it lived. "b" is still in the process's buffer, which shows
    // that nothing reads it any more.
    EXPECT_EQ(Process->readAllStandardOutput(), "b\n");
}

TEST_F(ProcessConsole, NoProcessIsRefused) {
    EXPECT_THROW(Console->AttachProcess(nullptr), Exception);
}

} // namespace
