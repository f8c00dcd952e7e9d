/*
 * Checks that a line written with a kind is painted in that kind's colour while the text that is
 * saved, journalled and copied stays plain. The fixture shows a real console and turns on its
 * journal; its tests write through Console and read the result back from the pane as pixels,
 * stored colour runs, text or file bytes. Writes made on another thread are joined and flushed
 * before anything is read. The default palette is tested apart, without a console.
 */
#include "HostedConsole.h"
#include "StoredConsole.h"
#include "TestFiles.h"

#include "AnsiText.h"
#include "ColorContrast.h"
#include "LineKindColors.h"
#include "LineViewWidget.h"
#include <console/Console.h>
#include <vcl/LineView.h>
#include <vcl/SysUtils.h>

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace console;
using namespace vcl;

// Order matters: the painting test writes these after one plain line, so Kinds[i] lands on row i +
// 1. lkPlain is left out because asking to colour it throws.
constexpr std::array<TLineKind, 4> Kinds{lkInfo, lkWarning, lkError, lkDebug};

// A shown console logging to a journal in a temporary folder.
class KindConsole : public HostedConsole {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        Console->SetWidth(400);
        Console->SetHeight(300);
        ASSERT_TRUE(Console->Show());
        // A window not yet exposed may not have been laid out or painted, so the pixel test could
        // not rely on what it grabs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().Widget()));
        Console->SetJournal(JournalName);
        Console->SetLogging(true);
    }

    TMemo& Pane() const { return *Window().Memo_Out; }
    const LineViewWidget& View() const {
        // The cast is unchecked: it relies on the memo's widget really being a LineViewWidget.
        return *static_cast<const LineViewWidget*>(Pane().Widget());
    }
    // How many pixels of each row of text have exactly Color.
    std::vector<int> PixelsByRow(const QImage& Image, const QColor& Color, int Rows) const {
        // Rows are found by dividing y by the line spacing, so this holds only while the view is
        // scrolled to the top and no line wraps. At a spacing of 16, y = 35 counts for row 2.
        const int lineHeight = QFontMetrics(View().font()).lineSpacing();
        std::vector<int> counts(static_cast<std::size_t>(Rows));
        // The bound of Rows * lineHeight keeps y / lineHeight below Rows, and so inside counts,
        // when the image is taller than the rows asked for. Only exact matches count, alpha masked
        // off; blended glyph edges do not.
        for (int y = 0; y < std::min(Image.height(), Rows * lineHeight); ++y)
            for (int x = 0; x < Image.width(); ++x)
                if ((Image.pixel(x, y) & 0xFFFFFF) == (Color.rgb() & 0xFFFFFF))
                    ++counts[static_cast<std::size_t>(y / lineHeight)];
        return counts;
    }
    QImage Grab() const {
        // Runs pending events first, so that updates posted by earlier writes reach the view
        // before it is drawn.
        QCoreApplication::processEvents();
        return View().viewport()->grab().toImage();
    }

    QTemporaryDir Folder;
    // Must stay declared after Folder, whose path it needs: members are initialised in the order
    // of declaration.
    const std::string JournalName = Folder.filePath("journal.txt").toStdString();
};

// Each kind's colour shows on its own row and on no other, the plain row included; a colour the
// host gives repaints the lines shown.
TEST_F(KindConsole, EachKindIsPaintedInItsOwnColourOnItsOwnRow) {
    Console->WriteLn("MMMMMMMM");
    for (TLineKind kind : Kinds)
        Console->WriteLn("MMMMMMMM", kind);
    const QImage image = Grab();
    for (std::size_t i = 0; i < Kinds.size(); ++i) {
        const QColor color = Pane().LineKindColor(Kinds[i]);
        const std::vector<int> rows = PixelsByRow(image, color, 5);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (row == i + 1)
                EXPECT_GE(rows[row], 8) << "kind " << int(Kinds[i]) << " on its row";
            else
                EXPECT_EQ(rows[row], 0) << "kind " << int(Kinds[i]) << " on row " << row;
        }
    }

    const QColor green(0, 128, 0);
    // lkError is Kinds[2], hence row 3 below. Nothing is written after this call, so green can
    // appear only if the existing line is repainted.
    Console->SetLineKindColor(lkError, green);
    EXPECT_EQ(Console->LineKindColor(lkError), green);
    EXPECT_EQ(Pane().LineKindColor(lkError), green);
    const std::vector<int> rows = PixelsByRow(Grab(), green, 5);
    EXPECT_GE(rows[3], 8);
    EXPECT_EQ(rows[0] + rows[1] + rows[2] + rows[4], 0);
}

// Lines of the GUI thread and of another, one of them plain but starting with a zero byte.
TEST_F(KindConsole, KindLinesAreSavedCopiedAndJournalledAsTheirPlainText) {
    Console->WriteLn("careful", lkWarning);
    Console->WriteLn(QString("failed"), lkError);
    std::thread writer([this] {
        Console->WriteLn("noted", lkInfo);
        // The explicit length keeps the leading zero byte; as a plain C string this would be
        // empty.
        Console->WriteLn(std::string_view("\0zero", 5));
        Console->WriteLn("traced", lkDebug);
    });
    // The join comes before Flush so that all three lines of the thread have been written when
    // Flush runs; the pane and both files are read only after that.
    writer.join();
    Console->Flush();
    const std::string text =
        std::string("careful\r\nfailed\r\nnoted\r\n") + std::string("\0zero", 5) + "\r\ntraced\r\n";
    const std::string saved = Folder.filePath("saved.txt").toStdString();
    Window().SaveContents(saved);
    EXPECT_EQ(FileBytes(saved), text);
    EXPECT_EQ(FileBytes(JournalName), text);
    Pane().SetSelStart(0);
    // Covers the first three lines with CR LF counted as two: 9 + 8 + 7 = 24. The clipboard text
    // has a single LF for each line end.
    Pane().SetSelLength(24);
    Window().MainMenu_Edit_CopyClick(nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("careful\nfailed\nnoted\n"));

    // In the order written, across both threads. The plain line must have no runs, which shows
    // that its zero byte is not taken for the mark of a kind.
    const std::array<int, 5> kinds{lkWarning, lkError, lkInfo, lkPlain, lkDebug};
    for (std::size_t line = 0; line < kinds.size(); ++line) {
        const LineColors::TRuns runs = View().Colors().RunsOf(line);
        if (kinds[line] == lkPlain) {
            EXPECT_TRUE(runs.empty());
            continue;
        }
        // An assertion, not an expectation, because runs[0] is read next.
        ASSERT_EQ(runs.size(), 1u) << line;
        EXPECT_EQ(runs[0].Style.Foreground,
                  TAnsiColor::FromLineKind(static_cast<std::uint8_t>(kinds[line])));
    }
}

TEST_F(KindConsole, AColouredRunInsideAWarningKeepsItsColourAndTheRestTakesTheKinds) {
    Console->SetAnsiColors(true);
    Console->WriteLn("warn \x1b[31mred\x1b[0m rest", lkWarning);
    EXPECT_EQ(Pane().Lines()->ToVector(), std::vector<std::string>{"warn red rest"});
    TAnsiStyle warning;
    warning.Foreground = TAnsiColor::FromLineKind(lkWarning);
    TAnsiStyle red;
    red.Foreground = TAnsiColor::FromIndex(1);
    // Runs start at columns of the shown text, without the escape sequences: "warn " fills 0 to 4,
    // "red" 5 to 7. The reset at 8 goes back to the warning's colour, not to the plain one.
    EXPECT_EQ(View().Colors().RunsOf(0), (LineColors::TRuns{{0, warning}, {5, red}, {8, warning}}));
}

TEST_F(KindConsole, PlainHasNoColourOfItsOwn) {
    EXPECT_THROW(Console->SetLineKindColor(lkPlain, Qt::red), Exception);
    // 9 is no kind in use here, so the getter has to refuse it as the setter refuses lkPlain.
    EXPECT_THROW(Console->LineKindColor(static_cast<TLineKind>(9)), Exception);
}

// The default colours read on light, dark and mid-grey grounds, and stay apart from each other.
TEST(DefaultLineKindColors, ReadOnAnyBaseAndDiffer) {
    for (const QColor base : {QColor(Qt::white), QColor(0x1E, 0x1E, 0x1E), QColor(Qt::black),
                              QColor(0x80, 0x80, 0x80), QColor(0xFF, 0xFF, 0xE0)}) {
        // Starts empty for each base, so colours must differ only among kinds on the same ground.
        std::vector<QRgb> seen;
        for (TLineKind kind : Kinds) {
            const QColor color = DefaultLineKindColor(kind, base);
            EXPECT_GE(Contrast(color, base), ReadableContrast) << base.name().toStdString();
            // Looked up before the colour is added, so each is compared with the earlier ones and,
            // by the fourth kind, every pair has been checked.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), color.rgb()), 0);
            seen.push_back(color.rgb());
        }
    }
}

} // namespace
