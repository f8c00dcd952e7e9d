// Links in the console's pane, in one run:
//   - adding lines full of links: TConsole::WriteLn with Links on against off;
//   - one repaint of a full view of such lines, scrolled by a page before each so that every
//     row is drawn anew: Links on with the pointer over a link, against Links off.
// Rounds interleave the variants.

#include "LineRounds.h"

#include <console/Console.h>
#include <console/ConsoleForm.h>
#include <vcl/Application.h>
#include <vcl/LineView.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace bench;
using namespace console;

constexpr int RepaintRounds = 7;
constexpr int RepaintsPerRound = 60;

// A compiler's line: a place with line and column, and an address.
std::string LinkLine(std::size_t I) {
    return "src/unit_" + std::to_string(I % 97) + ".cpp:" + std::to_string(I % 500 + 1) + ":" +
           std::to_string(I % 80 + 1) +
           ": error: expected ';' before 'x', see https://example.org/e/" + std::to_string(I);
}

TConsole* ShownConsole(vcl::TForm& Host, bool Links) {
    auto* console = new TConsole(&Host);
    console->SetLinks(Links);
    console->SetWidth(700);
    console->SetHeight(500);
    console->Show();
    return console;
}

QAbstractScrollArea& View(TConsole& Console) {
    return *static_cast<QAbstractScrollArea*>(Console.ConsoleForm()->Memo_Out->Widget());
}

// Microseconds per repaint of the view, scrolled by a page before each.
double ScrolledRepaint(QAbstractScrollArea& View, int& Page) {
    QScrollBar& bar = *View.verticalScrollBar();
    const auto start = Clock::now();
    for (int i = 0; i < RepaintsPerRound; ++i) {
        Page = (Page + 1) % 100;
        bar.setValue(Page * bar.pageStep());
        View.viewport()->repaint();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() * 1e6 / RepaintsPerRound;
}

} // namespace

int main(int argc, char** argv) {
    vcl::TApplication application(argc, argv);
    std::vector<ConsoleString> lines;
    for (std::size_t i = 0; i < LinesPerRound; ++i)
        lines.emplace_back(LinkLine(i));

    vcl::TForm host(nullptr);
    TConsole* on = ShownConsole(host, true);
    TConsole* off = ShownConsole(host, false);
    Variant linksOn("WriteLn, Links on", [&](std::size_t i) { on->WriteLn(lines[i]); });
    Variant linksOff("WriteLn, Links off", [&](std::size_t i) { off->WriteLn(lines[i]); });
    RunInterleaved({&linksOn, &linksOff});

    // The pointer rests over the place at the start of the view's top row.
    QAbstractScrollArea& onView = View(*on);
    const QFontMetricsF metrics(onView.font());
    QTest::mouseMove(onView.viewport(), QPoint(static_cast<int>(metrics.horizontalAdvance("src/u")),
                                               static_cast<int>(metrics.height() / 2)));
    QCoreApplication::processEvents();
    std::vector<double> repaintOn;
    std::vector<double> repaintOff;
    int pageOn = 0;
    int pageOff = 0;
    for (int round = 0; round < RepaintRounds; ++round) {
        if (round % 2 == 0) {
            repaintOn.push_back(ScrolledRepaint(onView, pageOn));
            repaintOff.push_back(ScrolledRepaint(View(*off), pageOff));
        } else {
            repaintOff.push_back(ScrolledRepaint(View(*off), pageOff));
            repaintOn.push_back(ScrolledRepaint(onView, pageOn));
        }
    }

    const double addOn = Median(linksOn.RoundNanos);
    const double addOff = Median(linksOff.RoundNanos);
    std::printf("%zu lines a round, %d rounds; medians of the rounds\n\n", LinesPerRound, Rounds);
    std::printf("%-52s %10s\n", "variant", "measured");
    std::printf("%-52s %7.0f ns\n", "WriteLn a line, Links on", addOn);
    std::printf("%-52s %7.0f ns\n", "WriteLn a line, Links off", addOff);
    std::printf("%-52s %7.1f us\n", "repaint of the full view, Links on, pointer on one",
                Median(repaintOn));
    std::printf("%-52s %7.1f us\n", "repaint of the full view, Links off", Median(repaintOff));
    std::printf("\n%-52s %8s %8s\n", "ratio", "measured", "target");
    std::printf("%-52s %8.2f %8s\n", "adding lines, Links on / off", addOn / addOff, "<= 1.1");
    std::printf("%-52s %8.2f %8s\n", "one repaint of a full view, Links on / off",
                Median(repaintOn) / Median(repaintOff), "<= 1.3");
    return 0;
}
