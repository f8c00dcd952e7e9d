// Finding in the output pane:
//   - TConsole::Find of a term that only the last of 1,000,000 lines holds, and per line
//     searched against QPlainTextEdit::find over 100,000 of the same lines;
//   - the same find against memmem over one buffer of the same text, in turn, back to back
//     and with an event pass before each find;
//   - the find bar counting every match of a common word in 1,000,000 lines while a thread
//     posts a key press to the input line every 5 ms: the delay from posting to handling is
//     the window's responsiveness (as bench_flood measures it);
//   - one repaint of a pane whose every row shown holds a highlighted match, against the same
//     rows without highlights.

#include "KeyProbe.h"

#include <console/Console.h>
#include <console/ConsoleFindBar.h>
#include <vcl/Application.h>
#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using namespace console;

// The two sizes differ, so times of the two views can be compared only after division by their own
// line count, as perLine in main does.
constexpr int OurLines = 1'000'000;
constexpr int PeerLines = 100'000;
// Must not occur in what LineText produces, or a find would stop before the last line. It is also
// searched as a regular expression, so it must hold no characters that are special there.
const char* const Rare = "zebra-crossing";

double Milliseconds(Clock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

// Line I of the text searched: log-like words, "the" in most of them.
std::string LineText(int I) {
    static const char* const words[] = {"the request", "status ok", "retry the server",
                                        "queue length", "bytes written to the log"};
    return std::to_string(I) + ": " + words[I % 5] + " " +
           std::to_string(static_cast<long long>(I) * 7919 % 100000);
}

// Sorts a copy, so the caller's list keeps its order. Of 15 values it returns the one at index 7.
// The list must not be empty.
double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

// A shown console holding Lines lines, the last one with the rare term.
std::unique_ptr<TConsole> ConsoleWithLines(int Lines) {
    auto console = std::make_unique<TConsole>(nullptr);
    console->SetStayOnTop(false);
    console->SetWidth(640);
    console->SetHeight(480);
    console->Show();
    // Stops one short, because the last line is written separately with the rare term. Lines must
    // therefore be at least 1.
    for (int i = 0; i + 1 < Lines; ++i)
        console->WriteLn(ConsoleString(LineText(i)));
    console->WriteLn(ConsoleString(LineText(Lines - 1) + " " + Rare));
    // Lets pending layout and painting run now, so that they do not fall into the first
    // measurement.
    QCoreApplication::processEvents();
    return console;
}

// Milliseconds per find from the start of the text to its last line.
double TimeOurFind(TConsole& Console, vcl::TFindOptions Options) {
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        // Puts each find back at the start, outside the timed part, so that all 15 search the
        // whole text.
        Console.ConsoleForm()->Memo_Out->SetSelStart(0);
        const auto start = Clock::now();
        const bool found = Console.Find(Rare, Options);
        times.push_back(Milliseconds(Clock::now() - start));
        // A failed find is reported, but its time still enters the median, so figures printed
        // after such a message do not count as a result.
        if (!found)
            std::printf("FAILED: the term was not found\n");
    }
    return Median(times);
}

double TimePeerFind(QTextDocument::FindFlags Flags) {
    QPlainTextEdit peer;
    peer.resize(640, 480);
    std::string text;
    for (int i = 0; i + 1 < PeerLines; ++i)
        text += LineText(i) + "\n";
    // No line break follows the last line, so the peer has exactly PeerLines blocks and the term
    // stands in the last one.
    text += LineText(PeerLines - 1) + " " + Rare;
    peer.setPlainText(QString::fromStdString(text));
    peer.show();
    QCoreApplication::processEvents();
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        // A successful find leaves the cursor at the match and the next one goes on from there
        // without wrapping, so without this move only the first would succeed.
        peer.moveCursor(QTextCursor::Start);
        const auto start = Clock::now();
        const bool found = peer.find(Rare, Flags);
        times.push_back(Milliseconds(Clock::now() - start));
        if (!found)
            std::printf("FAILED: the peer did not find the term\n");
    }
    return Median(times);
}

// The text of the console's Lines lines as its pane holds it, each line ended by CR LF.
std::string PaneText(int Lines) {
    std::string text;
    for (int i = 0; i + 1 < Lines; ++i)
        text += LineText(i) + "\r\n";
    return text + LineText(Lines - 1) + " " + Rare + "\r\n";
}

struct AgainstMemmem {
    double OursMs = 0;
    double MemmemMs = 0;
};

// Our find of the rare term and memmem's over Text, in turn; with EventPass, events are
// processed before each of ours.
AgainstMemmem TimeAgainstMemmem(TConsole& Console, const std::string& Text, bool EventPass) {
    std::vector<double> ours;
    std::vector<double> floor;
    const std::size_t rareSize = std::strlen(Rare);
    for (int i = 0; i < 15; ++i) {
        if (EventPass)
            QCoreApplication::processEvents();
        Console.ConsoleForm()->Memo_Out->SetSelStart(0);
        auto start = Clock::now();
        if (!Console.Find(Rare, {}))
            std::printf("FAILED: the term was not found\n");
        ours.push_back(Milliseconds(Clock::now() - start));
        start = Clock::now();
        const void* found = memmem(Text.data(), Text.size(), Rare, rareSize);
        floor.push_back(Milliseconds(Clock::now() - start));
        if (!found)
            std::printf("FAILED: memmem did not find the term\n");
    }
    return {Median(ours), Median(floor)};
}

// Keeps calling even when nothing is queued, so it occupies the thread for the whole span. It can
// overrun by the length of the last pass.
void ProcessEventsFor(Clock::duration Span) {
    const auto end = Clock::now() + Span;
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct CountResult {
    double Milliseconds = 0;
    double P99 = 0;
    // The label's text as read at the end, printed in the table so that the count itself can be
    // checked and not just its speed.
    std::string Shown;
};

CountResult CountCommonWord(TConsole& Console, const char* Word, bool Expression) {
    Console.SetFindBar(true);
    TConsoleFindBar& bar = *Console.ConsoleForm()->FindBar();
    bar.Open();
    // Set before the probe starts and before the word is entered, so that switching the mode is
    // not part of the measured time.
    bar.CheckBox_RegularExpression->SetChecked(Expression);
    QCoreApplication::processEvents();
    // Posting starts in the constructor, on the probe's own thread. The keys go to the console's
    // input box, not to the find bar, so they leave the search term alone.
    bench::KeyProbe probe(Console.ConsoleForm()->Edit_In->ComboBox());
    // About ten keys arrive in this span, so posting is well under way when the count begins.
    // Their delays are part of the percentile too.
    ProcessEventsFor(50ms);
    const auto start = Clock::now();
    bar.Edit_Find->SetText(Word);
    bar.Edit_FindChange(nullptr);
    // A caption containing " of " is the sign that the count is shown. Short passes let counting,
    // painting and the probe's keys take turns. After 60 seconds the loop gives up, and the
    // caption printed later shows how far it got.
    while (bar.Label_FindCount->Caption().find(" of ") == std::string::npos &&
           Clock::now() - start < 60s)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    CountResult result;
    result.Milliseconds = Milliseconds(Clock::now() - start);
    // Responsiveness goes on being measured a little after the count.
    ProcessEventsFor(50ms);
    // Has to come before Percentile: it ends the posting thread and handles the keys still queued,
    // so the longest waits are included and nothing adds delays during the sort.
    probe.Finish();
    // The position is cut to a whole number: of 150 delays it takes index 147 (0.99 x 149 =
    // 147.51), leaving two at or above it.
    result.P99 = probe.Percentile(0.99);
    result.Shown = bar.Label_FindCount->Caption();
    bar.Close();
    Console.SetFindBar(false);
    return result;
}

// Microseconds per synchronous repaint of the pane.
double TimePaint(TConsole& Console) {
    // The text of a scroll area is painted on its viewport, so that is the widget to repaint. The
    // cast is unchecked and needs the memo's widget to be a QAbstractScrollArea.
    QWidget* viewport =
        static_cast<QAbstractScrollArea*>(Console.ConsoleForm()->Memo_Out->Widget())->viewport();
    constexpr int repaints = 200;
    // One repaint outside the timing takes any first-time work, such as filling caches.
    viewport->repaint();
    const auto start = Clock::now();
    for (int i = 0; i < repaints; ++i)
        viewport->repaint();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / repaints;
}

// The find bar stays open for both, so that the pane shows the same rows; every line holds
// a colon.
void PaintWithAndWithoutHighlights(double& Plain, double& Highlighted) {
    auto console = ConsoleWithLines(1000);
    console->SetFindBar(true);
    TConsoleFindBar& bar = *console->ConsoleForm()->FindBar();
    bar.Open();
    std::vector<double> plain;
    std::vector<double> highlighted;
    for (int round = 0; round < 5; ++round) {
        // Both terms take a turn in each round, so a slow drift of the machine affects the two
        // medians alike.
        for (const char* term : {"", ":"}) {
            bar.Edit_Find->SetText(term);
            bar.Edit_FindChange(nullptr);
            // Lets work queued by the new term finish before the repaints are timed.
            QCoreApplication::processEvents();
            (*term ? highlighted : plain).push_back(TimePaint(*console));
        }
    }
    Plain = Median(plain);
    Highlighted = Median(highlighted);
}

const char* Verdict(bool Met) {
    return Met ? "met" : "NOT MET";
}

} // namespace

int main(int argc, char** argv) {
    vcl::TApplication app(argc, argv);
    double peerMs = TimePeerFind({});
    double peerCaseMs = TimePeerFind(QTextDocument::FindCaseSensitively);
    auto console = ConsoleWithLines(OurLines);
    const std::string paneText = PaneText(OurLines);
    const AgainstMemmem backToBack = TimeAgainstMemmem(*console, paneText, false);
    const AgainstMemmem afterEvents = TimeAgainstMemmem(*console, paneText, true);
    const double oursMs = TimeOurFind(*console, {});
    const double oursCaseMs = TimeOurFind(*console, {vcl::foMatchCase});
    const double oursRegexMs = TimeOurFind(*console, {vcl::foRegularExpression});
    const CountResult count = CountCommonWord(*console, "the", false);
    const CountResult expressionCount = CountCommonWord(*console, "\\bthe\\b", true);
    console.reset();
    double paintPlain = 0;
    double paintHighlighted = 0;
    PaintWithAndWithoutHighlights(paintPlain, paintHighlighted);

    const auto perLine = [](double Ms, int Lines) { return Ms * 1e6 / Lines; };
    std::printf("%-66s %10s %10s\n", "figure", "measured", "goal");
    std::printf("%-66s %10.2f %10s\n", "Find, term in the last of 1,000,000 lines (ms)", oursMs,
                "< 20");
    std::printf("%-66s %10.2f %10s\n", "  the same, match case (ms)", oursCaseMs, "< 20");
    std::printf("%-66s %10.2f %10s\n", "  the same, regular expression (ms, no goal)", oursRegexMs,
                "");
    for (const auto& [name, figures] : {std::pair{"back to back", backToBack},
                                        std::pair{"an event pass before each", afterEvents}}) {
        std::printf("%-66s %10.2f %10s\n", (std::string("Find, ") + name + " (ms)").c_str(),
                    figures.OursMs, "");
        std::printf("%-66s %10.2f %10s\n", "  memmem over one buffer of the same text (ms)",
                    figures.MemmemMs, "");
        std::printf("%-66s %10.2f %10s\n", "  ratio", figures.OursMs / figures.MemmemMs, "<= 1.5");
    }
    std::printf("%-66s %10.2f %10s\n", "QPlainTextEdit::find, last of 100,000 lines (ms)", peerMs,
                "");
    std::printf("%-66s %10.1f %10s\n", "  per line searched, peer / ours (times)",
                perLine(peerMs, PeerLines) / perLine(oursMs, OurLines), ">= 30");
    std::printf("%-66s %10.1f %10s\n", "  the same, match case (times)",
                perLine(peerCaseMs, PeerLines) / perLine(oursCaseMs, OurLines), ">= 30");
    std::printf("%-66s %10.0f %10s\n", "count of \"the\" in 1,000,000 lines, until shown (ms)",
                count.Milliseconds, "");
    std::printf("%-66s %10s %10s\n", "  count shown", count.Shown.c_str(), "");
    std::printf("%-66s %10.1f %10s\n", "  p99 input delay meanwhile (ms)", count.P99, "<= 20");
    std::printf("%-66s %10.0f %10s\n", "count of \\bthe\\b (expression) in 1,000,000 lines (ms)",
                expressionCount.Milliseconds, "");
    std::printf("%-66s %10s %10s\n", "  count shown", expressionCount.Shown.c_str(), "");
    std::printf("%-66s %10.1f %10s\n", "  p99 input delay meanwhile (ms)", expressionCount.P99,
                "<= 20");
    std::printf("%-66s %10.1f %10s\n", "one repaint, rows without matches highlighted (us)",
                paintPlain, "");
    std::printf("%-66s %10.1f %10s\n", "one repaint, every row with a highlighted match (us)",
                paintHighlighted, "");
    std::printf("%-66s %10.2f %10s\n", "  ratio", paintHighlighted / paintPlain, "<= 1.5");
    std::printf("\nGoals:\n");
    std::printf("  find in 1,000,000 lines under 20 ms: %s\n", Verdict(oursMs < 20));
    std::printf("  within 1.5 times memmem, back to back and after event passes: %s\n",
                Verdict(backToBack.OursMs <= 1.5 * backToBack.MemmemMs &&
                        afterEvents.OursMs <= 1.5 * afterEvents.MemmemMs));
    std::printf("  at least 30 times QPlainTextEdit per line searched: %s\n",
                Verdict(perLine(peerMs, PeerLines) / perLine(oursMs, OurLines) >= 30));
    std::printf("  p99 input delay while counting at most 20 ms: %s\n",
                Verdict(std::max(count.P99, expressionCount.P99) <= 20));
    std::printf("  highlighted rows paint within 1.5 times: %s\n",
                Verdict(paintHighlighted / paintPlain <= 1.5));
    return 0;
}
