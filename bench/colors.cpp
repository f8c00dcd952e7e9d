// SGR colours in the console's pane, against their peer and against plain lines, in one run:
//   - 100,000 lines of 2 to 4 coloured runs each: TConsole::WriteLn with AnsiColors, against
//     QPlainTextEdit given the same runs, already split, as QTextCharFormats through a
//     QTextCursor, on a view of the pane's size, font and wrap mode;
//   - plain lines: WriteLn with AnsiColors on against off;
//   - memory: heap growth while a shown pane with AnsiColors takes 1,000,000 coloured lines.
// Rounds interleave the variants; every variant processes events after each 1,000 lines,
// inside its timing.

#include "LineRounds.h"

#include "AnsiPalette.h"
#include "AnsiText.h"
#include <console/Console.h>
#include <vcl/Application.h>
#include <vcl/LineView.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace bench;

using namespace console;

// Sizes both the prepared texts and the divisor in NanosPerLine, so rounds run and rounds prepared
// stay in step. The variant order flips after each round, so with five rounds the first order runs
// three times and the reverse twice.
constexpr int ColourRounds = 5;
constexpr std::size_t ColourLinesPerRound = 20'000; // 100,000 lines a variant in all
constexpr std::size_t MemoryLines = 1'000'000;

const char* const Words[] = {"error:", "warning:", "note:", "src/main.cpp:12:", "expected",
                             "';'",    "before",   "token", "passed",           "failed"};
// Plain, bold, 256-colour, RGB and underlined sequences are mixed so that different kinds of style
// get parsed. The list is indexed modulo its size, so entries can be added or removed as long as
// one remains.
const char* const Colours[] = {"\x1b[31m",       "\x1b[1;33m",           "\x1b[32m",
                               "\x1b[38;5;208m", "\x1b[38;2;40;90;200m", "\x1b[4;36m"};

// A line of plain words with 2 to 4 coloured runs among them, each ended by a reset.
std::string ColouredLine(std::size_t I) {
    std::string line = "line " + std::to_string(I) + ":";
    // Gives 2, 3 or 4 runs depending only on I, so the same index produces the same line again.
    // For I = 1 there are 3 runs: colours 1, 2 and 3 on "token", "passed" and "failed", with plain
    // words 3, 8 and 3 after them.
    const std::size_t runs = 2 + I % 3;
    for (std::size_t r = 0; r < runs; ++r) {
        line += ' ';
        line += Colours[(I + r) % std::size(Colours)];
        line += Words[(I * 7 + r) % std::size(Words)];
        line += "\x1b[0m ";
        line += Words[(I * 3 + r * 5) % std::size(Words)];
    }
    return line;
}

std::string PlainLine(std::size_t I) {
    std::string line = "line " + std::to_string(I) + ":";
    for (std::size_t w = I; line.size() < 20 + I * 7919 % 60; w = w * 31 + 7)
        line += std::string(" ") + Words[w % std::size(Words)];
    return line;
}

// The runs of a parsed line as the peer takes them: text pieces, each with its format.
struct PeerLine {
    // In text order and without gaps: unstyled stretches are pieces too, with a format that sets
    // nothing, so joining the texts gives back the whole line.
    std::vector<std::pair<QString, QTextCharFormat>> Pieces;
};

// Sets only what the style asks for. A default colour leaves the foreground unset, so the peer
// draws that text in its own text colour.
QTextCharFormat FormatOf(const vcl::TAnsiStyle& Style) {
    QTextCharFormat format;
    const vcl::TAnsiColor color = vcl::ShownForeground(Style);
    if (color.Kind != vcl::TAnsiColor::Default)
        format.setForeground(QColor::fromRgb(
            static_cast<QRgb>(vcl::AnsiColorRgb(color, vcl::TAnsiBackground::Light))));
    if (Style.Attributes & vcl::aaBold)
        format.setFontWeight(QFont::Bold);
    if (Style.Attributes & vcl::aaUnderline)
        format.setFontUnderline(true);
    return format;
}

// A run lasts until the next one starts, so text is cut at each start and takes the style in force
// before it. With the text "ab cd" and one red run at 3, the pieces are "ab " without a style and
// "cd" in red. The runs must be in ascending order of Start.
PeerLine ToPeer(const vcl::TAnsiLine& Line) {
    PeerLine peer;
    std::size_t start = 0;
    vcl::TAnsiStyle style;
    const auto piece = [&](std::size_t End) {
        // A run at offset 0, or two at the same offset, would make an empty piece. It is skipped,
        // and of two styles at one place the later one counts.
        if (End > start)
            peer.Pieces.emplace_back(
                QString::fromLatin1(Line.Text.data() + start, static_cast<qsizetype>(End - start)),
                FormatOf(style));
        start = End;
    };
    for (const vcl::TAnsiRun& run : Line.Runs) {
        piece(run.Start);
        style = run.Style;
    }
    // Closes the text after the last run start, which would otherwise be lost. A line without runs
    // becomes one unstyled piece here, and an empty line gets none.
    piece(Line.Text.size());
    return peer;
}

// Unlike Variant, whose index restarts with each round, Add here receives an index that runs on
// through all rounds.
struct Timed {
    const char* Name;
    std::function<void(std::size_t)> Add;
    double Seconds = 0;
};

void Round(Timed& T, std::size_t Round) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < ColourLinesPerRound; ++i) {
        T.Add(Round * ColourLinesPerRound + i);
        // The round length is a multiple of the pass length, so the last pass follows the last
        // line and the events it handles are charged to this variant, not to the next.
        if ((i + 1) % LinesPerEventPass == 0)
            QCoreApplication::processEvents();
    }
    T.Seconds += std::chrono::duration<double>(Clock::now() - start).count();
}

double NanosPerLine(const Timed& T) {
    return T.Seconds * 1e9 / (ColourRounds * ColourLinesPerRound);
}

// Adds the blocks that malloc mapped separately to those in its arenas. Large buffers usually get
// a mapping of their own and would be missing from the first figure.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TConsole* ShownConsole(vcl::TForm& Host, bool AnsiColors) {
    auto* console = new TConsole(&Host);
    console->SetAnsiColors(AnsiColors);
    console->Show();
    return console;
}

} // namespace

int main(int argc, char** argv) {
    vcl::TApplication application(argc, argv);
    // Every text is built, parsed and split before timing starts, so the rounds measure only how
    // each view takes its lines. The peer does no parsing at all.
    const std::size_t count = ColourRounds * ColourLinesPerRound;
    std::vector<ConsoleString> coloured;
    std::vector<PeerLine> peerLines;
    std::vector<ConsoleString> plain;
    std::size_t runs = 0;
    for (std::size_t i = 0; i < count; ++i) {
        coloured.emplace_back(ColouredLine(i));
        const vcl::TAnsiLine parsed = vcl::ParseAnsiLine(coloured.back().str());
        runs += parsed.Runs.size();
        peerLines.push_back(ToPeer(parsed));
        plain.emplace_back(PlainLine(i));
    }

    vcl::TForm host(nullptr);
    // Each variant has a view of its own, so none grows from another's lines, and the two plain
    // panes differ only in AnsiColors.
    TConsole* colours = ShownConsole(host, true);
    TConsole* plainOn = ShownConsole(host, true);
    TConsole* plainOff = ShownConsole(host, false);
    QPlainTextEdit peer;
    MatchPeerToPane(peer, *colours->ConsoleForm()->Memo_Out);
    QTextCursor cursor(peer.document());

    Timed writeLn{"WriteLn, AnsiColors, coloured lines",
                  [&](std::size_t i) { colours->WriteLn(coloured[i]); }};
    Timed formats{"QPlainTextEdit, QTextCursor formats", [&](std::size_t i) {
                      cursor.movePosition(QTextCursor::End);
                      if (i > 0)
                          cursor.insertBlock();
                      for (const auto& [text, format] : peerLines[i].Pieces)
                          cursor.insertText(text, format);
                  }};
    Timed on{"WriteLn, AnsiColors on, plain lines",
             [&](std::size_t i) { plainOn->WriteLn(plain[i]); }};
    Timed off{"WriteLn, AnsiColors off, plain lines",
              [&](std::size_t i) { plainOff->WriteLn(plain[i]); }};
    std::vector<Timed*> order{&writeLn, &formats, &on, &off};
    for (std::size_t round = 0; round < ColourRounds; ++round) {
        for (Timed* t : order)
            Round(*t, round);
        // The variant that ended one round begins the next, while the on and off variants stay
        // neighbours and so run under similar conditions.
        std::reverse(order.begin(), order.end());
    }

    std::printf("%zu lines a variant, %.1f coloured runs a coloured line\n\n", count,
                static_cast<double>(runs) / static_cast<double>(count));
    std::printf("%-40s %14s\n", "variant", "ns/line");
    for (const Timed* t : {&writeLn, &formats, &on, &off})
        std::printf("%-40s %14.0f\n", t->Name, NanosPerLine(*t));
    std::printf("\n%-58s %8s %8s\n", "ratio", "measured", "target");
    std::printf("%-58s %8.1f %8s\n", "QTextCursor formats / WriteLn coloured (higher is better)",
                NanosPerLine(formats) / NanosPerLine(writeLn), ">= 20");
    std::printf("%-58s %8.2f %8s\n", "plain lines, AnsiColors on / off",
                NanosPerLine(on) / NanosPerLine(off), "<= 1.1");

    // Memory: the shown text (CR LF included) and the runs of 1,000,000 coloured lines.
    std::vector<std::string> memoryLines;
    // The input lines are made before the first heap reading and stay alive past the second, so
    // they cancel out of the growth.
    memoryLines.reserve(MemoryLines);
    double textBytes = 0;
    double memoryRuns = 0;   // every change of style, the returns to plain included
    double colouredRuns = 0; // those that are not plain
    for (std::size_t i = 0; i < MemoryLines; ++i) {
        memoryLines.push_back(ColouredLine(i));
        const vcl::TAnsiLine parsed = vcl::ParseAnsiLine(memoryLines.back());
        textBytes += static_cast<double>(parsed.Text.size() + 2);
        memoryRuns += static_cast<double>(parsed.Runs.size());
        for (const vcl::TAnsiRun& run : parsed.Runs)
            colouredRuns += run.Style.Plain() ? 0 : 1;
    }
    // Must come after all input is built and before the memo exists. The earlier panes and the
    // peer are still alive and so are part of both readings.
    const std::size_t before = HeapInUse();
    double used = 0;
    {
        vcl::TMemo memo(nullptr);
        memo.SetAnsiColors(true);
        memo.SetScrollBars(vcl::ssVertical);
        memo.SetWidth(600);
        memo.SetHeight(400);
        memo.Widget()->show();
        for (std::size_t i = 0; i < MemoryLines; ++i) {
            memo.Lines()->Add(memoryLines[i]);
            if ((i + 1) % LinesPerEventPass == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        // Read while the memo still exists, as its memory is released at the end of this block.
        // Both readings become doubles first, because an unsigned difference would wrap if the
        // heap had shrunk.
        used = static_cast<double>(HeapInUse()) - static_cast<double>(before);
    }
    const double lines = static_cast<double>(MemoryLines);
    // For a line of 50 bytes with 4 style changes this allows 65 + 32 + 32 = 129 bytes. With 2 of
    // those changes coloured, the stricter limit below allows 65 + 32 + 16 = 113.
    const double allowed = 1.3 * textBytes + 32 * lines + 8 * memoryRuns;
    const double strict = 1.3 * textBytes + 32 * lines + 8 * colouredRuns;
    std::printf("\nMemory at %zu coloured lines: text %.1f bytes a line with CR LF, %.1f runs a "
                "line of which %.1f coloured: %.1f bytes a line\n",
                MemoryLines, textBytes / lines, memoryRuns / lines, colouredRuns / lines,
                used / lines);
    std::printf("  1.3 x text + 32 + 8 a run, every run: %.1f allowed, %s\n", allowed / lines,
                used <= allowed ? "met" : "NOT met");
    std::printf("  1.3 x text + 32 + 8 a run, coloured runs only: %.1f allowed, %s\n",
                strict / lines, used <= strict ? "met" : "NOT met");
    // A missed target shows only in the printed table; the exit status stays 0.
    return 0;
}
