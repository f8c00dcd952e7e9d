/*
 * Drives forms, menus, panels and buttons through the vcl interface and compares what they report
 * with the Qt widgets beneath them. Tests share no state: a form lives on the test's stack, and
 * the components made with new get an owner that frees them. Checks that need the real window
 * frame come after Show(), because the platform adds the frame only to a window it shows.
 */
#include <vcl/Application.h>
#include <vcl/ExtCtrls.h>
#include <vcl/Forms.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

TEST(FormStyle, ChangingTheStyleOfAShownFormKeepsItsPlaceAndSize) {
    vcl::TForm form(nullptr);
    form.SetBounds(120, 90, 355, 233);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    // Going to stay-on-top and back covers both directions and leaves the form at fsNormal, which
    // the border style checks below rely on.
    for (auto style : {vcl::fsStayOnTop, vcl::fsNormal}) {
        // Qt hides a widget when its window flags change, so visibility is checked here along with
        // the bounds.
        form.SetFormStyle(style);
        EXPECT_EQ(form.FormStyle(), style);
        EXPECT_TRUE(form.Visible());
        EXPECT_EQ(form.Left(), 120);
        EXPECT_EQ(form.Top(), 90);
        EXPECT_EQ(form.Width(), 355);
        EXPECT_EQ(form.Height(), 233);
    }
    EXPECT_EQ(form.BorderStyle(), vcl::bsSizeable);
    form.SetBorderStyle(vcl::bsSizeToolWin);
    EXPECT_EQ(form.BorderStyle(), vcl::bsSizeToolWin);
    EXPECT_EQ(form.FormStyle(), vcl::fsNormal);
    EXPECT_EQ(form.Left(), 120);
    EXPECT_EQ(form.Width(), 355);
}

// A type of this namespace around the QRect lets GoogleTest find the PrintTo below by
// argument-dependent lookup.
struct PlaceCase {
    QRect Outer;
};

void PrintTo(const PlaceCase& Case, std::ostream* Out) {
    *Out << Case.Outer.x() << "_" << Case.Outer.y() << "_" << Case.Outer.width() << "x"
         << Case.Outer.height();
}

class FormPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(FormPlace, LeftTopWidthAndHeightAreTheOuterFrameBeforeAndAfterShowing) {
    const QRect outer = GetParam().Outer;
    vcl::TForm form(nullptr);
    form.SetBounds(outer.x(), outer.y(), outer.width(), outer.height());
    // No frame exists yet, so the form has to give back the bounds exactly as written.
    EXPECT_EQ(QRect(form.Left(), form.Top(), form.Width(), form.Height()), outer);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    EXPECT_EQ(form.Widget()->frameGeometry(), outer) << "as the platform reports the frame";
    EXPECT_EQ(QRect(form.Left(), form.Top(), form.Width(), form.Height()), outer);
    // windowHandle() is null until the native window exists, so this has to follow Show().
    const QMargins frame = form.Widget()->windowHandle()->frameMargins();
    // With side margins of 4 and 4, for example, an outer width of 300 leaves 292 for the client
    // area.
    EXPECT_EQ(form.ClientWidth(), outer.width() - frame.left() - frame.right());
    EXPECT_EQ(form.ClientHeight(), outer.height() - frame.top() - frame.bottom());
}

INSTANTIATE_TEST_SUITE_P(Places, FormPlace,
                         testing::Values(PlaceCase{{0, 0, 300, 200}},
                                         PlaceCase{{205, 80, 404, 287}},
                                         PlaceCase{{305, 180, 200, 300}}));

TEST(FormPlace, ASizeIsCutToTheDesktopWithTheFrameAround) {
    vcl::TForm form(nullptr);
    form.Show();
    const QMargins frame = form.Widget()->windowHandle()->frameMargins();
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    // The limit is the desktop plus the frame, so the client area alone can cover the whole
    // desktop. With a desktop 1920 wide and side margins of 4, 32767 becomes 1928.
    form.SetWidth(32767);
    form.SetHeight(32767);
    EXPECT_EQ(form.Width(), desktop.width() + frame.left() + frame.right());
    EXPECT_EQ(form.Height(), desktop.height() + frame.top() + frame.bottom());
    // A size within the limit is taken as written, even right after a cut one.
    form.SetBounds(0, 0, 300, 200);
    EXPECT_EQ(form.Width(), 300);
}

TEST(FormPlace, ASizeWrittenWhileHiddenLaysTheControlsOutBeforeOnResize) {
    vcl::TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* bottom = new vcl::TPanel(&form);
    bottom->SetParent(&form);
    bottom->SetHeight(25);
    bottom->SetAlign(vcl::alBottom);
    auto* inner = new vcl::TPanel(&form);
    inner->SetParent(bottom);
    inner->SetAlign(vcl::alClient);
    // No width is -1, so the checks below fail if OnResize does not run.
    int bottomWidth = -1;
    int innerWidth = -1;
    // The widths are taken inside the handler: read after SetWidth returns, they could not tell
    // whether the layout came before or after the event.
    form.SetOnResize([&](vcl::TObject*) {
        bottomWidth = bottom->Width();
        innerWidth = inner->Width();
    });
    form.SetWidth(450);
    EXPECT_EQ(bottomWidth, form.ClientWidth());
    EXPECT_EQ(innerWidth, bottom->Widget()->contentsRect().width());
    // The equalities above would also hold if both sides kept a stale small width; this lower
    // bound rules that out.
    EXPECT_GT(bottomWidth, 300 - 50);
}

TEST(FormClose, OnCloseDecidesWhetherTheFormHides) {
    vcl::TForm form(nullptr);
    vcl::TCloseAction answer = vcl::caNone;
    // The handler reads answer by reference, so changing the variable changes the outcome of the
    // next Close().
    form.SetOnClose([&](vcl::TObject*, vcl::TCloseAction& action) { action = answer; });
    form.Show();
    form.Close();
    EXPECT_TRUE(form.Visible());
    answer = vcl::caHide;
    form.Close();
    EXPECT_FALSE(form.Visible());
}

TEST(FormMenu, RemovingTheMenuObjectTakesTheBarAwayAndInsertingItBringsItBack) {
    vcl::TForm form(nullptr);
    auto* menu = new vcl::TMainMenu(&form);
    auto* file = new vcl::TMenuItem(&form);
    file->SetCaption("&File");
    menu->Add(file);
    form.SetMenu(menu);
    form.Show();
    EXPECT_TRUE(menu->MenuBar()->isVisible());

    // The form gives up the menu but does not delete it: the object and its bar are still used
    // below.
    form.RemoveComponent(menu);
    EXPECT_EQ(form.Menu(), nullptr);
    EXPECT_FALSE(menu->MenuBar()->isVisible());

    // There is no second SetMenu call: inserting the component has to be enough to make it the
    // form's menu again.
    form.InsertComponent(menu);
    EXPECT_EQ(form.Menu(), menu);
    EXPECT_TRUE(menu->MenuBar()->isVisible());
    EXPECT_EQ(menu->Items(0), file);
}

TEST(FormMenu, AMenuOwnedElsewhereKeepsItsBarWhenItsFormGoes) {
    vcl::TComponent owner(nullptr);
    auto* menu = new vcl::TMainMenu(&owner);
    auto* file = new vcl::TMenuItem(&owner);
    file->SetCaption("&File");
    menu->Add(file);
    {
        // The inner scope destroys the form while owner and the menu live on. Qt deletes child
        // widgets with their parent, so the bar must be detached before the form's widget goes.
        vcl::TForm form(nullptr);
        form.SetMenu(menu);
        form.Show();
        ASSERT_EQ(menu->MenuBar()->parentWidget(), form.Widget());
    }
    ASSERT_NE(menu->MenuBar(), nullptr);
    EXPECT_EQ(menu->MenuBar()->parentWidget(), nullptr);
    // value(0) gives null for an empty list, so a lost action fails the comparison instead of
    // reading out of range.
    EXPECT_EQ(menu->MenuBar()->actions().value(0), file->Action());

    vcl::TForm next(nullptr);
    next.SetMenu(menu);
    next.Show();
    EXPECT_TRUE(menu->MenuBar()->isVisible());
}

TEST(FormShow, OnShowRunsWhenTheFormIsShown) {
    vcl::TForm form(nullptr);
    int shows = 0;
    form.SetOnShow([&](vcl::TObject* sender) {
        EXPECT_EQ(sender, &form);
        ++shows;
    });
    form.Show();
    form.Hide();
    form.Show();
    // Showing again after Hide() counts as well, not just the first time.
    EXPECT_EQ(shows, 2);
}

TEST(FormCanvas, TextWidthMeasuresInTheFormsFont) {
    vcl::TForm form(nullptr);
    form.SetFontName("System");
    form.SetFontHeight(-13);
    int one = form.Canvas().TextWidth("m");
    EXPECT_GT(one, 0);
    // The system font is fixed-pitch.
    EXPECT_EQ(form.Canvas().TextWidth("mmmm"), 4 * one);
    // Four "m" are four times one "m" in many proportional fonts too; the narrow "i" is what
    // proves the fixed pitch.
    EXPECT_EQ(form.Canvas().TextWidth("iiii"), 4 * one);
}

// A host that zooms its widgets by their point size finds one on the form's font.
TEST(FormFont, AHeightInPixelsShowsAtThosePixelsAndHasAPointSize) {
    vcl::TForm form(nullptr);
    for (const char* name : {"System", "DejaVu Sans"}) {
        SCOPED_TRACE(name);
        // The height is set before the name, so a change of font name must keep the height.
        form.SetFontHeight(-13);
        form.SetFontName(name);
        const QFont font = form.Widget()->font();
        // QFontInfo describes the font actually matched, not the one requested.
        EXPECT_EQ(QFontInfo(font).pixelSize(), 13);
        EXPECT_EQ(form.FontHeight(), -13);
        // QFont gives -1 here when its size was set in pixels, so the size has to be set in points
        // that come out at 13 pixels.
        EXPECT_GT(font.pointSizeF(), 0);
    }
}

TEST(FormCanvas, TextWidthIsTheLaidOutWidthInFixedAndProportionalFonts) {
    vcl::TForm form(nullptr);
    const std::string texts[] = {
        "",         "coffee",       "  two  spaces ", "{[(|~`^_)]}",
        "WWWWiiii", "caf\xe9 \xe0", "tab\there",      std::string(200, 'W')};
    for (const char* name : {"System", "DejaVu Sans"}) {
        form.SetFontName(name);
        form.SetFontHeight(-13);
        // The metrics keep the font they are built with, so name and height must be set first.
        const QFontMetrics metrics(form.Widget()->font());
        for (const std::string& text : texts)
            EXPECT_EQ(form.Canvas().TextWidth(text),
                      metrics.horizontalAdvance(
                          QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))))
                << name << ": " << text;
    }
}

} // namespace

namespace {

TEST(FormControls, AControlPlacedIntoAShownFormShowsAndItsButtonClicks) {
    vcl::TForm form(nullptr);
    form.SetBounds(10, 10, 200, 100);
    form.Show();
    auto* button = new vcl::TButton(&form);
    // Qt does not show a child added to a visible parent by itself, so SetParent has to bring the
    // button up.
    button->SetParent(&form);
    button->SetBounds(5, 5, 80, 25);
    button->SetCaption("&Go");
    EXPECT_TRUE(button->Visible());
    EXPECT_TRUE(button->Widget()->isVisible());
    int clicks = 0;
    button->SetOnClick([&](vcl::TObject* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
    });
    // The click is delivered before the call returns, so the count can be read at once.
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->Caption(), "&Go");

    // Once hidden explicitly, the button must stay hidden when it is taken out and put back into
    // the shown form.
    button->Hide();
    button->SetParent(nullptr);
    button->SetParent(&form);
    EXPECT_FALSE(button->Visible());
}

} // namespace
