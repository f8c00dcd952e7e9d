// Times the output pane's text store where it drops lines: a pane capped at 100,000 lines
// against the same pane uncapped, interleaved, and against QPlainTextEdit with a block cap in the
// same run; measures what the store keeps per line against the floor of text plus an offset; and
// times edits inside 1,000,000 lines against the same store appending a line.

#include <vcl/Application.h>
#include <vcl/LineBuffer.h>
#include <vcl/LineView.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WindowHeight = 480;
constexpr int FontPixels = 13;
constexpr int EventsEvery = 1000;
constexpr std::size_t Cap = 100'000;
constexpr int Rounds = 3;

double Seconds(Clock::duration D) {
    return std::chrono::duration<double>(D).count();
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

const char* Verdict(bool Met) {
    return Met ? "met" : "NOT MET";
}

std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Console-like lines of 20 to 120 characters, a pool that the runs cycle through.
std::vector<std::string> MakeLines(std::size_t Count) {
    static const char* const words[] = {"the",     "value", "of",     "connection", "request",
                                        "error",   "ok",    "retry",  "server",     "client",
                                        "waiting", "for",   "status", "bytes",      "written"};
    std::mt19937 random(42);
    std::uniform_int_distribution<int> length(20, 120);
    std::uniform_int_distribution<int> word(0, static_cast<int>(std::size(words)) - 1);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < Count; ++i) {
        const auto target = static_cast<std::size_t>(length(random));
        std::string line = std::to_string(i) + ":";
        while (line.size() < target)
            line += std::string(" ") + words[word(random)];
        line.resize(target);
        lines.push_back(std::move(line));
    }
    return lines;
}

void ShowWindow(QWidget& Widget, int Width) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(FontPixels);
    Widget.setFont(font);
    Widget.resize(Width, WindowHeight);
    Widget.show();
    if (!QTest::qWaitForWindowExposed(&Widget))
        std::fprintf(stderr, "window not exposed\n");
    QCoreApplication::processEvents();
}

std::unique_ptr<vcl::TMemo> MakeMemo(bool Wrap, int Width = 640) {
    auto memo = std::make_unique<vcl::TMemo>(nullptr);
    memo->SetReadOnly(true);
    memo->SetWordWrap(Wrap);
    memo->SetScrollBars(Wrap ? vcl::ssVertical : vcl::ssBoth);
    ShowWindow(*memo->Widget(), Width);
    return memo;
}

// Seconds per line for Count calls of Add, with events processed every EventsEvery calls.
double TimePerLine(const std::function<void(std::size_t)>& Add, std::size_t From,
                   std::size_t Count) {
    const auto start = Clock::now();
    for (std::size_t i = From; i < From + Count; ++i) {
        Add(i);
        if ((i + 1) % EventsEvery == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return Seconds(Clock::now() - start) / static_cast<double>(Count);
}

// A pane holding Cap lines takes Count more, capped or not.
double TimeOurs(const std::vector<std::string>& Pool, bool Capped, std::size_t Count) {
    auto memo = MakeMemo(true);
    vcl::TStrings& lines = *memo->Lines();
    if (Capped)
        memo->SetMaxLines(Cap);
    const auto add = [&](std::size_t i) { lines.Add(Pool[i % Pool.size()]); };
    TimePerLine(add, 0, Cap);
    return TimePerLine(add, Cap, Count);
}

double TimePeer(const std::vector<QString>& Pool, std::size_t Count) {
    auto edit = std::make_unique<QPlainTextEdit>();
    edit->setReadOnly(true);
    edit->setMaximumBlockCount(static_cast<int>(Cap));
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ShowWindow(*edit, 640);
    const auto add = [&](std::size_t i) { edit->appendPlainText(Pool[i % Pool.size()]); };
    TimePerLine(add, 0, Cap);
    return TimePerLine(add, Cap, Count);
}

// Heap in use per line beyond what was in use before, after adding Count lines of Length
// characters, without or with wrapping (in a window wide enough that lines of 80 do not wrap).
double BytesPerLine(bool Wrap, std::size_t Count, std::size_t Length = 80) {
    const std::string line(Length, 'x');
    const std::size_t before = HeapInUse();
    double perLine = 0;
    {
        auto memo = MakeMemo(Wrap, 1000);
        vcl::TStrings& lines = *memo->Lines();
        for (std::size_t i = 0; i < Count; ++i) {
            lines.Add(line);
            if ((i + 1) % EventsEvery == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        perLine = (static_cast<double>(HeapInUse()) - static_cast<double>(before)) /
                  static_cast<double>(Count);
    }
    return perLine;
}

// Milliseconds for Edit on a store of Count lines of 80 characters, made anew for each of Rounds
// runs (median), wrapped at 100 characters or not.
double EditMs(bool Wrap, std::size_t Count, const std::function<void(vcl::LineBuffer&)>& Edit) {
    std::vector<double> times;
    for (int r = 0; r < Rounds; ++r) {
        vcl::LineBuffer buffer;
        buffer.SetWordWrap(Wrap);
        buffer.SetWrapWidth(100);
        const std::string line(80, 'x');
        for (std::size_t i = 0; i < Count; ++i)
            buffer.Add(line);
        buffer.DisplayCount();
        const auto start = Clock::now();
        Edit(buffer);
        buffer.DisplayCount();
        times.push_back(Seconds(Clock::now() - start) * 1e3);
    }
    return Median(times);
}

void TimeEdits() {
    constexpr std::size_t count = 1'000'000;
    const std::string tenLines = "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj";
    struct TEdit {
        const char* Name;
        std::function<void(vcl::LineBuffer&)> Edit;
    };
    const TEdit edits[] = {
        {"Add a line at the end (the reference)", [](vcl::LineBuffer& B) { B.Add("end"); }},
        {"Insert(0, \"top\")", [](vcl::LineBuffer& B) { B.Insert(0, "top"); }},
        {"Insert(0, 10 lines)", [&](vcl::LineBuffer& B) { B.Insert(0, tenLines); }},
        {"Insert 10 lines at line 400,000",
         [&](vcl::LineBuffer& B) { B.Insert(B.LineStart(400'000) + 5, tenLines); }},
        {"Insert 10 lines at line 600,000",
         [&](vcl::LineBuffer& B) { B.Insert(B.LineStart(600'000) + 5, tenLines); }},
        {"Remove 3 bytes of line 500,000",
         [](vcl::LineBuffer& B) { B.Remove(B.LineStart(500'000) + 5, B.LineStart(500'000) + 8); }},
        {"Remove lines 700,000 to 700,009",
         [](vcl::LineBuffer& B) { B.Remove(B.LineStart(700'000), B.LineStart(700'010)); }},
        {"DeleteDisplayLine a third of the way down",
         [](vcl::LineBuffer& B) { B.DeleteDisplayLine(B.DisplayCount() / 3); }},
    };
    std::printf("\nEdits in %zu lines of 80 characters, ms (median of %d runs), against adding a "
                "line:\n",
                count, Rounds);
    for (bool wrap : {false, true}) {
        std::printf("  wrap %s:\n", wrap ? "on at 100" : "off");
        double reference = 0;
        for (const TEdit& e : edits) {
            const double ms = EditMs(wrap, count, e.Edit);
            if (reference == 0)
                reference = ms;
            std::printf("    %-45s %9.3f ms  %8.0fx adding\n", e.Name, ms, ms / reference);
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::TApplication application(argc, argv);
    const std::vector<std::string> pool = MakeLines(Cap);
    std::vector<QString> peerPool;
    for (const std::string& line : pool)
        peerPool.push_back(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));

    std::printf("Text store benchmark: %s platform, window 640x%d, events every %d lines\n",
                qPrintable(QGuiApplication::platformName()), WindowHeight, EventsEvery);
    TimeEdits();
    std::printf("\n");

    // Per line once the cap is reached: every line added drops one.
    constexpr std::size_t capped = 1'000'000;
    constexpr std::size_t uncapped = 100'000;
    constexpr std::size_t peerLines = 20'000;
    std::vector<double> oursCapped, oursUncapped, peer;
    // The peer's rounds follow all of ours, so that the capped and the uncapped pane start from
    // like heaps: a destroyed QPlainTextEdit leaves a large one behind, and in rounds of all three
    // only the capped pane would follow it.
    for (int r = 0; r < Rounds; ++r) {
        oursCapped.push_back(TimeOurs(pool, true, capped));
        oursUncapped.push_back(TimeOurs(pool, false, uncapped));
    }
    for (int r = 0; r < Rounds; ++r)
        peer.push_back(TimePeer(peerPool, peerLines));
    const double cappedUs = Median(oursCapped) * 1e6;
    const double uncappedUs = Median(oursUncapped) * 1e6;
    const double peerUs = Median(peer) * 1e6;
    std::printf("Per line at a cap of %zu lines (median of %d runs):\n", Cap, Rounds);
    std::printf("  ours capped, %zu more lines:       %8.3f us\n", capped, cappedUs);
    std::printf("  ours uncapped, %zu more lines:       %8.3f us   capped / uncapped %.2fx, "
                "goal at most 1.2x: %s\n",
                uncapped, uncappedUs, cappedUs / uncappedUs, Verdict(cappedUs <= 1.2 * uncappedUs));
    std::printf("  QPlainTextEdit with setMaximumBlockCount(%zu), %zu more lines: %8.3f us   "
                "%.0fx ours, goal at least 30x: %s\n",
                Cap, peerLines, peerUs, peerUs / cappedUs, Verdict(peerUs >= 30 * cappedUs));
    std::fflush(stdout);

    // Memory through the cap: what is in use once the cap is first reached, and at the end.
    {
        constexpr std::size_t through = 10'000'000;
        const std::size_t before = HeapInUse();
        auto memo = MakeMemo(true);
        memo->SetMaxLines(Cap);
        vcl::TStrings& lines = *memo->Lines();
        const auto add = [&](std::size_t i) { lines.Add(pool[i % pool.size()]); };
        TimePerLine(add, 0, Cap);
        const double atCap = static_cast<double>(HeapInUse()) - static_cast<double>(before);
        TimePerLine(add, Cap, through - Cap);
        const double atEnd = static_cast<double>(HeapInUse()) - static_cast<double>(before);
        std::printf("\nMemory (heap in use, mallinfo2), %zu lines through a cap of %zu:\n", through,
                    Cap);
        std::printf("  at the first %zu lines %.1f MB, at the end %.1f MB: %.3fx, goal at most "
                    "1.1x: %s\n",
                    Cap, atCap / 1e6, atEnd / 1e6, atEnd / atCap, Verdict(atEnd <= 1.1 * atCap));
    }

    // What the store keeps per line beyond the text: the floor is the text and an 8-byte offset.
    {
        constexpr std::size_t count = 1'000'000;
        constexpr double floor = 80 + 8;
        std::printf("\nMemory (heap in use, mallinfo2) at %zu lines of 80 characters, floor %.0f "
                    "bytes a line (text and an 8-byte offset):\n",
                    count, floor);
        for (bool wrap : {false, true}) {
            const double perLine = BytesPerLine(wrap, count);
            std::printf("  wrap %-3s %.1f bytes a line, %.3fx the floor, goal at most 1.1x: %s\n",
                        wrap ? "on" : "off", perLine, perLine / floor,
                        Verdict(perLine <= 1.1 * floor));
        }
        std::printf("  (with wrap on, a pane in which lines do wrap keeps 8 bytes a line more: "
                    "the display lines per line)\n");
        // Lines longer than half a chunk of the store, which cannot share one.
        constexpr std::size_t longCount = 2'000;
        constexpr std::size_t longLength = 33'000;
        const double perLong = BytesPerLine(false, longCount, longLength);
        const double longFloor = longLength + 8;
        std::printf("  %zu lines of %zu characters, wrap off: %.0f bytes a line, %.3fx the floor, "
                    "goal at most 1.1x: %s\n",
                    longCount, longLength, perLong, perLong / longFloor,
                    Verdict(perLong <= 1.1 * longFloor));
    }
    return 0;
}
