/*
 * Drives a console's zoom by key and wheel events sent to its memo's view and by SetZoom, and
 * checks what follows: the zoom value, the wrapping, the scroll range and the scroll position. The
 * windowed tests share a fixture that shows the console and fills it with wrapping lines, so there
 * is something to scroll. The last test does without the fixture: it stores a console and reads it
 * back.
 */
#include "HostedConsole.h"
#include "StoredConsole.h"

#include <console/Console.h>
#include <vcl/LineView.h>
#include <vcl/SysUtils.h>

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace vcl;

// Delta is in eighths of a degree, as Qt counts it: 120 is one notch, and a positive value turns
// the wheel up. sendEvent returns only once the event is handled, so a test can check the result
// straight after.
void Wheel(QAbstractScrollArea& View, int Delta,
           Qt::KeyboardModifiers Modifiers = Qt::ControlModifier) {
    const QPointF at(5, 5);
    QWheelEvent wheel(at, View.viewport()->mapToGlobal(at), {}, {0, Delta}, Qt::NoButton, Modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(View.viewport(), &wheel);
}

void CtrlKey(QAbstractScrollArea& View, Qt::Key Key) {
    QTest::keyClick(&View, Key, Qt::ControlModifier);
}

// A shown console with 100 lines, each longer than the pane is wide.
class Zooming : public HostedConsole {
protected:
    void SetUp() override {
        Console->Show();
        // A fatal failure in SetUp keeps gtest from running the test body, so nothing is measured
        // on a window that did not appear.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().Widget()));
        for (int i = 0; i < 100; ++i)
            Console->WriteLn("line " + std::to_string(i) + " " + std::string(80, 'x'));
        Memo().TopLine();
    }
    TMemo& Memo() const { return *Window().Memo_Out; }
    QAbstractScrollArea& View() const {
        return *static_cast<QAbstractScrollArea*>(Memo().Widget());
    }
    // Display lines that the view shows whole: fewer as the text grows.
    int Rows() const { return View().verticalScrollBar()->pageStep(); }
};

struct ZoomCase {
    const char* Name;
    std::function<void(QAbstractScrollArea&)> Act;
    // The expected percentage after Act, starting from 100.
    int Zoom;
};

// gtest finds this by the argument's type, so it has to stay in ZoomCase's namespace.
void PrintTo(const ZoomCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class ZoomBy : public Zooming, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomBy, SetsTheConsolesZoom) {
    GetParam().Act(View());
    EXPECT_EQ(Console->Zoom(), GetParam().Zoom);
    EXPECT_EQ(Memo().Zoom(), GetParam().Zoom);
}

INSTANTIATE_TEST_SUITE_P(
    KeysAndWheel, ZoomBy,
    ::testing::Values(
        ZoomCase{"CtrlPlus", [](QAbstractScrollArea& V) { CtrlKey(V, Qt::Key_Plus); }, 110},
        ZoomCase{"CtrlEquals", [](QAbstractScrollArea& V) { CtrlKey(V, Qt::Key_Equal); }, 110},
        ZoomCase{"CtrlMinus", [](QAbstractScrollArea& V) { CtrlKey(V, Qt::Key_Minus); }, 90},
        ZoomCase{"CtrlZeroAfterTwoPlus",
                 [](QAbstractScrollArea& V) {
                     // Two steps up make 125, as the two-notch wheel case shows, so the 100
                     // expected here comes from the reset.
                     CtrlKey(V, Qt::Key_Plus);
                     CtrlKey(V, Qt::Key_Plus);
                     CtrlKey(V, Qt::Key_0);
                 },
                 100},
        ZoomCase{"CtrlWheelUpTwoNotches", [](QAbstractScrollArea& V) { Wheel(V, 240); }, 125},
        ZoomCase{"CtrlWheelDown", [](QAbstractScrollArea& V) { Wheel(V, -120); }, 90},
        ZoomCase{"CtrlWheelInEighths",
                 [](QAbstractScrollArea& V) {
                     // Eight turns of 15 add up to 120, one notch and so one step to 110. Stepping
                     // on each event would overshoot, and dropping the small turns would leave
                     // 100.
                     for (int i = 0; i < 8; ++i)
                         Wheel(V, 15);
                 },
                 110}),
    [](const ::testing::TestParamInfo<ZoomCase>& Info) { return std::string(Info.param.Name); });

TEST_F(Zooming, RowsWrapAndScrollBarFollowAtOnce) {
    const int rows = Rows();
    const int lines = Memo().Lines()->Count();
    const int maximum = View().verticalScrollBar()->maximum();
    Console->SetZoom(200);
    Memo().TopLine();
    EXPECT_LT(Rows(), rows);
    EXPECT_GT(Memo().Lines()->Count(), lines) << "wider characters wrap into more lines";
    EXPECT_GT(View().verticalScrollBar()->maximum(), maximum);
    Console->SetZoom(50);
    Memo().TopLine();
    EXPECT_GT(Rows(), rows);
    EXPECT_LT(Memo().Lines()->Count(), lines);
    EXPECT_LT(View().verticalScrollBar()->maximum(), maximum);
}

TEST_F(Zooming, StopsAtFiftyAndFourHundredAndTheWriterRefusesValuesBeyond) {
    Console->SetZoom(400);
    // At a limit a key or wheel step changes nothing, while SetZoom with 49 or 401 throws and
    // leaves the zoom as it was.
    CtrlKey(View(), Qt::Key_Plus);
    EXPECT_EQ(Console->Zoom(), 400);
    Console->SetZoom(50);
    Wheel(View(), -120);
    EXPECT_EQ(Console->Zoom(), 50);
    EXPECT_THROW(Console->SetZoom(49), Exception);
    EXPECT_THROW(Console->SetZoom(401), Exception);
    EXPECT_EQ(Console->Zoom(), 50);
}

TEST_F(Zooming, AWheelWithoutCtrlStillScrolls) {
    const int top = Memo().TopLine();
    Wheel(View(), 120, Qt::NoModifier);
    EXPECT_LT(Memo().TopLine(), top);
    EXPECT_EQ(Console->Zoom(), 100);
}

TEST_F(Zooming, TheViewKeepsItsTopLineOrItsEnd) {
    const auto topText = [this] {
        const int top = Memo().TopLine();
        return Memo().Lines()->Strings(top).substr(0, 8);
    };
    // Scrolled up to the start of line 40, which each zoom wraps anew.
    const int line40 = Memo().LineAt(static_cast<int>(Memo().Text().find("line 40 ")));
    View().verticalScrollBar()->setValue(line40);
    ASSERT_EQ(topText(), "line 40 ");
    for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Minus, Qt::Key_0}) {
        CtrlKey(View(), key);
        EXPECT_EQ(topText(), "line 40 ") << "at " << Console->Zoom();
    }
    // At the end, it stays at the end.
    View().verticalScrollBar()->setValue(View().verticalScrollBar()->maximum());
    for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Minus}) {
        CtrlKey(View(), key);
        const int top = Memo().TopLine();
        // With the last line at the bottom, the top is the count less the rows shown: 300 lines
        // and 20 rows would give 280.
        EXPECT_EQ(top, Memo().Lines()->Count() - Rows()) << "at " << Console->Zoom();
    }
}

TEST(ConsoleZoom, IsStoredOnlyAwayFromAHundredAndLoadsBack) {
    const StoredConsole stored([](console::TConsole& Made) { Made.SetZoom(150); });
    EXPECT_EQ(stored.Before.find("Zoom"), std::string::npos);
    EXPECT_NE(stored.After.find("Zoom = 150"), std::string::npos) << stored.After;
    ASSERT_NE(stored.Read, nullptr);
    EXPECT_EQ(stored.Read->Zoom(), 150);
    EXPECT_EQ(stored.Read->ConsoleForm()->Memo_Out->Zoom(), 150);
}

} // namespace
