// A flood of lines from worker threads, and how the GUI thread answers meanwhile:
//   - TConsole::WriteLn called on 1 and on 4 worker threads, 2,000,000 lines in all, and on 4
//     with the journal on;
//   - QPlainTextEdit fed through a queued signal per line (the usual Qt way), and
//     QPlainTextEdit fed in batches that a 10 ms timer takes from a locked list, on 4 threads
//     with fewer lines, for the time that QPlainTextEdit takes per line;
//   - a QListView over a list model (ListPeer.h) fed in batches that a 10 ms timer takes from a
//     locked list, on 1 and on 4 threads, with as many lines as ours; these floods and ours on
//     1 and 4 threads run in rounds, in turn, and are compared by their medians;
//   - the floor: a std::vector<std::string> that writers push into under a mutex and a 1 ms
//     timer drains into a hand-written log view (LogView.h), on 1 and 4 threads, in the same
//     rounds.
// While the workers write, a thread posts a key press to the input line every 5 ms; the delay
// from posting to handling is its responsiveness. Also measured: the time until the last line
// is shown, the peak growth of resident memory, and that every line is shown once, in each
// writer's order.

#include "KeyProbe.h"
#include "ListPeer.h"
#include "LogView.h"

#include <console/Console.h>
#include <vcl/Application.h>
#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace console;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int OurLines = 2'000'000;
constexpr int PeerLines = 100'000;

std::string Numbered(int Writer, int Index) {
    char line[64];
    std::snprintf(line, sizeof line, "%d:%07d the quick brown fox jumps over", Writer, Index);
    return line;
}

// Whether Lines holds every writer's lines once, each writer's in order.
bool EveryLineInOrder(const std::function<std::string(int)>& Line, int Count, int Writers) {
    if (Count != (Count / Writers) * Writers)
        return false;
    std::vector<int> next(static_cast<std::size_t>(Writers), 0);
    for (int i = 0; i < Count; ++i) {
        const std::string line = Line(i);
        const int writer = line.empty() ? -1 : line[0] - '0';
        if (writer < 0 || writer >= Writers)
            return false;
        if (line != Numbered(writer, next[static_cast<std::size_t>(writer)]++))
            return false;
    }
    return std::all_of(next.begin(), next.end(), [&](int n) { return n == Count / Writers; });
}

long ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

struct Result {
    std::string Name;
    int Writers = 0;
    int Lines = 0;
    double Seconds = 0;
    double P50 = 0, P99 = 0, Max = 0;
    double PeakMiB = 0;
    double TextMiB = 0; // the text shown, line breaks included
    bool InOrder = false;
    double LinesPerSecond() const { return Lines / Seconds; }
};

// Starts Writers threads that call WriteLine for their share of Lines, and runs the event loop
// until Shown() reaches Lines, probing keys at Input and sampling memory meanwhile.
Result Flood(const std::string& Name, int Writers, int Lines, QWidget* Input,
             const std::function<void(const std::string&)>& WriteLine,
             const std::function<int()>& Shown) {
    malloc_trim(0);
    const long baseline = ResidentBytes();
    long peak = baseline;
    Result result{Name, Writers, Lines};
    bench::KeyProbe probe(Input);
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < Writers; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < Lines / Writers; ++i)
                WriteLine(Numbered(w, i));
        });
    }
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        peak = std::max(peak, ResidentBytes());
        if (Shown() >= Lines)
            loop.quit();
    });
    check.start(1);
    loop.exec();
    result.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (std::thread& t : threads)
        t.join();
    probe.Finish();
    result.P50 = probe.Percentile(0.5);
    result.P99 = probe.Percentile(0.99);
    result.Max = probe.Percentile(1.0);
    result.PeakMiB = static_cast<double>(peak - baseline) / (1024.0 * 1024.0);
    return result;
}

// Runs Variant with the platform's accessibility on, as while a screen reader listens, so that
// the pane gathers and announces what it shows.
Result WithAccessibility(const std::function<Result()>& Variant) {
    QPlatformAccessibility* accessibility =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (accessibility)
        accessibility->setActive(true);
    Result result = Variant();
    if (accessibility)
        accessibility->setActive(false);
    result.Name += accessibility ? ", accessibility on" : ", NO accessibility";
    return result;
}

// The lines of a line file.
std::vector<std::string> LineFileLines(const std::string& Name) {
    std::ifstream file(Name, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

enum class Journal { Off, On };

// With the journal on, every line must be in the journal, in order, as well as in the pane.
Result OurConsole(int Writers, Journal Logging = Journal::Off) {
    vcl::TForm host(nullptr);
    auto* console = new TConsole(&host);
    console->SetWidth(640);
    console->SetHeight(480);
    console->Show();
    QTemporaryDir folder;
    const std::string journal = folder.filePath("journal.txt").toStdString();
    if (Logging == Journal::On) {
        console->SetJournal(journal);
        console->SetLogging(true);
    }
    TConsoleForm& window = *console->ConsoleForm();
    vcl::TStrings& lines = *window.Memo_Out->Lines();
    Result result = Flood(
        Logging == Journal::On ? "TConsole::WriteLn, journal on" : "TConsole::WriteLn", Writers,
        OurLines, window.Edit_In->ComboBox()->lineEdit(),
        [console](const std::string& Line) { console->WriteLn(Line); },
        [&lines] { return lines.Count(); });
    result.InOrder =
        EveryLineInOrder([&](int i) { return lines.Strings(i); }, lines.Count(), Writers);
    if (Logging == Journal::On) {
        const std::vector<std::string> logged = LineFileLines(journal);
        result.InOrder =
            result.InOrder && static_cast<int>(logged.size()) == lines.Count() &&
            EveryLineInOrder([&](int i) { return logged[static_cast<std::size_t>(i)]; },
                             static_cast<int>(logged.size()), Writers);
    }
    result.TextMiB = window.Memo_Out->GetTextLen() / (1024.0 * 1024.0);
    return result;
}

// A window with a QPlainTextEdit of the console pane's size and font, and an input line.
struct PeerWindow {
    PeerWindow() {
        auto* layout = new QVBoxLayout(&Window);
        Output = new QPlainTextEdit;
        Output->setReadOnly(true);
        Output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        Input = new QLineEdit;
        layout->addWidget(Output);
        layout->addWidget(Input);
        Window.resize(640, 480);
        Window.show();
    }

    bool InOrder(int Writers) const {
        const QTextDocument& document = *Output->document();
        std::vector<std::string> lines;
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
            lines.push_back(b.text().toStdString());
        return EveryLineInOrder([&](int i) { return lines[static_cast<std::size_t>(i)]; },
                                static_cast<int>(lines.size()), Writers);
    }

    QWidget Window;
    QPlainTextEdit* Output;
    QLineEdit* Input;
};

Result QueuedSignalPeer(int Writers) {
    PeerWindow peer;
    QObject receiver;
    int shown = 0;
    Result result = Flood(
        "QPlainTextEdit, queued signal per line", Writers, PeerLines, peer.Input,
        [&](const std::string& Line) {
            QMetaObject::invokeMethod(
                &receiver,
                [&, text = QString::fromLatin1(Line.data(), static_cast<qsizetype>(Line.size()))] {
                    peer.Output->appendPlainText(text);
                    ++shown;
                },
                Qt::QueuedConnection);
        },
        [&] { return shown; });
    result.InOrder = peer.InOrder(Writers);
    return result;
}

Result TimerBatchPeer(int Writers) {
    PeerWindow peer;
    std::mutex mutex;
    QStringList pending;
    int shown = 0;
    QTimer take;
    QObject::connect(&take, &QTimer::timeout, [&] {
        QStringList batch;
        {
            std::lock_guard lock(mutex);
            batch.swap(pending);
        }
        if (batch.isEmpty())
            return;
        peer.Output->appendPlainText(batch.join('\n'));
        shown += static_cast<int>(batch.size());
    });
    take.start(10);
    Result result = Flood(
        "QPlainTextEdit, batches from a 10 ms timer", Writers, PeerLines, peer.Input,
        [&](const std::string& Line) {
            QString text = QString::fromLatin1(Line.data(), static_cast<qsizetype>(Line.size()));
            std::lock_guard lock(mutex);
            pending.push_back(std::move(text));
        },
        [&] { return shown; });
    result.InOrder = peer.InOrder(Writers);
    return result;
}

// A window with the list view peer of the console pane's size and font, and an input line.
struct ListPeerWindow {
    ListPeerWindow() {
        auto* layout = new QVBoxLayout(&Window);
        Input = new QLineEdit;
        Peer.View.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        layout->addWidget(&Peer.View);
        layout->addWidget(Input);
        Window.resize(640, 480);
        Window.show();
    }
    QWidget Window;
    bench::ListPeer Peer; // after Window: its view leaves the window before the window goes
    QLineEdit* Input;
};

Result TimerBatchListPeer(int Writers) {
    ListPeerWindow window;
    std::mutex mutex;
    std::vector<std::string> pending;
    QTimer take;
    QObject::connect(&take, &QTimer::timeout, [&] {
        {
            std::lock_guard lock(mutex);
            window.Peer.Pending.swap(pending);
        }
        window.Peer.Flush();
    });
    take.start(10);
    Result result = Flood(
        "QListView, batches from a 10 ms timer", Writers, OurLines, window.Input,
        [&](const std::string& Line) {
            std::lock_guard lock(mutex);
            pending.push_back(Line);
        },
        [&] { return window.Peer.Model.rowCount({}); });
    const std::vector<std::string>& lines = window.Peer.Model.Lines();
    result.InOrder = EveryLineInOrder([&](int i) { return lines[static_cast<std::size_t>(i)]; },
                                      static_cast<int>(lines.size()), Writers);
    return result;
}

Result MutexVectorFloor(int Writers) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new bench::LogView(bench::LogView::Pacing::Every16ms);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* input = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(input);
    window.resize(640, 480);
    window.show();
    std::mutex mutex;
    std::vector<std::string> pending;
    std::vector<std::string> batch;
    QTimer take;
    QObject::connect(&take, &QTimer::timeout, [&] {
        {
            std::lock_guard lock(mutex);
            batch.swap(pending);
        }
        for (const std::string& line : batch)
            view->Add(line);
        batch.clear();
    });
    take.start(1);
    Result result = Flood(
        "std::vector under a mutex, 1 ms drain", Writers, OurLines, input,
        [&](const std::string& Line) {
            std::lock_guard lock(mutex);
            pending.push_back(Line);
        },
        [&] { return static_cast<int>(view->Count()); });
    result.InOrder = EveryLineInOrder(
        [&](int i) { return std::string(view->Line(static_cast<std::size_t>(i))); },
        static_cast<int>(view->Count()), Writers);
    return result;
}

void Print(const Result& R) {
    std::printf("%-44s %2d %9d %8.2f %11.0f %7.1f %7.1f %7.1f %8.1f  %s\n", R.Name.c_str(),
                R.Writers, R.Lines, R.Seconds, R.LinesPerSecond(), R.P50, R.P99, R.Max, R.PeakMiB,
                R.InOrder ? "yes" : "NO");
    std::fflush(stdout);
}

// Rounds of the floods compared with the list view, ours and the peer's in turn, so that the
// machine's load at one moment does not decide the ratio.
constexpr int Rounds = 5;

// The round of median throughput.
Result Median(std::vector<Result> Rounds) {
    std::sort(Rounds.begin(), Rounds.end(), [](const Result& A, const Result& B) {
        return A.LinesPerSecond() < B.LinesPerSecond();
    });
    return Rounds[Rounds.size() / 2];
}

double WorstP99(const std::vector<Result>& Rounds) {
    return std::max_element(Rounds.begin(), Rounds.end(),
                            [](const Result& A, const Result& B) { return A.P99 < B.P99; })
        ->P99;
}

bool AllInOrder(const std::vector<Result>& Rounds) {
    return std::all_of(Rounds.begin(), Rounds.end(), [](const Result& R) { return R.InOrder; });
}

} // namespace

int main(int argc, char** argv) {
    vcl::TApplication app(argc, argv);
    std::printf("%-44s %2s %9s %8s %11s %7s %7s %7s %8s  %s\n", "variant", "w", "lines", "s",
                "lines/s", "p50 ms", "p99 ms", "max ms", "peak MiB", "all in order");
    std::vector<Result> ones, fours, listOnes, listFours, floorOnes, floorFours;
    const auto keep = [](std::vector<Result>& Into, Result Round) {
        Print(Round);
        Into.push_back(std::move(Round));
    };
    for (int round = 0; round < Rounds; ++round) {
        keep(ones, OurConsole(1));
        keep(listOnes, TimerBatchListPeer(1));
        keep(fours, OurConsole(4));
        keep(listFours, TimerBatchListPeer(4));
        keep(floorOnes, MutexVectorFloor(1));
        keep(floorFours, MutexVectorFloor(4));
    }
    const Result one = Median(ones);
    const Result four = Median(fours);
    const Result listOne = Median(listOnes);
    const Result listFour = Median(listFours);
    const Result floorOne = Median(floorOnes);
    const Result floorFour = Median(floorFours);
    const Result accessible = WithAccessibility([] { return OurConsole(4); });
    Print(accessible);
    const Result journalled = OurConsole(4, Journal::On);
    Print(journalled);
    const Result batched = TimerBatchPeer(4);
    Print(batched);
    const Result queued = QueuedSignalPeer(4);
    Print(queued);

    std::printf("\n%-62s %9s %9s\n", "figure", "measured", "target");
    std::printf("%-62s %9.1f %9s\n", "p99 input delay, 4 writers, worst round (ms)",
                WorstP99(fours), "<= 20");
    std::printf("%-62s %9.1f %9s\n", "p99 input delay, 1 writer, worst round (ms)", WorstP99(ones),
                "<= 20");
    std::printf("%-62s %9.2f %9s\n", "p99 input delay, accessibility on / off, 4 writers",
                accessible.P99 / four.P99, "<= 1.2");
    std::printf("%-62s %9.0f %9s\n", "lines a second end to end, 4 writers", four.LinesPerSecond(),
                ">= 1e6");
    std::printf("%-62s %9.2f %9s\n", "throughput with the journal / without, 4 writers",
                journalled.LinesPerSecond() / four.LinesPerSecond(), ">= 0.5");
    std::printf("%-62s %9s %9s\n", "every line in the journal, in order, 4 writers",
                journalled.InOrder ? "yes" : "NO", "yes");
    std::printf("%-62s %9.1f %9s\n", "throughput / queued-signal QPlainTextEdit, 4 writers",
                four.LinesPerSecond() / queued.LinesPerSecond(), ">= 20");
    std::printf("%-62s %9.1f\n", "throughput / 10 ms batched QPlainTextEdit, 4 writers",
                four.LinesPerSecond() / batched.LinesPerSecond());
    const double listRatioOne = one.LinesPerSecond() / listOne.LinesPerSecond();
    const double listRatioFour = four.LinesPerSecond() / listFour.LinesPerSecond();
    std::printf("%-62s %9.2f %9s\n", "throughput / 10 ms batched QListView, 1 writer, median",
                listRatioOne, ">= 1.2");
    std::printf("%-62s %9.2f %9s\n", "throughput / 10 ms batched QListView, 4 writers, median",
                listRatioFour, ">= 1.2");
    const double floorRatioOne = one.LinesPerSecond() / floorOne.LinesPerSecond();
    std::printf("%-62s %9.2f %9s\n", "throughput / mutex-and-vector floor, 1 writer, median",
                floorRatioOne, ">= 1");
    std::printf("%-62s %9.2f\n", "throughput / mutex-and-vector floor, 4 writers, median",
                four.LinesPerSecond() / floorFour.LinesPerSecond());
    std::printf("%-62s %9.1f %9s\n", "peak memory growth per line shown, 4 writers (bytes)",
                four.PeakMiB * 1024 * 1024 / four.Lines, "bounded");
    std::printf("%-62s %9.2f\n", "peak memory growth / text shown, 4 writers",
                four.PeakMiB / four.TextMiB);
    const bool met =
        WorstP99(fours) <= 20 && WorstP99(ones) <= 20 && four.LinesPerSecond() >= 1e6 &&
        four.LinesPerSecond() / queued.LinesPerSecond() >= 20 && AllInOrder(ones) &&
        AllInOrder(fours) && AllInOrder(floorOnes) && AllInOrder(floorFours) &&
        floorRatioOne >= 1 && listRatioOne >= 1.2 && listRatioFour >= 1.2 &&
        journalled.LinesPerSecond() >= 0.5 * four.LinesPerSecond() && journalled.InOrder;
    std::printf("\n%s\n", met ? "all targets met" : "SOME TARGETS MISSED");
    return 0;
}
