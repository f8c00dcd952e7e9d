/*
 * Checks panels, bevels and timers by what they do with real widgets and events: the geometry of
 * aligned children, the pixels of a grabbed image and the number of handler calls. Painting tests
 * compare pixels with one another or with the widget's palette, so no colour is fixed here. Timer
 * tests run the event loop themselves and use a second timer as a clock where they must show that
 * nothing fires. The last test reaches the properties by name through the class information.
 */
#include "ModalAnswerer.h"

#include <vcl/ExtCtrls.h>
#include <vcl/Forms.h>
#include <vcl/SysUtils.h>
#include <vcl/TypInfo.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace vcl;

// A form holding a panel with a top, a bottom and a client-aligned child.
class PanelTest : public ::testing::TestWithParam<TBevelCut> {
protected:
    void SetUp() override {
        Panel->SetParent(Form.get());
        Panel->SetBevelOuter(GetParam());
        Panel->SetOnResize([this](TObject* Sender) {
            EXPECT_EQ(Sender, Panel);
            ++Resizes;
        });
        // The height is set before the alignment, since the top and bottom children keep it while
        // their width comes from the panel. The bottom one gets 25 instead of 20, so a mix-up of
        // the two would show.
        for (auto [child, align] :
             {std::pair{Top, alTop}, {Bottom, alBottom}, {Client, alClient}}) {
            child->SetHeight(align == alBottom ? 25 : 20);
            child->SetAlign(align);
            child->SetParent(Panel);
        }
    }

    // Form comes first because the initialisers below use it as the owner. It also deletes the
    // four panels, which is why they are raw pointers.
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TPanel* Panel = new TPanel(Form.get());
    TPanel* Top = new TPanel(Form.get());
    TPanel* Bottom = new TPanel(Form.get());
    TPanel* Client = new TPanel(Form.get());
    int Resizes = 0;
};

QRect Geometry(const TControl* Control) {
    return {Control->Left(), Control->Top(), Control->Width(), Control->Height()};
}

TEST_P(PanelTest, AlignsChildrenInsideItsFrameAfterAResize) {
    // A hidden widget hears of its new size when it is shown.
    Panel->SetBounds(10, 10, 200, 100);
    Form->Show();
    EXPECT_EQ(Resizes, 1);
    EXPECT_EQ(Panel->BevelOuter(), GetParam());
    // A bevel takes one pixel on each side. With it the inner width is 198, the bottom child
    // starts at 100 - 1 - 25 = 74, and the client child gets y 21 and height 100 - 2 - 45 = 53,
    // where 45 is the height of the other two together. Without it these are 200, 75, 20 and 55.
    const int frame = GetParam() == bvNone ? 0 : 1;
    const int inner = 200 - 2 * frame;
    EXPECT_EQ(Geometry(Top), QRect(frame, frame, inner, 20));
    EXPECT_EQ(Geometry(Bottom), QRect(frame, 100 - frame - 25, inner, 25));
    EXPECT_EQ(Geometry(Client), QRect(frame, frame + 20, inner, 100 - 2 * frame - 45));

    Panel->SetWidth(300);
    EXPECT_EQ(Resizes, 2);
    EXPECT_EQ(Top->Width(), 300 - 2 * frame);
    EXPECT_EQ(Client->Width(), 300 - 2 * frame);
}

INSTANTIATE_TEST_SUITE_P(BevelOuter, PanelTest, ::testing::Values(bvNone, bvRaised, bvLowered));

TEST(Panel, ChangingTheBevelRealignsTheChildren) {
    TPanel panel(nullptr);
    TPanel* child = new TPanel(&panel);
    panel.SetBounds(0, 0, 100, 50);
    child->SetAlign(alClient);
    child->SetParent(&panel);
    // The frame of one pixel comes from the default bevel, as none has been set yet: 100 - 2 by 50
    // - 2.
    EXPECT_EQ(Geometry(child), QRect(1, 1, 98, 48));
    panel.SetBevelOuter(bvNone);
    EXPECT_EQ(Geometry(child), QRect(0, 0, 100, 50));
}

TEST(Panel, CaptionIsPaintedInTheMiddle) {
    TPanel panel(nullptr);
    panel.SetBevelOuter(bvNone);
    panel.SetBounds(0, 0, 120, 30);
    const QImage empty = panel.Widget()->grab().toImage();
    panel.SetCaption("Caption \xE9");
    EXPECT_EQ(panel.Caption(), "Caption \xE9");
    const QImage captioned = panel.Widget()->grab().toImage();
    QRect painted;
    // The rectangle starts out null, and uniting a null rectangle with a pixel gives that pixel,
    // so the result is the bounding box of what the caption changed.
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            if (captioned.pixel(x, y) != empty.pixel(x, y))
                painted |= QRect(x, y, 1, 1);
    ASSERT_FALSE(painted.isEmpty());
    // QRect::right() is the last column inside, so 119 - right is the free space at the right of
    // 120 columns. Text from column 30 to 89 leaves 30 on both sides, a difference of 0. The limit
    // is looser downwards, where letters reach above and below the line unevenly.
    EXPECT_LE(std::abs(painted.left() - (119 - painted.right())), 2) << "not centred across";
    EXPECT_LE(std::abs(painted.top() - (29 - painted.bottom())), 4) << "not centred down";
}

TEST(Panel, BevelOuterIsDrawnAsARaisedOrSunkenFrame) {
    auto corners = [](TBevelCut Cut) {
        TPanel panel(nullptr);
        panel.SetBevelOuter(Cut);
        panel.SetBounds(0, 0, 40, 20);
        const QImage image = panel.Widget()->grab().toImage();
        return std::pair{image.pixel(0, 0), image.pixel(39, 19)};
    };
    const auto none = corners(bvNone);
    const auto raised = corners(bvRaised);
    const auto lowered = corners(bvLowered);
    EXPECT_EQ(none.first, none.second);
    EXPECT_NE(raised.first, none.first);
    EXPECT_NE(raised.first, raised.second);
    // A sunken frame is a raised one with its light and shadow exchanged.
    EXPECT_EQ(lowered.first, raised.second);
    EXPECT_EQ(lowered.second, raised.first);
}

struct BevelCase {
    TBevelShape Shape;
    TBevelStyle Style;
    QPoint FirstPixel;  // on the line that a lowered bevel draws dark
    QPoint SecondPixel; // on the line that a lowered bevel draws light
};

void PrintTo(const BevelCase& c, std::ostream* Out) {
    *Out << "shape " << c.Shape << ", style " << c.Style;
}

class BevelTest : public ::testing::TestWithParam<BevelCase> {};

TEST_P(BevelTest, DrawsItsTwoLinesInTheStylesColours) {
    const auto& c = GetParam();
    TBevel bevel(nullptr);
    bevel.SetShape(c.Shape);
    bevel.SetStyle(c.Style);
    EXPECT_EQ(bevel.Shape(), c.Shape);
    EXPECT_EQ(bevel.Style(), c.Style);
    bevel.SetBounds(0, 0, 40, 20);
    const QImage image = bevel.Widget()->grab().toImage();
    const QPalette& palette = bevel.Widget()->palette();
    QRgb dark = palette.color(QPalette::Dark).rgb();
    QRgb light = palette.color(QPalette::Light).rgb();
    // With equal colours the swap below would change nothing, and a raised bevel could not be told
    // from a lowered one.
    ASSERT_NE(dark, light);
    if (c.Style == bsRaised)
        std::swap(dark, light);
    EXPECT_EQ(image.pixel(c.FirstPixel), dark);
    EXPECT_EQ(image.pixel(c.SecondPixel), light);
}

// The points belong to a bevel of 40 by 20 pixels: rows 18 and 19 are its last two rows, columns
// 38 and 39 its last two columns. Single lines are checked on two adjacent pixels, a box on
// opposite edges.
INSTANTIATE_TEST_SUITE_P(Shapes, BevelTest,
                         ::testing::Values(BevelCase{bsTopLine, bsLowered, {20, 0}, {20, 1}},
                                           BevelCase{bsTopLine, bsRaised, {20, 0}, {20, 1}},
                                           BevelCase{bsBottomLine, bsLowered, {20, 18}, {20, 19}},
                                           BevelCase{bsLeftLine, bsLowered, {0, 10}, {1, 10}},
                                           BevelCase{bsRightLine, bsRaised, {38, 10}, {39, 10}},
                                           BevelCase{bsBox, bsLowered, {0, 10}, {39, 10}},
                                           BevelCase{bsBox, bsLowered, {20, 0}, {20, 19}}));

TEST(Bevel, DefaultsToALoweredBox) {
    TBevel bevel(nullptr);
    EXPECT_EQ(bevel.Shape(), bsBox);
    EXPECT_EQ(bevel.Style(), bsLowered);
}

// Runs the event loop until Done() holds or a generous deadline passes.
template <class Fn> void ProcessEventsUntil(Fn Done) {
    // Running out of time returns just as success does, so callers check the result afterwards.
    // Done is asked first, and a condition that already holds processes no events.
    QDeadlineTimer deadline(5000);
    while (!Done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

TEST(Timer, CallsOnTimerRepeatedlyWhileEnabled) {
    TTimer timer(nullptr);
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_TRUE(timer.Enabled());
    int fired = 0;
    timer.SetInterval(10);
    timer.SetOnTimer([&](TObject* Sender) {
        EXPECT_EQ(Sender, &timer);
        ++fired;
    });
    ProcessEventsUntil([&] { return fired >= 3; });
    EXPECT_GE(fired, 3);

    timer.SetEnabled(false);
    const int firedBefore = fired;
    TTimer reference(nullptr);
    int referenceFired = 0;
    reference.SetInterval(10);
    reference.SetOnTimer([&](TObject*) { ++referenceFired; });
    // Five ticks of a timer with the same interval give the disabled one time to show itself if it
    // were still running.
    ProcessEventsUntil([&] { return referenceFired >= 5; });
    EXPECT_EQ(fired, firedBefore);
}

TEST(Timer, IntervalZeroStopsIt) {
    TTimer timer(nullptr);
    int fired = 0;
    timer.SetOnTimer([&](TObject*) { ++fired; });
    timer.SetInterval(0);
    TTimer reference(nullptr);
    int referenceFired = 0;
    reference.SetInterval(10);
    reference.SetOnTimer([&](TObject*) { ++referenceFired; });
    ProcessEventsUntil([&] { return referenceFired >= 5; });
    EXPECT_EQ(fired, 0);
}

TEST(Timer, AnErrorInOnTimerIsShownAndTheProgramGoesOn) {
    ModalAnswerer answerer;
    auto seen = answerer.AcceptMessageBox();
    TTimer timer(nullptr);
    timer.SetInterval(10);
    bool ran = false;
    timer.SetOnTimer([&](TObject*) {
        // The timer is stopped before the throw, so that further ticks cannot raise the error
        // again while the message box is open.
        timer.SetEnabled(false);
        ran = true;
        throw Exception("Timer failed");
    });
    ProcessEventsUntil([&] { return ran && answerer.Pending() == 0; });
    EXPECT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Text, "Timer failed.");
}

struct PropertyCase {
    const TClassInfo& Info;
    const char* Property;
    TPropValue Value;
};

TEST(ExtCtrlsDefinitions, EveryClassIsMadeAndItsPropertiesReadBackAsWritten) {
    // Enumerations travel as their names in a std::string, integers as std::int64_t.
    const std::vector<PropertyCase> cases{
        {TPanel::StaticClassInfo(), "Caption", std::string("Panel \xE9")},
        {TPanel::StaticClassInfo(), "BevelOuter", std::string("bvNone")},
        {TPanel::StaticClassInfo(), "BevelOuter", std::string("bvLowered")},
        {TPanel::StaticClassInfo(), "Align", std::string("alBottom")},
        {TBevel::StaticClassInfo(), "Shape", std::string("bsTopLine")},
        {TBevel::StaticClassInfo(), "Style", std::string("bsRaised")},
        {TTimer::StaticClassInfo(), "Interval", std::int64_t{250}},
        {TTimer::StaticClassInfo(), "Enabled", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Info.ClassName + "." + c.Property);
        std::unique_ptr<TComponent> made(c.Info.Create(nullptr));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(&made->ClassInfo(), &c.Info);
        const TPropInfo* property = c.Info.FindProperty(c.Property);
        ASSERT_NE(property, nullptr);
        property->Set(*made, c.Value);
        EXPECT_EQ(property->Get(*made), c.Value);
    }
    for (const TClassInfo* info : {&TPanel::StaticClassInfo(), &TTimer::StaticClassInfo()}) {
        const char* event = info == &TPanel::StaticClassInfo() ? "OnResize" : "OnTimer";
        const TPropInfo* property = info->FindProperty(event);
        ASSERT_NE(property, nullptr) << event;
        std::unique_ptr<TComponent> made(info->Create(nullptr));
        // The lambda is wrapped in a TNotifyEvent first because std::any keeps the exact type it
        // is given.
        property->SetEvent(*made, std::any(TNotifyEvent([](TObject*) {})));
        EXPECT_TRUE(property->EventAssigned(*made)) << event;
    }
}

} // namespace
