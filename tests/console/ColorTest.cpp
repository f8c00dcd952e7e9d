/*
 * Writes text holding ANSI escape sequences to a real, shown console and compares what comes out
 * at each end: the pane's text, its colour runs, its painted pixels, the journal, a saved file and
 * the clipboard. The sequences must vanish from the pane, the saved file and the clipboard, while
 * the journal keeps the bytes as written. Most cases share a fixture that turns colours on and
 * starts the journal before the test body writes anything. Run positions are byte offsets into the
 * whole line without its sequences, whatever the wrapping.
 */
#include "HostedConsole.h"
#include "StoredConsole.h"
#include "TestFiles.h"

#include "AnsiPalette.h"
#include "LineViewWidget.h"
#include <console/Console.h>
#include <vcl/LineView.h>

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace console;
using namespace vcl;
using Lines = std::vector<std::string>;

// SGR code 31 selects palette colour 1 as the foreground (30 + 1), which is the index RedText()
// expects; code 0 goes back to the plain style.
const std::string Red = "\x1b[31m";
const std::string Reset = "\x1b[0m";

TAnsiStyle RedText() {
    TAnsiStyle style;
    style.Foreground = TAnsiColor::FromIndex(1);
    return style;
}

// A shown console with colours on, logging to a journal in a temporary folder.
class ColourConsole : public HostedConsole {
protected:
    // The fixed size gives SetColumns a known start, and waiting for exposure gives the pane its
    // real geometry before a test measures or grabs it. The journal is named before logging is
    // switched on, so that logging has a file to write to.
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        Console->SetAnsiColors(true);
        Console->SetWidth(400);
        Console->SetHeight(300);
        ASSERT_TRUE(Console->Show());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().Widget()));
        Console->SetJournal(JournalName);
        Console->SetLogging(true);
    }

    TMemo& Pane() const { return *Window().Memo_Out; }
    // The cast is unchecked: it relies on Memo_Out being built on a LineViewWidget.
    const LineViewWidget& View() const {
        return *static_cast<const LineViewWidget*>(Pane().Widget());
    }
    Lines DisplayLines() const { return Pane().Lines()->ToVector(); }
    // Line counts written lines, not display lines. A run lasts until the next one starts or the
    // line ends, and text before the first run is plain.
    LineColors::TRuns RunsOf(std::size_t Line) const { return View().Colors().RunsOf(Line); }

    // Makes the pane's text area Columns characters wide.
    void SetColumns(int Columns) {
        // The console is widened by the difference between the wanted and the present text width,
        // so frame and scroll bar need not be known. With an advance of 7.25, 10 columns want 73
        // pixels; if the text area has 380 now, a console 400 wide becomes 93.
        const double advance = QFontMetricsF(View().font()).horizontalAdvance('x');
        const int wanted = static_cast<int>(std::ceil(Columns * advance));
        const int now = View().viewport()->width() - 2 * LineViewWidget::TextMargin;
        Console->SetWidth(static_cast<std::int16_t>(Console->Width() + wanted - now));
        QCoreApplication::processEvents();
    }

    // Declared before JournalName, whose initializer needs the folder's path.
    QTemporaryDir Folder;
    const std::string JournalName = Folder.filePath("journal.txt").toStdString();
};

// One line to write and what it should show. RedFrom and RedTo are byte offsets, RedTo being the
// first byte after the run; a RedTo equal to Text's length means that red lasts to the end of the
// line.
struct Shown {
    const char* Name;
    TTextEncoding Encoding;
    bool TimeStamp;
    std::string Written;
    std::string Text;    // after the time stamp, if any
    std::size_t RedFrom; // the red run, in Text
    std::size_t RedTo;
};
// GoogleTest finds this by its name and prints a failing case as its short name instead of a dump
// of the struct.
void PrintTo(const Shown& S, std::ostream* Out) {
    *Out << S.Name;
}

class ColourLine : public ColourConsole, public testing::WithParamInterface<Shown> {};

// Written in two parts, split at every byte: the line shows the same, its time stamp plain,
// and the journal has the bytes as written.
TEST_P(ColourLine, ShowsTheTextWithoutSequencesAndItsRunWhereverItWasSplit) {
    const Shown& c = GetParam();
    Console->SetTextEncoding(c.Encoding);
    Console->SetTimeStamp(c.TimeStamp);
    std::string journal;
    // Both ends are included, so the first and last rounds write one part empty. Each round adds a
    // line to the same console, which is why the expected journal grows along with it.
    for (std::size_t split = 0; split <= c.Written.size(); ++split) {
        Console->Write(c.Written.substr(0, split));
        Console->WriteLn(c.Written.substr(split));
        const std::size_t line = Pane().Lines()->Count() - 1;
        const std::string shown = Pane().Lines()->Strings(static_cast<int>(line));
        // A stamp takes the first 9 bytes of the line and moves the offsets along: a run at 6 in
        // Text is expected at 15.
        const std::size_t stamp = c.TimeStamp ? 9 : 0;
        ASSERT_EQ(shown.substr(stamp), c.Text) << "split at " << split;
        if (c.TimeStamp) {
            EXPECT_TRUE(QRegularExpression(
                            QStringLiteral("^%1$").arg(QString::fromStdString(TimeStampPattern())))
                            .match(QString::fromStdString(shown.substr(0, stamp)))
                            .hasMatch());
        }
        const LineColors::TRuns runs = RunsOf(line);
        // A plain run follows only when text is left after the red: "Latin1" has RedTo 8 of 12
        // bytes and gives two runs, "Latin1Stamped" 5 of 5 and gives one. Lines that end in red
        // also show that the next line starts plain, since its run would otherwise begin earlier.
        ASSERT_EQ(runs.size(), c.RedTo < c.Text.size() ? 2u : 1u) << "split at " << split;
        EXPECT_EQ(runs[0].Start, stamp + c.RedFrom);
        EXPECT_EQ(runs[0].Style, RedText());
        if (runs.size() == 2) {
            EXPECT_EQ(runs[1].Start, stamp + c.RedTo);
            EXPECT_TRUE(runs[1].Style.Plain());
        }
        // The stamp is taken from the line shown, as the clock may move on between rounds.
        journal += shown.substr(0, stamp) + c.Written + "\r\n";
    }
    EXPECT_EQ(FileBytes(JournalName), journal);
}

// Offsets count bytes, so in "Utf8" a three-byte character and a space put the red at 4 to 7. In
// "Utf8CharacterSplit" the lone \xC3 becomes the three bytes of U+FFFD, which moves the red from 3
// to 5; in Latin-1 the same byte is a whole character and stays.
INSTANTIATE_TEST_SUITE_P(
    Table, ColourLine,
    testing::Values(
        Shown{"Latin1", teLatin1, false, "caf\xE9 " + Red + "\xE9t\xE9" + Reset + " fin",
              "caf\xE9 \xE9t\xE9 fin", 5, 8},
        Shown{"Latin1Stamped", teLatin1, true, Red + "err\x1b]0;t\x07or", "error", 0, 5},
        Shown{"Utf8", teUtf8, false, "\xE6\x97\xA5 " + Red + "\xE6\x9C\xAC\x1b[K" + Reset + "!",
              "\xE6\x97\xA5 \xE6\x9C\xAC!", 4, 7},
        Shown{"Utf8StampedCutOff", teUtf8, true, "caf\xC3\xA9 " + Red + "\xC3\xA9t\xC3\xA9\x1b[3",
              "caf\xC3\xA9 \xC3\xA9t\xC3\xA9", 6, 11},
        // A sequence inside a character: its halves do not join up.
        Shown{"Utf8CharacterSplit", teUtf8, false, "ab\xC3" + Red + "\xA9" + Reset + "cd",
              "ab\xEF\xBF\xBD\xA9"
              "cd",
              5, 6},
        Shown{"Latin1CharacterSplit", teLatin1, false, "ab\xC3" + Red + "\xA9" + Reset + "cd",
              "ab\xC3\xA9"
              "cd",
              3, 4}),
    [](const testing::TestParamInfo<Shown>& Info) { return std::string(Info.param.Name); });

// The starts count through the whole line: 10 after "aaaa bbbb ", 12 after "cc", 18 after " dddd
// ". The twelve e's do not fit in 10 columns and break inside the word, yet remain one run.
TEST_F(ColourConsole, AWrappedLineKeepsItsRunsOnEachDisplayLine) {
    SetColumns(10);
    Console->WriteLn("aaaa bbbb " + Red + "cc" + Reset + " dddd " + Red + "eeeeeeeeeeee");
    EXPECT_EQ(DisplayLines(), (Lines{"aaaa bbbb ", "cc dddd ", "eeeeeeeeee", "ee"}));
    const LineColors::TRuns runs = RunsOf(0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].Start, 10u);
    EXPECT_EQ(runs[1].Start, 12u);
    EXPECT_EQ(runs[2].Start, 18u);
    EXPECT_EQ(runs[2].Style, RedText());
}

// Lines dropped by MaxLines take their runs with them: each line left keeps its own.
TEST_F(ColourConsole, RunsGoWithTheLinesThatACapDrops) {
    Console->SetMaxLines(2);
    Console->WriteLn(Red + "first");
    Console->WriteLn("plain");
    Console->WriteLn("ab" + Red + "cd");
    EXPECT_EQ(Pane().Text(), "plain\r\nabcd\r\n");
    EXPECT_TRUE(RunsOf(0).empty());
    const LineColors::TRuns runs = RunsOf(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Start, 2u);
    EXPECT_EQ(runs[0].Style, RedText());
}

// The three outputs differ in line ends too: the saved file has \r\n, the clipboard \n. The
// journal is read while logging is still on, so its lines must have reached the file by then.
TEST_F(ColourConsole, SaveAsAndCopyGiveTheTextWithoutSequencesAndTheJournalTheBytes) {
    const std::string written = "ok " + Red + "failed" + Reset + "\x1b[2K";
    Console->WriteLn(written);
    Console->WriteLn("plain");
    const std::string saved = Folder.filePath("saved.txt").toStdString();
    Window().SaveContents(saved);
    EXPECT_EQ(FileBytes(saved), "ok failed\r\nplain\r\n");
    EXPECT_EQ(FileBytes(JournalName), written + "\r\nplain\r\n");
    Pane().SelectAll();
    Window().MainMenu_Edit_CopyClick(nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("ok failed\nplain\n"));
}

TEST_F(ColourConsole, OffTheLineShowsItsBytes) {
    Console->SetAnsiColors(false);
    EXPECT_FALSE(Pane().AnsiColors());
    Console->WriteLn(Red + "x");
    EXPECT_EQ(DisplayLines(), Lines{Red + "x"});
    EXPECT_TRUE(View().Colors().Empty());
}

// Pixels of the red run's colour are where its characters are painted, on the second display
// line of a wrapped line, and nowhere else.
TEST_F(ColourConsole, TheRedRunIsPaintedRedWhereItsTextIs) {
    // Twelve columns put the red word alone on the second display line, so its rectangle starts
    // one line height down and is six advances wide.
    SetColumns(12);
    Console->WriteLn("plain words " + Red + "MMMMMM" + Reset + " WWWWWW");
    ASSERT_EQ(DisplayLines(), (Lines{"plain words ", "MMMMMM ", "WWWWWW"}));
    QCoreApplication::processEvents();
    const QImage image = View().viewport()->grab().toImage();
    // The red painted depends on the background, so the expected colour is looked up for the
    // palette in use.
    const QColor base = View().palette().color(QPalette::Base);
    const QRgb red =
        AnsiColorRgb(TAnsiColor::FromIndex(1),
                     base.lightness() < 128 ? TAnsiBackground::Dark : TAnsiBackground::Light);
    const double advance = QFontMetricsF(View().font()).horizontalAdvance('M');
    const int lineHeight = QFontMetrics(View().font()).lineSpacing();
    const QRectF word(LineViewWidget::TextMargin, lineHeight, 6 * advance, lineHeight);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte. Blended pixels at the edges of glyphs do not match
            // exactly and are not counted.
            if ((image.pixel(x, y) & 0xFFFFFF) != (red & 0xFFFFFF))
                continue;
            (word.contains(x + 0.5, y + 0.5) ? inside : outside) += 1;
        }
    EXPECT_GE(inside, 6); // a pixel a character at least
    EXPECT_EQ(outside, 0);
}

// The leading spaces and the newline in the search text pin down the whole property line. After
// loading, the memo is checked as well as the console, since the setting has to be passed on to
// it.
TEST(ConsoleAnsiColors, IsStoredOnlyWhenTrueAndLoadsBack) {
    const StoredConsole stored([](TConsole& Made) { Made.SetAnsiColors(true); });
    EXPECT_EQ(stored.Before.find("AnsiColors"), std::string::npos);
    EXPECT_NE(stored.After.find("    AnsiColors = True\n"), std::string::npos) << stored.After;
    TConsole* read = stored.Read;
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->AnsiColors());
    EXPECT_TRUE(read->ConsoleForm()->Memo_Out->AnsiColors());
}

} // namespace
