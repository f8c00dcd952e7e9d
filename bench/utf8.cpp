// Times UTF-8 text in the console, interleaved in one run:
//   - TConsole::WriteLn with UTF-8 on, lines of mixed-language text (accents, Cyrillic, CJK),
//     against QPlainTextEdit::appendPlainText of the same text on a view of the pane's size,
//     font and wrap mode;
//   - TConsole::WriteLn of ASCII lines with UTF-8 on against the same with it off.
// Then the heap that 1,000,000 mixed-language lines take in a UTF-8 pane, against the pane's
// rule of 1.3 times the text bytes plus 32 bytes a line. Every variant processes events after
// each 1,000 lines, inside its timing.

#include "LineRounds.h"

#include <console/Console.h>
#include <vcl/Application.h>
#include <vcl/LineView.h>

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace bench;

using namespace console;

// More lines than the prepared pool is asked to hold, so the memory run at the end of main takes
// its index modulo LinesPerRound and repeats the texts.
constexpr std::size_t MemoryLines = 1'000'000;

// The first literal is split because a hex escape takes in every hex digit that follows: joined,
// \x9F and the letter e would be read as one escape too large for a char.
const char* const MixedWords[] = {"Gr\xC3\xBC\xC3\x9F"
                                  "e",
                                  "caf\xC3\xA9",
                                  "na\xC3\xAFve",
                                  "\xC3\xA9t\xC3\xA9",
                                  "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                                  "\xD0\xBC\xD0\xB8\xD1\x80",
                                  "\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xBA\xD0\xB0",
                                  "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                                  "\xE4\xB8\xAD\xE6\x96\x87",
                                  "\xE8\xA1\x8C",
                                  "status",
                                  "=",
                                  "ok",
                                  "line"};
const char* const AsciiWords[] = {"alpha", "coffee", "tea",   "journal", "console", "pane",
                                  "line",  "the",    "quick", "brown",   "fox",     "jumps"};

// Lines of 20 to about 90 bytes, some wider than the pane, all different; never cut inside a
// character.
template <std::size_t N>
std::vector<std::string> MakeLines(std::size_t Count, const char* const (&Words)[N]) {
    std::vector<std::string> lines;
    lines.reserve(Count);
    for (std::size_t i = 0; i < Count; ++i) {
        std::string line = "line " + std::to_string(i) + ":";
        const std::size_t length = 20 + i * 7919 % 71;
        for (std::size_t w = i; line.size() < length; w = w * 31 + 7)
            line += std::string(" ") + Words[w % N];
        lines.push_back(line);
    }
    return lines;
}

// The encoding is set before the console is shown or given a line, so all its text arrives under
// one setting.
TConsole* ShownConsole(vcl::TForm& Host, vcl::TTextEncoding Encoding) {
    auto* console = new TConsole(&Host);
    console->SetTextEncoding(Encoding);
    console->Show();
    return console;
}

std::size_t HeapInUse() {
    // Large blocks that malloc maps directly are counted in hblkhd and not in uordblks, so both
    // are needed. The fields are size_t, unlike the int fields of mallinfo, which wrap on large
    // heaps.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Affects the printed text only: a missed goal does not change the exit code.
const char* Verdict(bool Met) {
    return Met ? "met" : "NOT MET";
}

} // namespace

int main(int argc, char** argv) {
    vcl::TApplication application(argc, argv);
    const std::vector<std::string> mixed = MakeLines(LinesPerRound, MixedWords);
    const std::vector<std::string> ascii = MakeLines(LinesPerRound, AsciiWords);
    // Both conversions happen before any timing, so the variants measure taking a line and not
    // building its string type.
    std::vector<ConsoleString> mixedLines(mixed.begin(), mixed.end());
    std::vector<ConsoleString> asciiLines(ascii.begin(), ascii.end());
    std::vector<QString> qtLines;
    for (const std::string& line : mixed)
        qtLines.push_back(QString::fromStdString(line));

    vcl::TForm host(nullptr);
    // Each WriteLn variant has a console of its own, so no pane's content grows from another
    // variant's lines, and the two ASCII consoles are set up alike except for the encoding.
    TConsole* mixedConsole = ShownConsole(host, vcl::teUtf8);
    TConsole* asciiUtf8 = ShownConsole(host, vcl::teUtf8);
    TConsole* asciiLatin1 = ShownConsole(host, vcl::teLatin1);

    vcl::TMemo& pane = *mixedConsole->ConsoleForm()->Memo_Out;
    QPlainTextEdit peer;
    MatchPeerToPane(peer, pane);

    // The callables hold references to the consoles and pools, and index without a modulo, so i
    // must stay below LinesPerRound.
    Variant mixedWriteLn{"WriteLn, UTF-8, mixed-language",
                         [&](std::size_t i) { mixedConsole->WriteLn(mixedLines[i]); }};
    Variant append{"QPlainTextEdit, mixed-language",
                   [&](std::size_t i) { peer.appendPlainText(qtLines[i]); }};
    Variant asciiOn{"WriteLn, UTF-8, ASCII",
                    [&](std::size_t i) { asciiUtf8->WriteLn(asciiLines[i]); }};
    Variant asciiOff{"WriteLn, Latin-1, ASCII",
                     [&](std::size_t i) { asciiLatin1->WriteLn(asciiLines[i]); }};

    // Passed by pointer because the timings are read back from these same objects below.
    RunInterleaved({&mixedWriteLn, &append, &asciiOn, &asciiOff});

    std::size_t mixedBytes = 0;
    for (const std::string& line : mixed)
        mixedBytes += line.size();
    std::printf("%d rounds of %zu lines, mixed-language lines %.1f bytes on average; pane %dx%d "
                "px\n\n",
                Rounds, LinesPerRound, static_cast<double>(mixedBytes) / LinesPerRound,
                pane.Width(), pane.Height());
    std::printf("%-34s %14s %14s\n", "variant", "ns/line mean", "ns/line median");
    for (const Variant* v : {&mixedWriteLn, &append, &asciiOn, &asciiOff})
        std::printf("%-34s %14.0f %14.0f\n", v->Name, PerLine(*v), Median(v->RoundNanos));
    std::printf("\n%-58s %8s %8s\n", "ratio", "measured", "target");
    // Both ratios use the means, not the medians. At 30,000 ns against 1,000 ns a line the
    // speed-up is 30, which just meets the goal.
    const double speedUp = PerLine(append) / PerLine(mixedWriteLn);
    std::printf("%-58s %8.1f %8s %s\n", "mixed: appendPlainText / WriteLn (higher is better)",
                speedUp, ">= 30", Verdict(speedUp >= 30));
    const double asciiCost = PerLine(asciiOn) / PerLine(asciiOff);
    std::printf("%-58s %8.2f %8s %s\n", "ASCII: WriteLn UTF-8 on / off", asciiCost, "<= 1.2",
                Verdict(asciiCost <= 1.2));

    // Memory: heap growth while a UTF-8 pane takes 1,000,000 mixed-language lines.
    TConsole* big = ShownConsole(host, vcl::teUtf8);
    QCoreApplication::processEvents();
    // Read after the new console is shown and its pending events are handled, so the pools, the
    // earlier panes and the empty console are all in the baseline.
    const std::size_t before = HeapInUse();
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < MemoryLines; ++i) {
        big->WriteLn(mixedLines[i % LinesPerRound]);
        // The 2 is for CR LF, which the average printed earlier leaves out.
        textBytes += mixedLines[i % LinesPerRound].size() + 2;
        if ((i + 1) % LinesPerEventPass == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    // Converted before subtracting, since an unsigned difference would wrap to a huge number if
    // the heap had shrunk.
    const double used = static_cast<double>(HeapInUse()) - static_cast<double>(before);
    // A total for all lines: at 60 bytes a line with CR LF, 1.3 x 60 + 32 allows 110 bytes a line,
    // or 110 MB.
    const double allowed =
        1.3 * static_cast<double>(textBytes) + 32.0 * static_cast<double>(MemoryLines);
    std::printf("\nMemory (heap in use, mallinfo2) at %zu mixed-language lines, text %.1f bytes a "
                "line with CR LF:\n  %.1f bytes a line; allowed 1.3 x text + 32 = %.1f: %s\n",
                MemoryLines, static_cast<double>(textBytes) / MemoryLines, used / MemoryLines,
                allowed / MemoryLines, Verdict(used <= allowed));
    return 0;
}
