// Times the output pane (TMemo) against QPlainTextEdit on shown windows of the same size, font
// and wrap mode, interleaved in one run, and prints a table with the design's targets; then
// against a QListView and against a hand-written log view, its floor.

#include "ListPeer.h"
#include "LogView.h"

#include "LineViewWidget.h"
#include <vcl/Application.h>
#include <vcl/LineView.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QScrollBar>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The panes being compared are sized by ShowWindow, and GlyphRunFloor resizes itself from the same
// two constants, so that a repaint covers the same area in each. Changing one size here changes it
// for all of them.
constexpr int WindowWidth = 640;
constexpr int WindowHeight = 480;
constexpr int FontPixels = 13;
// Number of lines added between two turns of the event loop. It also sets the batch size of the
// list peer and the interval at which MeasureMemory samples the heap, so changing it shifts the
// timings, the batches and the peaks together.
constexpr int EventsEvery = 1000;
// Largest line count at which QPlainTextEdit is run. It has to be one of the sizes in main,
// because ListViewFigures looks up the peer's figure at exactly this count for the larger sizes.
constexpr std::size_t PeerLimit = 100'000;

double Seconds(Clock::duration D) {
    return std::chrono::duration<double>(D).count();
}

// The font has its size set in pixels, not points, so the row height does not follow the screen's
// DPI. ShowWindow and GlyphRunFloor both take it from here, which keeps their rows comparable.
QFont PaneFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(FontPixels);
    return font;
}

// Console-like lines of 20 to 120 characters: words, numbers and the odd long path.
std::vector<std::string> MakeLines(std::size_t Count) {
    static const char* const words[] = {
        "the",     "value",    "of",     "connection",
        "request", "received", "error",  "ok",
        "timeout", "retry",    "server", "client",
        "=",       "->",       "done",   "id",
        "status:", "waiting",  "for",    "response",
        "from",    "node",     "queue",  "length",
        "bytes",   "written",  "to",     "/var/log/console/output/session.log"};
    // The fixed seed gives the same lines on every run of the same build, so differences between
    // runs do not come from the text.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> length(20, 120);
    // The upper bound of uniform_int_distribution is inclusive, hence the size less one; without
    // it the index could fall one past the end of the array.
    std::uniform_int_distribution<int> word(0, static_cast<int>(std::size(words)) - 1);
    std::uniform_int_distribution<int> number(0, 99999);
    std::vector<std::string> lines;
    lines.reserve(Count);
    for (std::size_t i = 0; i < Count; ++i) {
        const auto target = static_cast<std::size_t>(length(random));
        // The line starts with its own index, so no two lines are equal. The shortest target is 20
        // characters and the indexes used here have at most six digits, so the cut below leaves
        // the prefix whole.
        std::string line = std::to_string(i) + ":";
        while (line.size() < target) {
            line += ' ';
            // About one word in four is a number, the others come from the table.
            line += (random() % 4 == 0) ? std::to_string(number(random)) : words[word(random)];
        }
        // The loop stops at or past the target, so the last word may be cut. With a target of 20,
        // "0: connection received" has 22 characters and becomes "0: connection receiv".
        line.resize(target);
        lines.push_back(std::move(line));
    }
    return lines;
}

// Shows a widget with the common font and size and lets its first events run. Callers start their
// clocks after this returns, so creating, exposing and first laying out the window is not part of
// their figures. A window that is not exposed in time only gives a message on stderr, and the run
// goes on.
void ShowWindow(QWidget& Widget) {
    Widget.setFont(PaneFont());
    Widget.resize(WindowWidth, WindowHeight);
    Widget.show();
    if (!QTest::qWaitForWindowExposed(&Widget))
        std::fprintf(stderr, "window not exposed\n");
    QCoreApplication::processEvents();
}

// Makes a shown pane whose wrap mode and scroll bars match those MakePeer gives QPlainTextEdit: a
// vertical bar only with wrap on, both bars with wrap off.
std::unique_ptr<vcl::TMemo> MakeMemo(bool Wrap) {
    auto memo = std::make_unique<vcl::TMemo>(nullptr);
    memo->SetReadOnly(true);
    memo->SetWordWrap(Wrap);
    memo->SetScrollBars(Wrap ? vcl::ssVertical : vcl::ssBoth);
    ShowWindow(*memo->Widget());
    return memo;
}

std::unique_ptr<QPlainTextEdit> MakePeer(bool Wrap) {
    auto edit = std::make_unique<QPlainTextEdit>();
    edit->setReadOnly(true);
    edit->setLineWrapMode(Wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Breaks between words where possible and inside a word that is wider than the view. The mode
    // has an effect only when line wrapping is on.
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Fixed policies keep the viewport's size constant while lines arrive; a bar that appeared on
    // demand would narrow the view and, with wrap on, force a new layout in the middle of the
    // timing.
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    ShowWindow(*edit);
    return edit;
}

// Seconds per line for adding Count lines, with events processed every EventsEvery lines.
double TimeOurs(const std::vector<std::string>& Lines, std::size_t Count, bool Wrap) {
    auto memo = MakeMemo(Wrap);
    vcl::TStrings* lines = memo->Lines();
    // The clock starts once the window is up, so only adding and painting are counted.
    const auto start = Clock::now();
    for (std::size_t i = 0; i < Count; ++i) {
        lines->Add(Lines[i]);
        if ((i + 1) % EventsEvery == 0)
            QCoreApplication::processEvents();
    }
    // The last lines are on screen, as they are for the peers.
    static_cast<vcl::LineViewWidget*>(memo->Widget())->PaintPendingFrame();
    QCoreApplication::processEvents();
    // The result is worked out before the local pane is destroyed, so freeing its lines is not in
    // the time. The other timing functions that own their widget rely on the same order.
    return Seconds(Clock::now() - start) / static_cast<double>(Count);
}

std::unique_ptr<bench::ListPeer> MakeListPeer() {
    auto peer = std::make_unique<bench::ListPeer>();
    peer->View.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    peer->View.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ShowWindow(peer->View);
    return peer;
}

// The counterpart of TimeOurs for the list view. Lines go in with Add, and Flush is called before
// each turn of the event loop, so that a batch of EventsEvery lines is handed over before its
// events are processed.
double TimeListPeer(const std::vector<std::string>& Lines, std::size_t Count) {
    auto peer = MakeListPeer();
    const auto start = Clock::now();
    for (std::size_t i = 0; i < Count; ++i) {
        peer->Add(Lines[i]);
        if ((i + 1) % EventsEvery == 0) {
            peer->Flush();
            QCoreApplication::processEvents();
        }
    }
    // Covers a last batch shorter than EventsEvery, which the loop leaves without a Flush: with
    // 2,500 lines the loop flushes at 1,000 and 2,000, and this call takes the last 500.
    peer->Flush();
    QCoreApplication::processEvents();
    return Seconds(Clock::now() - start) / static_cast<double>(Count);
}

// Takes QString lines converted beforehand, so the conversion from std::string is not charged to
// QPlainTextEdit. Count must not exceed the size of Lines, which main fills only up to PeerLimit.
double TimePeer(const std::vector<QString>& Lines, std::size_t Count, bool Wrap) {
    auto edit = MakePeer(Wrap);
    const auto start = Clock::now();
    for (std::size_t i = 0; i < Count; ++i) {
        edit->appendPlainText(Lines[i]);
        if ((i + 1) % EventsEvery == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return Seconds(Clock::now() - start) / static_cast<double>(Count);
}

// Sorts its own copy, so the caller's samples keep their order. Of three values it returns the
// second; of an even count, the upper of the middle two, so four values give the third. Values
// must not be empty: main checks this before asking for the peer's median.
double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

// Bytes handed out by malloc: uordblks counts the blocks in its arenas, hblkhd the large blocks it
// maps separately. Both are needed, since a big text buffer may sit in either and may move from
// one to the other as it grows.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap in use after adding Count lines, less the heap before, and the highest it reached.
struct MemoryUse {
    // Bytes, as a difference from the heap before. Kept as double so that a heap that has shrunk
    // gives a negative number instead of wrapping round as an unsigned one would.
    double Final = 0;
    double Peak = 0;
};

// Calls Add for each index and samples the heap after every EventsEvery lines. Before is passed in
// because the caller reads it before making the widget, so the widget's own memory is counted as
// well.
MemoryUse MeasureMemory(const std::function<void(std::size_t)>& Add, std::size_t Count,
                        std::size_t Before) {
    MemoryUse use;
    std::size_t peak = Before;
    for (std::size_t i = 0; i < Count; ++i) {
        Add(i);
        if ((i + 1) % EventsEvery == 0) {
            QCoreApplication::processEvents();
            // Peak is the highest sample, not the highest moment: memory taken and released
            // between two samples does not show in it.
            peak = std::max(peak, HeapInUse());
        }
    }
    QCoreApplication::processEvents();
    const std::size_t after = HeapInUse();
    use.Final = static_cast<double>(after) - static_cast<double>(Before);
    // The last reading also takes part, so Peak is never below Final even when fewer than
    // EventsEvery lines were added and the loop took no sample.
    use.Peak = static_cast<double>(std::max(peak, after)) - static_cast<double>(Before);
    return use;
}

// Microseconds per synchronous repaint of the viewport.
double TimePaint(QAbstractScrollArea& View) {
    constexpr int repaints = 200;
    // One repaint before the clock starts, so that work done only for the first painting of these
    // rows stays out of the average. What follows measures repainting rows that have already been
    // drawn.
    View.viewport()->repaint();
    const auto start = Clock::now();
    for (int i = 0; i < repaints; ++i)
        View.viewport()->repaint();
    // Total seconds turned into microseconds for one repaint: 0.02 s for 200 repaints gives 100
    // us.
    return Seconds(Clock::now() - start) * 1e6 / repaints;
}

// Microseconds per synchronous repaint of the viewport, scrolled by a page before each, so that
// every row it shows is one it has not shown before.
double TimePagedPaint(QAbstractScrollArea& View) {
    constexpr int repaints = 200;
    QScrollBar* vertical = View.verticalScrollBar();
    // The page step is read once, before scrolling, so each step has the same length.
    const int page = vertical->pageStep();
    vertical->setValue(0);
    View.viewport()->repaint();
    const auto start = Clock::now();
    for (int i = 0; i < repaints; ++i) {
        // The timed pages run from 1 to 200, page 0 having been painted above. QScrollBar clamps
        // the value to its maximum, so the view must hold more than 200 pages of text; with less,
        // the last repaints would show the same rows again.
        vertical->setValue((i + 1) * page);
        View.viewport()->repaint();
    }
    return Seconds(Clock::now() - start) * 1e6 / repaints;
}

const char* Verdict(bool Met) {
    return Met ? "met" : "NOT MET";
}

// The floor for painting rows not painted before: a widget of the view's size that fills its
// background and draws one glyph run a row, the runs made beforehand from the lines' characters
// that fit in its width; each repaint shows the next page of them.
class GlyphRunFloor : public QWidget {
public:
    // Does the costly part ahead of time: it looks up the glyphs and their positions for Pages
    // times FRows rows, so that paintEvent has only to draw them. Lines must not be empty, since
    // its size is used as a divisor.
    GlyphRunFloor(const std::vector<std::string>& Lines, int Pages) {
        setFont(PaneFont());
        resize(WindowWidth, WindowHeight);
        const QRawFont raw = QRawFont::fromFont(PaneFont());
        const QFontMetricsF metrics(PaneFont());
        FLineHeight = QFontMetrics(PaneFont()).lineSpacing();
        FAscent = metrics.ascent();
        // The division rounds down, so one row is added for the part left at the bottom. With a
        // line spacing of 17, 480 / 17 gives 28 and 29 rows cover the height.
        FRows = WindowHeight / FLineHeight + 1;
        // Characters that fit in the width, plus one for a partly visible last one. With an
        // average width of 8, that is 640 / 8 + 1 = 81, so a line of 120 characters is cut to 81.
        const auto fit = static_cast<std::size_t>(WindowWidth / metrics.averageCharWidth()) + 1;
        for (std::size_t i = 0; i < static_cast<std::size_t>(Pages * FRows); ++i) {
            // Starts again from the first line when more rows are wanted than there are lines.
            const std::string& line = Lines[i % Lines.size()];
            const QString text = QString::fromLatin1(
                line.data(), static_cast<qsizetype>(std::min(line.size(), fit)));
            QGlyphRun run;
            // Glyph indexes have a meaning only within the font they were looked up in, so the run
            // has to carry the same raw font that supplies the glyphs and advances below.
            run.setRawFont(raw);
            const QList<quint32> glyphs = raw.glyphIndexesForString(text);
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
            QList<QPointF> positions;
            QPointF at(0, 0);
            for (const QPointF& advance : advances) {
                // Each glyph is placed where the advances before it end, relative to the run's own
                // origin: with advances of 8 the positions are 0, 8, 16. The row's place in the
                // window is added when it is drawn.
                positions.push_back(at);
                at += advance;
            }
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            FRuns.push_back(run);
        }
    }
    // Only selects the page; the caller has to ask for a repaint. Runs are stored page after page,
    // so with 29 rows page 2 starts at run 58. Page must lie between 0 and one less than the Pages
    // given to the constructor, because paintEvent reads FRows runs from here without a check.
    void ShowPage(int Page) { FFirst = static_cast<std::size_t>(Page * FRows); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        painter.setPen(palette().text().color());
        // drawGlyphRun takes the position of the baseline, not of the top of the row, hence the
        // ascent. With a line height of 15 and an ascent of 12 the baselines lie at 12, 27, 42 and
        // so on.
        for (int row = 0; row < FRows; ++row)
            painter.drawGlyphRun(QPointF(2, row * FLineHeight + FAscent),
                                 FRuns[FFirst + static_cast<std::size_t>(row)]);
    }

private:
    std::vector<QGlyphRun> FRuns;
    // Index in FRuns of the run drawn on the top row.
    std::size_t FFirst = 0;
    int FLineHeight = 1;
    double FAscent = 0;
    int FRows = 1;
};

// Microseconds per synchronous repaint of the floor, a new page each time.
double TimeGlyphRunFloor(const std::vector<std::string>& Lines) {
    constexpr int repaints = 200;
    // One page more than the timed repaints: page 0 is painted before the clock starts, pages 1 to
    // 200 within it.
    GlyphRunFloor floor(Lines, repaints + 1);
    floor.show();
    if (!QTest::qWaitForWindowExposed(&floor))
        std::fprintf(stderr, "window not exposed\n");
    floor.repaint();
    const auto start = Clock::now();
    for (int i = 0; i < repaints; ++i) {
        floor.ShowPage(i + 1);
        floor.repaint();
    }
    return Seconds(Clock::now() - start) * 1e6 / repaints;
}

// Same course as TimeOurs, for the hand-written view with the given pacing. The final Flush and
// turn of the event loop are inside the timing, so that lines still held back by pacing are paid
// for too.
double TimeLogView(const std::vector<std::string>& Lines, std::size_t Count,
                   bench::LogView::Pacing Pacing) {
    bench::LogView view(Pacing);
    ShowWindow(view);
    const auto start = Clock::now();
    for (std::size_t i = 0; i < Count; ++i) {
        view.Add(Lines[i]);
        if ((i + 1) % EventsEvery == 0)
            QCoreApplication::processEvents();
    }
    view.Flush();
    QCoreApplication::processEvents();
    return Seconds(Clock::now() - start) / static_cast<double>(Count);
}

// Ours, wrap off, against the hand-written view with and without pacing, in turn at each size.
void LogViewFigures(const std::vector<std::string>& Lines, const std::vector<std::size_t>& Sizes) {
    using Pacing = bench::LogView::Pacing;
    std::printf("\nAgainst a hand-written log view (one buffer, line offsets, visible rows only), "
                "wrap off:\n");
    std::printf("%10s %14s %18s %18s %12s %12s\n", "lines", "ours us/line", "unpaced us/line",
                "16 ms paced us/line", "ours/unpaced", "ours/paced");
    for (std::size_t count : Sizes) {
        std::vector<double> ours, unpaced, paced;
        // One run of each variant per round, so that a slow spell of the machine is likely to
        // touch all three and not just one. Three rounds give a true middle value.
        for (int r = 0; r < 3; ++r) {
            ours.push_back(TimeOurs(Lines, count, false));
            unpaced.push_back(TimeLogView(Lines, count, Pacing::EveryLine));
            paced.push_back(TimeLogView(Lines, count, Pacing::Every16ms));
        }
        const double oursUs = Median(ours) * 1e6;
        const double unpacedUs = Median(unpaced) * 1e6;
        const double pacedUs = Median(paced) * 1e6;
        std::printf("%10zu %14.3f %18.3f %18.3f %12.2f %12.2f\n", count, oursUs, unpacedUs, pacedUs,
                    oursUs / unpacedUs, oursUs / pacedUs);
        // Pushes the row out now, since the next size can take long and stdout is buffered when it
        // goes to a file or pipe.
        std::fflush(stdout);
    }
}

// Ours against the list view, wrap off, interleaved, at each size; wrap on against
// QPlainTextEdit from the table above, since a list view of uniform items does not wrap. Then
// one repaint of each full view.
void ListViewFigures(
    const std::vector<std::string>& Lines, const std::vector<std::size_t>& Sizes,
    const std::map<std::pair<bool, std::size_t>, std::pair<double, double>>& PerLineUs) {
    // How many times faster than the peer ours should be. Ratios here are the peer's time over
    // ours, so 10 us against 2 us gives 5.0x and just meets it.
    constexpr double goal = 5;
    std::printf("\nAgainst a QListView with uniform item sizes over a list model of std::string, "
                "fed in batches of %d lines\n(beginInsertRows/endInsertRows, then "
                "scrollToBottom); wrap on against QPlainTextEdit:\n",
                EventsEvery);
    std::printf("%-5s %10s %14s %22s %8s  %s\n", "wrap", "lines", "ours us/line", "peer us/line",
                "ratio", "goal");
    for (std::size_t count : Sizes) {
        // A single run at a million lines keeps the total time down; the median of one value is
        // that value.
        const int repeats = count >= 1'000'000 ? 1 : 3;
        std::vector<double> ours;
        std::vector<double> peer;
        for (int r = 0; r < repeats; ++r) {
            ours.push_back(TimeOurs(Lines, count, false));
            peer.push_back(TimeListPeer(Lines, count));
        }
        const double oursUs = Median(ours) * 1e6;
        const double peerUs = Median(peer) * 1e6;
        std::printf("%-5s %10zu %14.3f %13.3f QListView %7.1fx  >= %.0fx: %s\n", "off", count,
                    oursUs, peerUs, peerUs / oursUs, goal, Verdict(peerUs / oursUs >= goal));
        std::fflush(stdout);
    }
    // QPlainTextEdit is not run at the largest size; its cost a line grows with the lines it
    // holds, so its figure at PeerLimit is what it takes at least.
    for (std::size_t count : Sizes) {
        // PerLineUs has to hold a wrap-on row for every size, and one at PeerLimit if a size
        // exceeds it; at() throws when a row is absent.
        const double oursUs = PerLineUs.at({true, count}).first;
        // For 1,000,000 lines this gives 100,000, and the row is marked with an asterisk. Taking
        // the map's entry at the full count instead would yield the 0 stored for a peer that was
        // not run.
        const std::size_t peerAt = std::min(count, PeerLimit);
        const double peerUs = PerLineUs.at({true, peerAt}).second;
        std::printf("%-5s %10zu %14.3f %8.3f QPlainTextEdit%s %7.1fx  >= %.0fx: %s\n", "on", count,
                    oursUs, peerUs, peerAt == count ? "" : "*", peerUs / oursUs, goal,
                    Verdict(peerUs / oursUs >= goal));
    }
    std::printf("* its figure at %zu lines, which it takes at least at more lines\n", PeerLimit);

    const std::size_t count = Sizes.back();
    double oursUs = 0;
    double oursPagedUs = 0;
    {
        // The block ends the pane's life before the list peer is filled, so the two full stores
        // are not held at the same time.
        auto memo = MakeMemo(false);
        for (std::size_t i = 0; i < count; ++i)
            memo->Lines()->Add(Lines[i]);
        QCoreApplication::processEvents();
        auto* view = static_cast<QAbstractScrollArea*>(memo->Widget());
        // The repeated repaint comes first, at the position the view has after adding;
        // TimePagedPaint then moves the view to the top and pages down.
        oursUs = TimePaint(*view);
        oursPagedUs = TimePagedPaint(*view);
    }
    double peerUs = 0;
    {
        auto peer = MakeListPeer();
        for (std::size_t i = 0; i < count; ++i)
            peer->Add(Lines[i]);
        peer->Flush();
        QCoreApplication::processEvents();
        peerUs = TimePaint(peer->View);
    }
    // This ratio is ours over the peer's, the reverse of the tables above, so lower is better: 40
    // us against 100 us gives 0.40 and meets the goal of 0.5.
    std::printf("One repaint of the full view at %zu lines, wrap off: ours %.1f us, QListView "
                "%.1f us: %.2f of it; goal at most 0.5: %s\n",
                count, oursUs, peerUs, oursUs / peerUs, Verdict(oursUs <= 0.5 * peerUs));
    const double floorUs = TimeGlyphRunFloor(Lines);
    std::printf("  ours with every row new to it (a page scrolled before each): %.1f us; glyph "
                "runs drawn directly: %.1f us: %.2f of it; goal at most 1.3: %s\n",
                oursPagedUs, floorUs, oursPagedUs / floorUs, Verdict(oursPagedUs <= 1.3 * floorUs));
}

} // namespace

int main(int argc, char** argv) {
    // Must come before the application object, since Qt picks its platform plugin when that is
    // built. The last argument, 0, leaves a value already in the environment alone, so the
    // benchmark can still be run on a real display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::TApplication application(argc, argv);
    // In ascending order, which the code below depends on: front() is the base for the growth
    // figure, and back() is the number of lines generated and the size of the full panes.
    const std::vector<std::size_t> sizes{10'000, 100'000, 1'000'000};
    const std::vector<std::string> lines = MakeLines(sizes.back());
    std::vector<QString> peerLines;
    peerLines.reserve(PeerLimit);
    for (std::size_t i = 0; i < PeerLimit; ++i)
        peerLines.push_back(
            QString::fromLatin1(lines[i].data(), static_cast<qsizetype>(lines[i].size())));
    // Size of the text as if each line ended in CR LF, hence the 2 added for each. The memory
    // allowance is based on it; the average length printed below takes the 2 off again.
    std::size_t textBytes = 0;
    for (const auto& line : lines)
        textBytes += line.size() + 2;

    std::printf(
        "Output pane benchmark: %s platform, window %dx%d, %s %dpx, events every %d lines\n",
        qPrintable(QGuiApplication::platformName()), WindowWidth, WindowHeight,
        qPrintable(QFontInfo(PaneFont()).family()), FontPixels, EventsEvery);
    std::printf("Lines of 20-120 characters, %.1f on average.\n\n",
                static_cast<double>(textBytes) / static_cast<double>(lines.size()) - 2);
    std::printf("%-9s %10s %16s %22s %9s\n", "wrap", "lines", "ours us/line",
                "QPlainTextEdit us/line", "ratio");

    // Per line in microseconds, ours and QPlainTextEdit's (0 where it is not run), by wrap and
    // lines; the figures against the list view below take the wrap-on rows from here.
    std::map<std::pair<bool, std::size_t>, std::pair<double, double>> perLineUs;
    // Starts far above any real ratio so that the first measured one replaces it. The worst case
    // is the smallest ratio, while for growth it is the largest, which therefore starts at 0.
    double worstRatio = 1e30;
    double peerAtLimitUs = 0;
    double worstGrowth = 0;
    double atLargestUs[2] = {0, 0}; // wrap off, on
    // Seconds a line by wrap and lines, ours and QPlainTextEdit's; wrap on and off take turns,
    // so that the machine's load at one moment weighs on both alike.
    std::map<std::pair<bool, std::size_t>, std::pair<std::vector<double>, std::vector<double>>>
        samples;
    for (std::size_t count : sizes) {
        // Five runs at 10,000 lines, where a run is short and more easily disturbed, three at the
        // larger sizes. Both are odd, so Median picks a true middle value.
        const int repeats = count >= 100'000 ? 3 : 5;
        for (int r = 0; r < repeats; ++r) {
            // Even rounds run wrap on first, odd rounds wrap off first, so neither mode has the
            // benefit of a fixed place in the order.
            for (bool wrap : {r % 2 == 0, r % 2 != 0}) {
                auto& [ours, peer] = samples[{wrap, count}];
                ours.push_back(TimeOurs(lines, count, wrap));
                // Above the limit the peer's list stays empty, and that emptiness is what the
                // table below tests for.
                if (count <= PeerLimit)
                    peer.push_back(TimePeer(peerLines, count, wrap));
            }
        }
    }
    for (bool wrap : {true, false}) {
        double oursAtFirst = 0;
        for (std::size_t count : sizes) {
            const auto& [ours, peer] = samples.at({wrap, count});
            const double oursUs = Median(ours) * 1e6;
            if (count == sizes.front())
                oursAtFirst = oursUs;
            if (count == sizes.back()) {
                // Cost at the largest size over cost at the smallest, the higher of the two wrap
                // modes: 1.1 us at 1,000,000 lines against 1.0 us at 10,000 gives 1.1.
                worstGrowth = std::max(worstGrowth, oursUs / oursAtFirst);
                // The bool serves as the index: false is 0 for wrap off, true is 1 for wrap on.
                atLargestUs[wrap] = oursUs;
            }
            perLineUs[{wrap, count}] = {oursUs, peer.empty() ? 0.0 : Median(peer) * 1e6};
            if (peer.empty()) {
                std::printf("%-9s %10zu %16.3f %22s %9s\n", wrap ? "on" : "off", count, oursUs,
                            "(not run, see below)", "");
            } else {
                const double peerUs = Median(peer) * 1e6;
                worstRatio = std::min(worstRatio, peerUs / oursUs);
                // Keeps the slower of the two wrap modes, for the estimate of a full-size run
                // printed with the memory figures.
                if (count == PeerLimit)
                    peerAtLimitUs = std::max(peerAtLimitUs, peerUs);
                std::printf("%-9s %10zu %16.3f %22.3f %8.0fx\n", wrap ? "on" : "off", count, oursUs,
                            peerUs, peerUs / oursUs);
            }
            std::fflush(stdout);
        }
    }
    // Adding alone, without painting: what the per-line figures above spend on the store.
    double addOnlyUs = 0;
    {
        auto memo = MakeMemo(true);
        const auto start = Clock::now();
        for (std::size_t i = 0; i < sizes.back(); ++i)
            memo->Lines()->Add(lines[i]);
        addOnlyUs = Seconds(Clock::now() - start) * 1e6 / static_cast<double>(sizes.back());
    }
    std::printf("\nOurs without processing events (no painting) at %zu lines: %.3f us/line.\n",
                sizes.back(), addOnlyUs);

    // Memory: heap growth while adding 1,000,000 lines to a shown pane.
    const std::size_t count = sizes.back();
    MemoryUse ours;
    {
        // Read before the pane is made, so the window's own allocations count towards ours, as
        // they do for the peer below.
        const std::size_t before = HeapInUse();
        auto memo = MakeMemo(true);
        vcl::TStrings* memoLines = memo->Lines();
        ours = MeasureMemory([&](std::size_t i) { memoLines->Add(lines[i]); }, count, before);
    }
    MemoryUse peer;
    std::size_t peerText = 0;
    {
        const std::size_t before = HeapInUse();
        auto edit = MakePeer(true);
        // Runs to PeerLimit only, the number of entries in peerLines; its results are divided by
        // that count, not by the million used for ours.
        peer = MeasureMemory([&](std::size_t i) { edit->appendPlainText(peerLines[i]); }, PeerLimit,
                             before);
        for (std::size_t i = 0; i < PeerLimit; ++i)
            peerText += lines[i].size() + 2;
    }
    // Bytes allowed for all lines together. With 72 bytes of text a line, line end included, it
    // comes to 1.3 x 72 + 32 = 125.6 bytes a line. The verdict compares it with the peak, not with
    // what is left after adding.
    const double allowed = 1.3 * static_cast<double>(textBytes) + 32.0 * static_cast<double>(count);
    std::printf("\nMemory (heap in use, mallinfo2), text %.1f bytes a line with CR LF:\n",
                static_cast<double>(textBytes) / static_cast<double>(count));
    std::printf("  ours at %zu lines: %.1f bytes a line after adding, %.1f at the peak; allowed "
                "1.3 x text + 32 = %.1f: %s\n",
                count, ours.Final / static_cast<double>(count),
                ours.Peak / static_cast<double>(count), allowed / static_cast<double>(count),
                Verdict(ours.Peak <= allowed));
    std::printf("  QPlainTextEdit at %zu lines: %.1f bytes a line after adding, %.1f at the peak "
                "(text %.1f)\n",
                PeerLimit, peer.Final / static_cast<double>(PeerLimit),
                peer.Peak / static_cast<double>(PeerLimit),
                static_cast<double>(peerText) / static_cast<double>(PeerLimit));
    std::printf("QPlainTextEdit is measured up to %zu lines only: at %zu lines the figures above "
                "come to about %.0f s a run and %.2f GB, so it is not run there.\n",
                PeerLimit, count, peerAtLimitUs * static_cast<double>(count) / 1e6,
                peer.Final / static_cast<double>(PeerLimit) * static_cast<double>(count) / 1e9);

    // Re-wrapping after a width change, and painting, on full panes.
    std::printf("\n");
    double rewrapMs = 0;
    double paintSmall = 0;
    double paintLarge = 0;
    {
        auto memo = MakeMemo(true);
        for (std::size_t i = 0; i < 1000; ++i)
            memo->Lines()->Add(lines[i]);
        QCoreApplication::processEvents();
        paintSmall = TimePaint(*static_cast<QAbstractScrollArea*>(memo->Widget()));
    }
    {
        auto memo = MakeMemo(true);
        for (std::size_t i = 0; i < count; ++i)
            memo->Lines()->Add(lines[i]);
        QCoreApplication::processEvents();
        auto* view = static_cast<QAbstractScrollArea*>(memo->Widget());
        paintLarge = TimePaint(*view);
        std::vector<double> times;
        int displayLines = 0;
        // The widths are 500, 640 and 570. Each differs from the one before it, starting from the
        // window's 640, so each step is a real change of width.
        for (int width : {WindowWidth - 140, WindowWidth, WindowWidth - 70}) {
            memo->SetWidth(width);
            const auto start = Clock::now();
            // Only this call is timed. Events are processed after the time is taken, so the
            // repaint that follows a resize is not in the figure.
            displayLines = memo->Lines()->Count();
            times.push_back(Seconds(Clock::now() - start) * 1e3);
            QCoreApplication::processEvents();
        }
        // The slowest of the three changes is held against the target, not their median.
        rewrapMs = *std::max_element(times.begin(), times.end());
        std::printf("First Count() after a width change at %zu lines (%d display lines): "
                    "%.1f ms at most of %zu changes; target under 150 ms: %s\n",
                    count, displayLines, rewrapMs, times.size(), Verdict(rewrapMs < 150));
    }
    std::printf("One repaint of the viewport: %.1f us at 1,000 lines, %.1f us at 1,000,000 "
                "lines (ratio %.2f)\n",
                paintSmall, paintLarge, paintLarge / paintSmall);

    // Runs after the main table because it reads the wrap-on figures stored in perLineUs.
    ListViewFigures(lines, sizes, perLineUs);
    LogViewFigures(lines, sizes);

    std::printf("\nTargets:\n");
    std::printf("  at least 30x faster than QPlainTextEdit per line: worst %.0fx: %s\n", worstRatio,
                Verdict(worstRatio >= 30));
    std::printf("  cost per line at 1,000,000 within 1.2x the cost at 10,000: worst %.2fx: %s\n",
                worstGrowth, Verdict(worstGrowth <= 1.2));
    std::printf("  memory at 1,000,000 lines at most 1.3 x text + 32 bytes a line: %s\n",
                Verdict(ours.Peak <= allowed));
    std::printf("  display lines counted after a width change under 150 ms: %s\n",
                Verdict(rewrapMs < 150));
    std::printf("  painting cost independent of the number of lines (ratio within 1.5): %s\n",
                Verdict(paintLarge / paintSmall <= 1.5));
    // Index 0 is wrap off and 1 wrap on, both at the largest size: 1.05 us against 1.00 us gives
    // 1.05x, within the limit.
    std::printf("  wrap off per line within 1.1x wrap on at %zu lines: %.2fx: %s\n", sizes.back(),
                atLargestUs[0] / atLargestUs[1], Verdict(atLargestUs[0] <= 1.1 * atLargestUs[1]));
    // The status is 0 whatever the verdicts say; a target that was missed shows only in the
    // printed text.
    return 0;
}
