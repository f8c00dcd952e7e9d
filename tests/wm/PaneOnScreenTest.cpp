#include <console/Console.h>
#include <vcl/Forms.h>
#include <vcl/LineView.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {

using namespace console;
using namespace vcl;

constexpr int FloodLines = 100'000;

// A shown console on a real X server, and its output pane.
class PaneOnScreen : public ::testing::Test {
protected:
    PaneOnScreen() {
        Console->SetWidth(500);
        Console->SetHeight(400);
        Console->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Console->ConsoleForm()->Widget()));
    }

    QAbstractScrollArea* Pane() const {
        return static_cast<QAbstractScrollArea*>(Console->ConsoleForm()->Memo_Out->Widget());
    }
    QWidget* Viewport() const { return Pane()->viewport(); }
    int LineCount() const { return Console->ConsoleForm()->Memo_Out->Lines()->Count(); }
    int Rows() const { return Viewport()->height() / QFontMetrics(Pane()->font()).lineSpacing(); }

    // What the X server shows of the pane's viewport.
    QImage OnScreen() const {
        const QWidget* window = Viewport()->window();
        const QPoint at = Viewport()->mapTo(window, QPoint(0, 0));
        return window->windowHandle()
            ->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), Viewport()->width(), Viewport()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // What the viewport paints of the pane as it is now.
    QImage Painted() const {
        return Viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Writes Count numbered lines from a thread of its own, as fast as the console takes them,
    // and waits until the pane holds them all; with Hidden, every other one reads "hidden".
    void Flood(int Count, bool Hidden = false) {
        const int before = LineCount();
        std::thread writer([&] {
            for (int i = 0; i < Count; ++i)
                Console->WriteLn((Hidden && i % 2 ? "hidden line " : "flood line ") +
                                 std::to_string(i));
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return LineCount() == before + Count; }, 60'000))
            << LineCount();
        writer.join();
    }

    // Lets the event loop run until the screen shows what the pane paints; false when it does
    // not within a bound far beyond a frame.
    bool ScreenCatchesUp() const {
        return QTest::qWaitFor([&] { return OnScreen() == Painted(); }, 5000);
    }

    std::unique_ptr<TForm> Host = std::make_unique<TForm>(nullptr);
    TConsole* Console = new TConsole(Host.get());
};

TEST_F(PaneOnScreen, AFloodLeavesTheLastLineOnScreenOnceItPauses) {
    Flood(FloodLines);
    ASSERT_TRUE(ScreenCatchesUp());
    EXPECT_EQ(Console->ConsoleForm()->Memo_Out->TopLine(), FloodLines - Rows());
    EXPECT_EQ(OnScreen(), Painted()) << "the view moved after the screen caught up";
}

TEST_F(PaneOnScreen, AScrolledUpViewDoesNotMoveUnderAFlood) {
    Flood(1000);
    ASSERT_TRUE(ScreenCatchesUp());
    // As the user's drag of the scroll bar does.
    Pane()->verticalScrollBar()->setValue(100);
    ASSERT_TRUE(ScreenCatchesUp());
    const QImage before = OnScreen();
    Flood(FloodLines);
    ASSERT_TRUE(ScreenCatchesUp());
    EXPECT_EQ(Console->ConsoleForm()->Memo_Out->TopLine(), 100);
    EXPECT_TRUE(OnScreen() == before) << "the scrolled-up view changed on screen";
}

TEST_F(PaneOnScreen, AViewScrolledUpByTheWheelDoesNotMoveUnderLinesOfTheGuiThread) {
    for (int i = 0; i < 200; ++i)
        Console->WriteLn("line " + std::to_string(i));
    ASSERT_TRUE(ScreenCatchesUp());
    const int end = Console->ConsoleForm()->Memo_Out->TopLine();
    // Five notches up, with a line written before each, as a host writing steadily does.
    for (int notch = 0; notch < 5; ++notch) {
        Console->WriteLn("more " + std::to_string(notch));
        const QPointF at(5, 5);
        QWheelEvent wheel(at, Viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Viewport(), &wheel);
    }
    // The first line was followed; the notches scrolled from there.
    const int top = end + 1 - 5 * QApplication::wheelScrollLines();
    ASSERT_TRUE(ScreenCatchesUp());
    ASSERT_EQ(Console->ConsoleForm()->Memo_Out->TopLine(), top);
    const QImage before = OnScreen();
    for (int i = 0; i < 50; ++i)
        Console->WriteLn("later " + std::to_string(i));
    ASSERT_TRUE(ScreenCatchesUp());
    EXPECT_EQ(Console->ConsoleForm()->Memo_Out->TopLine(), top);
    EXPECT_TRUE(OnScreen() == before) << "the scrolled-up view changed on screen";
}

// Under a filter the view at the end follows the lines shown as they come, and a view scrolled
// up keeps its rows on screen.
TEST_F(PaneOnScreen, AFilteredViewAtTheEndFollowsTheLinesShown) {
    Console->SetFilter("flood");
    Flood(FloodLines, true);
    ASSERT_TRUE(ScreenCatchesUp());
    EXPECT_EQ(Console->ShownLines(), static_cast<std::size_t>(FloodLines / 2));
    EXPECT_EQ(Console->ConsoleForm()->Memo_Out->TopLine(), FloodLines / 2 - Rows());
    EXPECT_EQ(OnScreen(), Painted()) << "the view moved after the screen caught up";
}

TEST_F(PaneOnScreen, AScrolledUpFilteredViewDoesNotMoveUnderAFlood) {
    Console->SetFilter("flood");
    Flood(1000, true);
    ASSERT_TRUE(ScreenCatchesUp());
    Pane()->verticalScrollBar()->setValue(100);
    ASSERT_TRUE(ScreenCatchesUp());
    const QImage before = OnScreen();
    Flood(FloodLines, true);
    ASSERT_TRUE(ScreenCatchesUp());
    EXPECT_EQ(Console->ConsoleForm()->Memo_Out->TopLine(), 100);
    EXPECT_TRUE(OnScreen() == before) << "the scrolled-up view changed on screen";
}

} // namespace
