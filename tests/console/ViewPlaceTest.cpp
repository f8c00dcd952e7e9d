/*
 * Checks where the output pane stands while lines arrive: it holds its place once the user has
 * scrolled up, and follows new lines when it is at the end. The fixture fills the pane and leaves
 * a few lines pending, then each parameter scrolls up by its own means and reports the distance. A
 * separate test scrolls up and presses Enter in the input field, which must bring the end back
 * into view.
 */
#include "HostedConsole.h"

#include <console/Console.h>
#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace {

using namespace vcl;
using console::ConsoleString;

// A shown console whose pane holds 200 numbered lines and follows them.
class ViewPlace : public HostedConsole {
protected:
    void SetUp() override {
        Console->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().Widget()));
        Write(200);
        // The frame that lays out and paints them, as a user looking at the pane saw it.
        QTest::qWait(50);
        // Lines keep coming: the user's scroll meets a frame that has not come yet.
        Write(5);
    }
    TMemo& Memo() const { return *Window().Memo_Out; }
    QAbstractScrollArea& View() const {
        return *static_cast<QAbstractScrollArea*>(Memo().Widget());
    }
    // Whole rows only: the division drops a row cut off at the bottom, so 310 pixels at 15 a line
    // give 20.
    int Rows() const { return View().viewport()->height() / View().fontMetrics().lineSpacing(); }
    void Write(int Count) {
        for (int i = 0; i < Count; ++i)
            Console->WriteLn("line " + std::to_string(Written++));
    }
    // What the user sees at the top, after the pending frame.
    std::string TopText() {
        QTest::qWait(50);
        return Memo().Lines()->Strings(Memo().TopLine());
    }

    // Numbers the next line and counts those sent through Write(). The worker's flood and the
    // handler's answer bypass it, so later checks use Lines()->Count().
    int Written = 0;
};

// Scrolls the view up as a user does, right after lines were written; returns by how many
// display lines.
struct ScrollCase {
    const char* Name;
    std::function<int(QAbstractScrollArea&)> ScrollUp;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScrollCase; without it a failure would print the struct's raw bytes.
void PrintTo(const ScrollCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

int WheelUp(QAbstractScrollArea& View) {
    const QPointF at(5, 5);
    // An angle delta of 120 is one wheel notch, and positive means up, which Qt turns into
    // wheelScrollLines() steps.
    QWheelEvent wheel(at, View.viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(View.viewport(), &wheel);
    return QApplication::wheelScrollLines();
}

int ClickAboveTheSlider(QAbstractScrollArea& View) {
    QScrollBar* bar = View.verticalScrollBar();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    // initFrom() copies only general widget state. The range, page step and value must be set as
    // well, because the style places the slider, and so the area above it, from them.
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const QRect page = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                    QStyle::SC_ScrollBarSubPage, bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, page.center());
    return bar->pageStep();
}

int PageUpInThePane(QAbstractScrollArea& View) {
    QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(View.viewport(), Qt::Key_PageUp);
    return View.verticalScrollBar()->pageStep();
}

class ScrolledUp : public ViewPlace, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrolledUp, KeepsItsTopLineUnderLinesFromEitherThreadAndFollowsAgainAtTheEnd) {
    const int by = GetParam().ScrollUp(View());
    // With 205 lines written, 20 rows and a wheel step of 3, the top line must be 182. Reading it
    // before any wait shows that the scroll started from the end including the five pending lines.
    ASSERT_EQ(Memo().TopLine(), Written - Rows() - by) << "scrolled from the end as it stood";
    const std::string topText = TopText();

    Write(50);
    EXPECT_EQ(TopText(), topText) << "lines written on the GUI thread, one at a time";
    const int count = Memo().Lines()->Count();
    std::thread writer([this] {
        for (int i = 0; i < 20'000; ++i)
            Console->WriteLn("flood " + std::to_string(i));
    });
    // The GUI thread handles no events until the join returns, so WriteLn() on the worker must not
    // wait for it, or both would hang.
    writer.join();
    // The exact count means that no line of the flood may be lost or dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Memo().Lines()->Count() == count + 20'000; }, 60'000));
    EXPECT_EQ(TopText(), topText) << "a flood from a worker";

    QScrollBar* bar = View().verticalScrollBar();
    bar->setValue(bar->maximum());
    Write(10);
    // Read with no wait in between, so the top line must already take in the ten new lines.
    EXPECT_EQ(Memo().TopLine(), Memo().Lines()->Count() - Rows()) << "back at the end, it follows";
}

INSTANTIATE_TEST_SUITE_P(ByEachMeans, ScrolledUp,
                         ::testing::Values(ScrollCase{"Wheel", WheelUp},
                                           ScrollCase{"ScrollBarClick", ClickAboveTheSlider},
                                           ScrollCase{"PageUp", PageUpInThePane}),
                         [](const ::testing::TestParamInfo<ScrollCase>& Info) {
                             // The name becomes part of the test's full name, so it must be unique
                             // and made of letters, digits or underscores.
                             return std::string(Info.param.Name);
                         });

TEST_F(ViewPlace, EnterBringsTheEndIntoViewWithTheEchoAndTheAnswer) {
    Console->SetOnInputLine(
        [this](TObject*, ConsoleString Line) { Console->WriteLn("answer to " + Line.str()); });
    WheelUp(View());
    // Makes sure the view has left the end; otherwise the check after Enter would pass without
    // anything moving.
    ASSERT_LT(Memo().TopLine(), Memo().Lines()->Count() - Rows());
    QWidget* field = Window().Edit_In->ComboBox()->lineEdit();
    // The carriage return is sent as the Return key, which submits the line.
    QTest::keyClicks(field, "hello\r");
    QTest::qWait(50);
    TStrings& lines = *Memo().Lines();
    // The answer is second from the end, so one more line comes after it.
    ASSERT_EQ(lines.Strings(lines.Count() - 2), "answer to hello");
    EXPECT_EQ(Memo().TopLine(), lines.Count() - Rows());
    Write(10);
    EXPECT_EQ(Memo().TopLine(), lines.Count() - Rows()) << "and it follows from there";
}

} // namespace
