// Links in the output pane: the pointer over one, a click on one, and what comes of the click.
#include "HostedConsole.h"

#include "LineViewWidget.h"
#include <console/ConsoleForm.h>
#include <console/ConsoleSignals.h>
#include <vcl/LineView.h>

#include "StoredConsole.h"

#include <QDesktopServices>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console::ConsoleString;

// Takes the addresses that QDesktopServices::openUrl would hand to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls Open by its name, so it has to stay a slot that takes one QUrl.
    UrlCatcher() {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    ~UrlCatcher() override {
        // URL handlers belong to the whole process, so they are removed before the object they
        // point to goes.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList Opened;
public Q_SLOTS:
    void Open(const QUrl& Url) { Opened << Url.toString(); }
};

struct TClick {
    std::string Target;
    int Line = 0;
    int Column = 0;
};

class Links : public HostedConsole {
protected:
    void SetUp() override {
        Console->SetLinks(true);
        Console->SetOnLinkClick(
            [this](vcl::TObject*, ConsoleString Target, int Line, int Column, bool& Handled) {
                Clicks.push_back({Target.str(), Line, Column});
                // With false the console goes on to open an address itself; with true the click
                // ends with the handler.
                Handled = Handle;
            });
        Console->Show();
        for (const char* line : {"src/main.cpp:42:7: error: no", "see https://example.org/x now",
                                 "plain words only", "/abs/t.py:3 failed"})
            Console->WriteLn(line);
        View().PaintPendingFrame();
    }
    vcl::LineViewWidget& View() const {
        return *static_cast<vcl::LineViewWidget*>(Window().Memo_Out->Widget());
    }
    QWidget* Viewport() const { return View().viewport(); }
    // The middle of the character at Column of logical line Line.
    QPoint At(std::size_t Line, std::size_t Column) const {
        // Column counts from 0 and is added to the offset at which the logical line starts in the
        // buffer.
        return View().CharacterRect(View().Buffer().LineStart(Line) + Column).center();
    }

    UrlCatcher Urls;
    std::vector<TClick> Clicks;
    bool Handle = false;
};

struct ClickCase {
    const char* Name;
    std::size_t Line;
    std::size_t Column;
    std::string Target;
    int LineNumber;
    // The column that the link's text names, while Column above is where the mouse clicks.
    int Column2;
    bool Opens; // unhandled
};
void PrintTo(const ClickCase& C, std::ostream* Out) {
    *Out << C.Name;
}

class LinkClicks : public Links, public testing::WithParamInterface<ClickCase> {};

// Clicks the same link twice, first unhandled and then handled. Both clicks reach the handler and
// the signal, so both counts go to 2, but only the first may open an address.
TEST_P(LinkClicks, EmitTheTargetLineAndColumnAndOpenAnUnhandledAddress) {
    const ClickCase& c = GetParam();
    QSignalSpy spy(&Console->Signals(), &console::TConsoleSignals::linkActivated);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(c.Line, c.Column));
    ASSERT_EQ(Clicks.size(), 1u);
    EXPECT_EQ(Clicks[0].Target, c.Target);
    EXPECT_EQ(Clicks[0].Line, c.LineNumber);
    EXPECT_EQ(Clicks[0].Column, c.Column2);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString().toStdString(), c.Target);
    EXPECT_EQ(spy[0][1].toInt(), c.LineNumber);
    EXPECT_EQ(spy[0][2].toInt(), c.Column2);
    // A place in a file is reported but not opened; only the address reaches the desktop.
    EXPECT_EQ(Urls.Opened, c.Opens ? QStringList{QString::fromStdString(c.Target)} : QStringList{});

    Handle = true;
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(c.Line, c.Column));
    EXPECT_EQ(Clicks.size(), 2u);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(Urls.Opened.size(), c.Opens ? 1 : 0) << "a handled link opened";
}

// In "src/main.cpp:42:7" the path takes columns 0 to 11, "42" takes 13 and 14, and the 7 is at 16,
// so the second case clicks on the number itself and still gets the whole place. A line or column
// that the text does not give is reported as 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, LinkClicks,
    testing::Values(ClickCase{"place with a column", 0, 3, "src/main.cpp", 42, 7, false},
                    ClickCase{"on its column", 0, 16, "src/main.cpp", 42, 7, false},
                    ClickCase{"address", 1, 10, "https://example.org/x", 0, 0, true},
                    ClickCase{"absolute place", 3, 0, "/abs/t.py", 3, 0, false}));

TEST_F(Links, AClickBesideALinkOrADragAcrossOneActivatesNothing) {
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(2, 3));
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(1, 1));
    // A drag over the link selects it instead.
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, At(1, 4));
    // Press and release both fall inside the link, which covers columns 4 to 24, so only the
    // movement between them tells the drag from a click.
    QTest::mouseMove(Viewport(), At(1, 20));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, At(1, 20));
    EXPECT_GT(Window().Memo_Out->SelLength(), 0);
    // Shift extends the selection.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ShiftModifier, At(0, 3));
    EXPECT_TRUE(Clicks.empty());
    EXPECT_TRUE(Urls.Opened.isEmpty());
}

TEST_F(Links, TheLinkUnderThePointerIsUnderlinedWithAPointingHand) {
    const QPoint link = At(1, 10);
    const QRect row(0, View().CharacterRect(View().Buffer().LineStart(1)).top(),
                    Viewport()->width(),
                    View().CharacterRect(View().Buffer().LineStart(1)).height());
    const QImage before = Viewport()->grab(row).toImage();
    QTest::mouseMove(Viewport(), link);
    QCoreApplication::processEvents();
    EXPECT_EQ(Viewport()->cursor().shape(), Qt::PointingHandCursor);
    const QImage hovered = Viewport()->grab(row).toImage();
    // Underlined from "https" to "x", and nothing else.
    const int left = View().CharacterRect(View().Buffer().LineStart(1) + 4).left();
    const int right = View().CharacterRect(View().Buffer().LineStart(1) + 24).right();
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != hovered.pixel(x, y))
                ++(x >= left && x <= right ? changedInside : changedOutside);
    // An underline one pixel high across the link changes right - left + 1 pixels, just enough to
    // pass.
    EXPECT_GT(changedInside, right - left) << "no underline";
    EXPECT_EQ(changedOutside, 0);

    QTest::mouseMove(Viewport(), At(2, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(Viewport()->cursor().shape(), Qt::IBeamCursor);
    // Once the pointer is over plain words, the row must match the first picture pixel for pixel,
    // with no trace of the underline.
    EXPECT_EQ(Viewport()->grab(row).toImage(), before);
}

TEST_F(Links, WhileOffThereAreNoLinks) {
    Console->SetLinks(false);
    // Without mouse tracking Qt sends a widget move events only while a button is held, so an idle
    // pointer costs nothing.
    EXPECT_FALSE(Viewport()->hasMouseTracking());
    QTest::mouseMove(Viewport(), At(1, 10));
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(1, 10));
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(0, 3));
    EXPECT_EQ(Viewport()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_TRUE(Clicks.empty());
    EXPECT_TRUE(Urls.Opened.isEmpty());
}

TEST_F(Links, AHandlerMayDestroyTheConsole) {
    // Replaces the handler from SetUp with one that deletes the console while its click is still
    // being handled. Handled is left as it was, and yet no address may be opened afterwards, since
    // the console that would open it is gone. Clearing the pointer lets the test see that the
    // handler ran.
    Console->SetOnLinkClick([this](vcl::TObject*, ConsoleString, int, int, bool&) {
        delete Console;
        Console = nullptr;
    });
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(1, 10));
    EXPECT_EQ(Console, nullptr);
    EXPECT_TRUE(Urls.Opened.isEmpty());
}

TEST(ConsoleLinks, AreStoredOnlyWhenOnAndLoadBack) {
    const StoredConsole stored([](console::TConsole& Made) { Made.SetLinks(true); });
    EXPECT_EQ(stored.Before.find("Links"), std::string::npos);
    EXPECT_NE(stored.After.find("    Links = True\n"), std::string::npos) << stored.After;
    ASSERT_NE(stored.Read, nullptr);
    EXPECT_TRUE(stored.Read->Links());
    // Loading has to reach the pane too, not just the console's own property.
    EXPECT_TRUE(stored.Read->ConsoleForm()->Memo_Out->Links());
}

} // namespace

#include "LinksTest.moc"
