/*
 * Drives a line-based text pane and its Qt widget as a user and a caller would, and checks the
 * text, selection, scroll position and painted pixels that result. Most tests share a fixture that
 * shows one pane whose size is set in whole rows and columns, so expected wraps and offsets can be
 * counted by hand. Text positions count characters of the stored text, with CR LF as two, while
 * line indexes count display lines after wrapping. Scroll ranges are brought up to date when the
 * layout is read, so several tests call TopLine before they move a scroll bar.
 */
#include "ModalAnswerer.h"

#include "GuardedPaint.h"
#include "LineViewWidget.h"
#include <vcl/LineView.h>
#include <vcl/SysUtils.h>
#include <vcl/TypInfo.h>

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <any>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
// The widget's own margin, so that column widths and mouse points computed here agree with where
// it draws text.
constexpr int Margin = vcl::LineViewWidget::TextMargin;

// A shown memo in the fixed-pitch system font, whose text area is a whole number of columns.
class Pane : public testing::Test {
protected:
    // The column arithmetic of the tests holds only if each character has the same advance, so a
    // font that isn't fixed-pitch stops the test here.
    void SetUp() override {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(13);
        // Comparing a narrow and a wide letter accepts a font that has equal advances but isn't
        // flagged as fixed-pitch.
        ASSERT_TRUE(QFontInfo(font).fixedPitch() || QFontMetricsF(font).horizontalAdvance('i') ==
                                                        QFontMetricsF(font).horizontalAdvance('W'));
        Advance = QFontMetricsF(font).horizontalAdvance('x');
        Memo->SetScrollBars(vcl::ssVertical);
        View()->setFont(font);
        LineHeight = QFontMetrics(font).lineSpacing();
        // Ten text rows plus the frame above and below, which leaves a viewport of ten rows while
        // no horizontal scroll bar takes height.
        View()->resize(300, 10 * LineHeight + 2 * View()->frameWidth());
        View()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(View()));
    }

    // The cast is unchecked: it relies on the memo's widget being a scroll area, as the next
    // accessor relies on it being a LineViewWidget.
    QAbstractScrollArea* View() const { return static_cast<QAbstractScrollArea*>(Memo->Widget()); }
    vcl::LineViewWidget* Widget() const { return static_cast<vcl::LineViewWidget*>(View()); }
    QWidget* Viewport() const { return View()->viewport(); }

    // Sets the pane's width so that exactly this many characters fit. The chrome is what the
    // viewport doesn't get now, such as the frame and a vertical scroll bar, so scroll bar
    // settings belong before this call. Rounding up keeps the last column whole: with an advance
    // of 7.8, 12 columns need 93.6 and get 94 pixels, too few for a thirteenth.
    void SetColumns(int Columns) {
        const int chrome = Memo->Width() - Viewport()->width();
        Memo->SetWidth(chrome + 2 * Margin + static_cast<int>(std::ceil(Columns * Advance)));
    }

    // Each item becomes a line of its own with its own line break, and may then show as several
    // display lines.
    void Add(const Lines& Items) {
        for (const auto& item : Items)
            Memo->Lines()->Add(item);
    }

    // The list holds display lines, so its size and contents change with the pane's width although
    // the stored text doesn't.
    Lines DisplayLines() const { return Memo->Lines()->ToVector(); }

    // The middle of the left edge of a column in a visible row.
    QPoint PointAt(int Row, int Column) const {
        // The added pixel lands just inside the column, so rounding can't put the point in the one
        // before. Row and Column count from the start of the text; the scroll offsets turn them
        // into viewport coordinates.
        const int x = Margin + static_cast<int>(std::lround(Column * Advance)) -
                      View()->horizontalScrollBar()->value() + 1;
        return {x, (Row - Memo->TopLine()) * LineHeight + LineHeight / 2};
    }

    std::unique_ptr<vcl::TMemo> Memo = std::make_unique<vcl::TMemo>(nullptr);
    // Advance stays fractional, because a rounded value would drift by several pixels over a long
    // line. Both measures are 0 until SetUp has run.
    double Advance = 0;
    int LineHeight = 0;
};

// Text is added line by line to a pane of the given number of columns, and Expected is the list of
// display lines that must come out.
struct WrapRow {
    Lines Text;
    int Columns;
    Lines Expected;
};

// GoogleTest calls this to describe a parameter. Characters other than letters and digits become
// underscores, so "fits exactly" at 12 columns reads fits_exactly_at_12.
void PrintTo(const WrapRow& Row, std::ostream* Out) {
    std::string name;
    for (const auto& line : Row.Text)
        for (char c : line + " ")
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    *Out << name << "at_" << Row.Columns;
}

class PaneWrap : public Pane, public testing::WithParamInterface<WrapRow> {};

// Wrapping must show in the display lines alone. The text keeps one CR LF per added line: "short"
// and the 27 characters after it give 7 + 29 = 36, however many rows they fill.
TEST_P(PaneWrap, DisplayLinesFollowThePaneWidthInItsFont) {
    const WrapRow& row = GetParam();
    SetColumns(row.Columns);
    Add(row.Text);
    EXPECT_EQ(DisplayLines(), row.Expected);
    std::string text;
    for (const auto& line : row.Text)
        text += line + "\r\n";
    EXPECT_EQ(Memo->Text(), text);
    EXPECT_EQ(Memo->GetTextLen(), static_cast<int>(text.size()));
}

// A line breaks after a space where it can: "line of words" needs 13 columns, so at 12 it ends
// after "of ". A word longer than the pane is cut at the edge, 26 letters giving 10, 10 and 6.
// Spaces may run past the edge instead of starting the next row, an empty line keeps a row, and a
// line of exactly the pane's width stays whole.
INSTANTIATE_TEST_SUITE_P(
    Table, PaneWrap,
    testing::Values(WrapRow{{"short", "a longer line of words here"},
                            12,
                            {"short", "a longer ", "line of ", "words here"}},
                    WrapRow{
                        {"abcdefghijklmnopqrstuvwxyz"}, 10, {"abcdefghij", "klmnopqrst", "uvwxyz"}},
                    WrapRow{{"word        next", ""}, 6, {"word        ", "next", ""}},
                    WrapRow{{"fits exactly"}, 12, {"fits exactly"}}));

// At 10 columns the first line takes three rows: "one two ", then "three four " whose last space
// hangs over the edge, then "five". With "x" that makes 4. Widening, or turning wrapping off, must
// join them again from the stored text.
TEST_F(Pane, WidthAndWordWrapChangesWrapTheLinesAgain) {
    SetColumns(10);
    Add({"one two three four five", "x"});
    EXPECT_EQ(Memo->Lines()->Count(), 4);
    SetColumns(30);
    EXPECT_EQ(DisplayLines(), (Lines{"one two three four five", "x"}));
    SetColumns(10);
    Memo->SetWordWrap(false);
    EXPECT_EQ(DisplayLines(), (Lines{"one two three four five", "x"}));
    Memo->SetWordWrap(true);
    EXPECT_EQ(DisplayLines(), (Lines{"one two ", "three four ", "five", "x"}));
}

// Qt holds back the resize event of a hidden widget until it is shown, so a wrap width taken from
// that event alone would be out of date here.
TEST_F(Pane, AHiddenPaneWrapsAtTheWidthGivenWhileHidden) {
    View()->hide();
    SetColumns(10);
    Add({"abcdefghijklmnopqrstuvwxyz"});
    EXPECT_EQ(DisplayLines(), (Lines{"abcdefghij", "klmnopqrst", "uvwxyz"}));
}

// A pane measures a font it is given before it is first shown only when its layout is read.
TEST(UnshownPane, WrapsInTheFontItWasGivenBeforeItWasEverShown) {
    // Two sizes, each with a width worked out from its own advance, so that a layout measured in
    // one fixed font can't pass both.
    for (const int pixels : {13, 26}) {
        SCOPED_TRACE(pixels);
        vcl::TMemo memo(nullptr);
        auto* view = static_cast<QAbstractScrollArea*>(memo.Widget());
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(pixels);
        view->setFont(font);
        const double advance = QFontMetricsF(font).horizontalAdvance('x');
        // Only the frame, the margins and ten advances are counted, so the expected rows hold as
        // long as a new memo has no vertical scroll bar taking width.
        memo.SetBounds(
            0, 0, 2 * view->frameWidth() + 2 * Margin + static_cast<int>(std::ceil(10 * advance)),
            100);
        memo.Lines()->Add("abcdefghijklmnopqrstuvwxyz");
        EXPECT_EQ(memo.Lines()->ToVector(), (Lines{"abcdefghij", "klmnopqrst", "uvwxyz"}));
        // Reading the lines must have caused the layout, without the widget being shown for it.
        EXPECT_FALSE(view->isVisible());
    }
}

TEST_F(Pane, AFontGivenWhileHiddenLaysOutThePaneShownAgain) {
    View()->hide();
    QFont larger = View()->font();
    // pixelSize is usable here because SetUp set the font by pixels; Qt returns -1 for a font set
    // by points.
    larger.setPixelSize(2 * larger.pixelSize());
    View()->setFont(larger);
    View()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(View()));
    // The page step is the number of whole rows that fit. The pane keeps its height while the font
    // doubles, so a layout left from before hiding would give about twice as many.
    EXPECT_EQ(View()->verticalScrollBar()->pageStep(),
              Viewport()->height() / QFontMetrics(larger).lineSpacing());
}

// The first line takes 10 characters and CR LF, so the second starts at position 12. The steps
// build on one another: the shift-click extends from the anchor that the drag left at 2.
TEST_F(Pane, MouseSelectsByDraggingShiftClickingAndDoubleClicking) {
    SetColumns(30);
    Add({"alpha beta", "gamma delta"});
    struct Up {
        vcl::TMouseButton Button;
        int X;
        int Y;
    };
    std::vector<Up> ups;
    // The declared type matters: std::any keeps the exact type it is given, and a cast to the
    // event type wouldn't find a bare lambda.
    const vcl::TMouseEvent handler = [&](vcl::TObject* Sender, vcl::TMouseButton Button,
                                         vcl::TShiftState, int X, int Y) {
        EXPECT_EQ(Sender, Memo.get());
        ups.push_back({Button, X, Y});
    };
    Memo->ClassInfo().FindProperty("OnMouseUp")->SetEvent(*Memo, std::any(handler));

    // Row 0, column 2 is position 2, and row 1, column 3 is 12 + 3 = 15, which leaves 13
    // characters selected.
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, PointAt(0, 2));
    QTest::mouseMove(Viewport(), PointAt(1, 3));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, PointAt(1, 3));
    EXPECT_EQ(Memo->SelStart(), 2);
    EXPECT_EQ(Memo->SelLength(), 13); // "pha beta", CR LF, "gam"
    // Stops the test if the release wasn't reported exactly once, since ups[0] is read next.
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].Button, vcl::mbLeft);
    EXPECT_EQ(QPoint(ups[0].X, ups[0].Y), PointAt(1, 3));

    // Column 8 of the second line is 12 + 8 = 20, and 20 less the anchor at 2 is 18.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ShiftModifier, PointAt(1, 8));
    EXPECT_EQ(Memo->SelStart(), 2);
    EXPECT_EQ(Memo->SelLength(), 18);

    // The point lies inside "delta", which starts at 12 + 6 = 18; the double click takes the whole
    // word.
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, PointAt(1, 8));
    EXPECT_EQ(Memo->SelStart(), 18); // "delta"
    EXPECT_EQ(Memo->SelLength(), 5);

    // A right click outside the selection is reported to the handler but leaves the selection as
    // it was.
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, PointAt(0, 1));
    EXPECT_EQ(Memo->SelLength(), 5);
    EXPECT_EQ(ups.back().Button, vcl::mbRight);

    // Below the last line is the end of the text.
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, PointAt(0, 0));
    // Row 5 doesn't exist in a text of two lines, so the click counts as position 25, after the
    // last CR LF, and the selection from 0 covers the text.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ShiftModifier, PointAt(5, 3));
    EXPECT_EQ(Memo->SelLength(), Memo->GetTextLen());
}

TEST_F(Pane, KeyboardMovesTheCaretAndShiftExtendsTheSelection) {
    SetColumns(8);
    Add({"alpha beta", "gamma"}); // "alpha ", "beta", "gamma"; positions 0, 6, 12
    // One key press and the selection expected after it. With no length, SelStart is the caret.
    struct Step {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int SelStart;
        int SelLength;
    };
    // Each step starts from the state the one before it left, so adding, removing or moving one
    // changes what the rest must expect. The text is 19 characters long, and position 19 is the
    // empty line after the last CR LF. Moving left from 12 to 10 crosses CR LF in one step, and
    // Down from column 4 of "beta" then gives 12 + 4 = 16. Page Up reaches the first line because
    // the pane is taller than the text.
    const std::vector<Step> steps{
        {Qt::Key_Right, Qt::ShiftModifier, 0, 1},
        {Qt::Key_End, Qt::ShiftModifier, 0, 6},
        {Qt::Key_Down, Qt::ShiftModifier, 0, 10},  // "beta" is shorter: its end
        {Qt::Key_Right, Qt::ShiftModifier, 0, 12}, // over the line break
        {Qt::Key_Left, Qt::ShiftModifier, 0, 10},
        {Qt::Key_Down, Qt::ShiftModifier, 0, 16},
        {Qt::Key_Up, Qt::ShiftModifier, 0, 10},
        {Qt::Key_Left, {}, 0, 0}, // collapses to the start of the selection
        {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 0, 19},
        {Qt::Key_Home, {}, 19, 0}, // the empty last line
        {Qt::Key_Up, {}, 12, 0},
        {Qt::Key_End, {}, 17, 0},
        {Qt::Key_Home, Qt::ShiftModifier, 12, 5},
        {Qt::Key_PageUp, Qt::ShiftModifier, 0, 17},
        {Qt::Key_PageDown, {}, 19, 0},
        {Qt::Key_Home, Qt::ControlModifier, 0, 0},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        QTest::keyClick(View(), steps[i].Key, steps[i].Modifiers);
        EXPECT_EQ(Memo->SelStart(), steps[i].SelStart) << "step " << i;
        EXPECT_EQ(Memo->SelLength(), steps[i].SelLength) << "step " << i;
    }
}

TEST_F(Pane, EndOfAWrappedDisplayLineKeepsTheCaretOnThatLine) {
    SetColumns(8);
    Add({"alpha beta gamma"}); // "alpha ", "beta ", "gamma"
    // Position 6 is both the end of "alpha " and the start of "beta ", so the position alone can't
    // tell which row the caret is on; the widget has to remember it.
    QTest::keyClick(View(), Qt::Key_End);
    EXPECT_EQ(Memo->SelStart(), 6);
    // Still on the first display line: Shift+Home selects it back to its start.
    QTest::keyClick(View(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(Memo->SelStart(), 0);
    EXPECT_EQ(Memo->SelLength(), 6);
}

TEST_F(Pane, CopyPutsTheSelectionOnTheClipboardWithLinuxLineEnds) {
    SetColumns(30);
    Add({"alpha beta", "gamma delta"});
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text makes it visible whether a copy replaced the clipboard or left it alone.
    clipboard->setText("before");
    Memo->CopyToClipboard(); // nothing selected: the clipboard keeps its text
    EXPECT_EQ(clipboard->text(), "before");
    Memo->SetSelStart(2);
    // The 13 characters include CR LF, which becomes a single line feed on the clipboard, so 12
    // arrive there.
    Memo->SetSelLength(13);
    Memo->CopyToClipboard();
    EXPECT_EQ(clipboard->text(), "pha beta\ngam");
    // Selecting everything includes the last line's break, hence the line feed at the end of the
    // copied text.
    Memo->SelectAll();
    QTest::keyClick(View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "alpha beta\ngamma delta\n");
}

// A cut on a read-only pane must leave the clipboard, the text and the selection untouched. The
// same selection is then used for the cut that works.
TEST_F(Pane, CutRemovesTheSelectionOnlyWhileNotReadOnly) {
    SetColumns(30);
    Add({"alpha beta", "gamma delta"});
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");
    Memo->SetSelStart(2);
    Memo->SetSelLength(13);
    Memo->SetReadOnly(true);
    Memo->CutToClipboard();
    EXPECT_EQ(clipboard->text(), "before");
    EXPECT_EQ(Memo->Text(), "alpha beta\r\ngamma delta\r\n");
    EXPECT_EQ(Memo->SelLength(), 13);

    Memo->SetReadOnly(false);
    Memo->CutToClipboard();
    EXPECT_EQ(clipboard->text(), "pha beta\ngam");
    // The removed range held the line break, so "al" and "ma delta" are joined: 25 - 13 = 12
    // characters, CR LF included.
    EXPECT_EQ(Memo->Text(), "alma delta\r\n");
    EXPECT_EQ(Memo->SelStart(), 2);
    EXPECT_EQ(Memo->SelLength(), 0);
}

// DeleteFirstLines counts display lines, so it may end in the middle of a wrapped line. A second
// memo that deletes the same rows one at a time gives the expected result for each count.
TEST_F(Pane, DeletingTheTopBlockAtOnceEqualsDeletingItsLinesFromTheHighestDown) {
    const Lines text{"first line", "abcdefghijklmnopqrstuvwx", "short", "", "the last line"};
    // At 8 columns: "first ", "line", "abcdefgh", "ijklmnop", "qrstuvwx", "short", "",
    // "the last ", "line".
    SetColumns(8);
    auto other = std::make_unique<vcl::TMemo>(nullptr);
    // The other memo needs the same font, size and vertical scroll bar, or it would wrap
    // differently and the row indexes would mean other text.
    other->Widget()->setFont(View()->font());
    other->Widget()->resize(View()->size());
    other->SetScrollBars(vcl::ssVertical);
    other->Widget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other->Widget()));
    // From one row up to the whole text of 9 rows, which covers cuts inside both wrapped lines, at
    // their ends and at the empty line.
    for (int count = 1; count <= 9; ++count) {
        Memo->Clear();
        other->Clear();
        Add(text);
        for (const auto& line : text)
            other->Lines()->Add(line);
        ASSERT_EQ(other->Lines()->Count(), 9);
        // Moves the caret off 0, so that the check for 0 below tests a reset and not the starting
        // state.
        Memo->SetSelStart(3);
        Memo->DeleteFirstLines(count);
        // Going down keeps the indexes still to be deleted valid. Going up, the rows would move
        // after each deletion and what is left of a line could wrap anew.
        for (int i = count - 1; i >= 0; --i)
            other->Lines()->Delete(i);
        EXPECT_EQ(Memo->Text(), other->Text()) << count;
        EXPECT_EQ(DisplayLines(), other->Lines()->ToVector()) << count;
        EXPECT_EQ(Memo->SelStart(), 0);
        EXPECT_EQ(Memo->SelLength(), 0);
    }
    Memo->Clear();
    Add(text);
    // Three rows are "first ", "line" with its break, and "abcdefgh": 12 + 8 = 20 characters. The
    // rest of the cut line stays as a line starting at "ijklmnop".
    Memo->DeleteFirstLines(3);
    EXPECT_EQ(DisplayLines(), (Lines{"ijklmnop", "qrstuvwx", "short", "", "the last ", "line"}));
    EXPECT_EQ(Memo->Text(), "ijklmnopqrstuvwx\r\nshort\r\n\r\nthe last line\r\n");
}

TEST_F(Pane, ALineBeyondTheCapacityRaisesAndAddsNothing) {
    Memo->SetCapacity(20);
    Memo->Lines()->Add("abcdefghijklmnop"); // 18 characters with its line break
    try {
        // "x" with CR LF needs 3 characters, and 18 + 3 = 21 is over the capacity of 20. The line
        // must be refused whole, not cut to fit.
        Memo->Lines()->Add("x");
        FAIL() << "no error";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to insert a line");
    }
    EXPECT_EQ(Memo->Lines()->Count(), 1);
    EXPECT_EQ(Memo->Text(), "abcdefghijklmnop\r\n");
}

// A named change that brings the pane back to its start. The tests set wrapping off and both
// scroll bars first, so each setter here really changes its value; setting the same value again
// would do nothing.
struct ResetCase {
    const char* Name;
    std::function<void(vcl::TMemo&)> Change;
};

void PrintTo(const ResetCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class PaneReset : public Pane, public testing::WithParamInterface<ResetCase> {};

// The pane is scrolled both ways and has a selection before the change, so each zero checked
// afterwards has to come from the reset.
TEST_P(PaneReset, KeepsTheTextAndReturnsSelectionAndScrollToTheStart) {
    Memo->SetScrollBars(vcl::ssBoth);
    Memo->SetWordWrap(false);
    SetColumns(20);
    for (int i = 0; i < 200; ++i)
        Memo->Lines()->Add("line " + std::to_string(i) + " with some more words after it");
    const std::string text = Memo->Text();
    Memo->TopLine(); // brings the scroll ranges up to date
    // A QScrollBar clamps a value to its range, so both scrolls need ranges that already count the
    // 200 unwrapped lines.
    View()->verticalScrollBar()->setValue(100);
    View()->horizontalScrollBar()->setValue(30);
    Memo->SetSelStart(50);
    Memo->SetSelLength(10);
    // Makes sure that the view really was scrolled, since otherwise the checks after the change
    // would prove nothing.
    ASSERT_EQ(Memo->TopLine(), 100);

    GetParam().Change(*Memo);
    EXPECT_EQ(Memo->Text(), text);
    EXPECT_EQ(Memo->SelStart(), 0);
    EXPECT_EQ(Memo->SelLength(), 0);
    EXPECT_EQ(Memo->TopLine(), 0);
    EXPECT_EQ(View()->horizontalScrollBar()->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PaneReset,
    testing::Values(ResetCase{"WordWrap", [](vcl::TMemo& M) { M.SetWordWrap(true); }},
                    ResetCase{"ScrollBars",
                              [](vcl::TMemo& M) { M.SetScrollBars(vcl::ssVertical); }},
                    ResetCase{"WindowRecreated", [](vcl::TMemo& M) { M.WindowRecreated(); }}));

// The view was following the end when the change sent it to the start, and that following must
// survive: the next lines take it back. A user's own scroll up ends it, which a later test covers.
TEST_P(PaneReset, TheNextLineBringsTheViewBackToTheEnd) {
    Memo->SetScrollBars(vcl::ssBoth);
    Memo->SetWordWrap(false);
    SetColumns(20);
    for (int i = 0; i < 100; ++i)
        Memo->Lines()->Add("line " + std::to_string(i));
    GetParam().Change(*Memo);
    ASSERT_EQ(Memo->TopLine(), 0);
    for (int i = 100; i < 150; ++i)
        Memo->Lines()->Add("line " + std::to_string(i));
    // Measured after the change, because dropping the horizontal scroll bar gives the viewport
    // more height.
    const int rows = Viewport()->height() / LineHeight;
    EXPECT_EQ(Memo->TopLine(), Memo->Lines()->Count() - rows);
}

TEST_F(Pane, AfterTheUserScrollsUpTheViewStaysUntilTheyScrollBackToTheEnd) {
    SetColumns(20);
    for (int i = 0; i < 100; ++i)
        Memo->Lines()->Add("line " + std::to_string(i));
    const int rows = Viewport()->height() / LineHeight;
    ASSERT_EQ(Memo->TopLine(), 100 - rows);
    for (int i = 0; i < 3; ++i) {
        // An angle of 120 is one notch of a common wheel, and a positive one scrolls towards the
        // start.
        QWheelEvent wheel(QPointF(10, 10), View()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Viewport(), &wheel);
    }
    // Read back instead of computed, since the number of lines per notch is a setting of the
    // platform.
    const int scrolledTo = Memo->TopLine();
    ASSERT_LT(scrolledTo, 100 - rows);
    for (int i = 0; i < 20; ++i)
        Memo->Lines()->Add("more");
    EXPECT_EQ(Memo->TopLine(), scrolledTo);
    // A style change returns to the start; the view then stays there, as the user left it.
    Memo->WindowRecreated();
    Memo->Lines()->Add("more");
    EXPECT_EQ(Memo->TopLine(), 0);

    // Ctrl+End puts the caret after the last CR LF, yet the view ends at the last counted line.
    // Reaching the end makes the view follow again, as the next added line shows.
    QTest::keyClick(View(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(Memo->TopLine(), Memo->Lines()->Count() - rows);
    Memo->Lines()->Add("last");
    EXPECT_EQ(Memo->TopLine(), Memo->Lines()->Count() - rows);
}

// SetUp chose the vertical scroll bar and wrapping is on from the start, so both setters get the
// value already held. They must not reset scroll and caret as a real change does.
TEST_F(Pane, SettingTheSameWrapOrScrollBarsChangesNothing) {
    SetColumns(20);
    for (int i = 0; i < 50; ++i)
        Memo->Lines()->Add("line " + std::to_string(i));
    Memo->TopLine();
    View()->verticalScrollBar()->setValue(20);
    Memo->SetSelStart(5);
    Memo->SetWordWrap(true);
    Memo->SetScrollBars(vcl::ssVertical);
    EXPECT_EQ(Memo->TopLine(), 20);
    EXPECT_EQ(Memo->SelStart(), 5);
}

TEST_F(Pane, AddingKeepsTheLastLineVisibleOnlyWhileItIsShown) {
    SetColumns(20);
    const int rows = Viewport()->height() / LineHeight;
    for (int i = 0; i < 100; ++i)
        Memo->Lines()->Add("line " + std::to_string(i));
    EXPECT_EQ(Memo->TopLine(), 100 - rows);
    View()->verticalScrollBar()->setValue(10);
    for (int i = 0; i < 10; ++i)
        Memo->Lines()->Add("more");
    EXPECT_EQ(Memo->TopLine(), 10);
    View()->verticalScrollBar()->setValue(View()->verticalScrollBar()->maximum());
    Memo->Lines()->Add("last");
    EXPECT_EQ(Memo->TopLine(), 111 - rows);
}

// The first paint then shows the scroll bar as it stays, rather than asking for a second
// paint when the layout it applies moves the bar.
TEST_F(Pane, ShowingThePaneSetsItsScrollBarBeforeItsFirstPaint) {
    SetColumns(20);
    View()->hide();
    for (int i = 0; i < 50; ++i)
        Memo->Lines()->Add("line " + std::to_string(i));
    // The test runs no event loop between show and the checks, so the range and value have to be
    // set in the course of showing.
    View()->show();
    const int rows = Viewport()->height() / LineHeight;
    EXPECT_EQ(View()->verticalScrollBar()->maximum(), 50 - rows);
    EXPECT_EQ(View()->verticalScrollBar()->value(), 50 - rows);
}

TEST_F(Pane, TheLastLineStaysVisibleAfterAScrollBarChangeAndAResize) {
    SetColumns(20);
    Memo->SetScrollBars(vcl::ssBoth); // back to the start, where the empty pane shows its end
    for (int i = 0; i < 100; ++i)
        Memo->Lines()->Add("line " + std::to_string(i));
    const int rows = Viewport()->height() / LineHeight;
    EXPECT_EQ(Memo->TopLine(), 100 - rows);
    // Four rows less must move the top line down by four. The viewport height is read again for
    // each check because each change can alter it.
    Memo->SetHeight(Memo->Height() - 4 * LineHeight);
    EXPECT_EQ(Memo->TopLine(), 100 - Viewport()->height() / LineHeight);
    // The numbers have at most two digits, so each line takes exactly two rows: "line " with its
    // space over the edge, then the number.
    SetColumns(4); // "line ", "N": twice the display lines
    EXPECT_EQ(Memo->TopLine(), 200 - Viewport()->height() / LineHeight);
}

// The distance passed is a whole pane height, yet it must change neither the scroll position nor
// the selection; the call only asks for a repaint.
TEST_F(Pane, ScrollByRepaintsWithoutMovingLinesCaretOrSelection) {
    SetColumns(20);
    for (int i = 0; i < 100; ++i)
        Memo->Lines()->Add("line " + std::to_string(i));
    Memo->TopLine();
    View()->verticalScrollBar()->setValue(40);
    Memo->SetSelStart(30);
    Memo->SetSelLength(4);
    Memo->ScrollBy(0, -Memo->Height());
    EXPECT_EQ(Memo->TopLine(), 40);
    EXPECT_EQ(Memo->SelStart(), 30);
    EXPECT_EQ(Memo->SelLength(), 4);
}

// Counts the paints of a widget that cover all of it.
class WholePaints : public QObject {
public:
    // Watches the target from construction on and doesn't own it. Qt drops the filter when this
    // object is destroyed.
    explicit WholePaints(QWidget* Target)
        : FTarget(Target) {
        Target->installEventFilter(this);
    }
    int Count = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        // The paint counts if nothing of the widget's rectangle is left after its region is taken
        // away; a paint of a few rows leaves a remainder and is passed over.
        if (Watched == FTarget && Event->type() == QEvent::Paint &&
            QRegion(FTarget->rect())
                .subtracted(static_cast<QPaintEvent*>(Event)->region())
                .isEmpty())
            ++Count;
        // Letting the event through keeps the widget painting as usual.
        return false;
    }

private:
    QWidget* FTarget;
};

TEST_F(Pane, ScrollByRepaintsAfterEveryPaintAndOnceForAPendingRepaint) {
    Add({"first", "second"});
    // Clears the repaint that the two added lines asked for before counting starts, or the first
    // round would see it.
    Widget()->PaintPendingFrame();
    QCoreApplication::processEvents();
    WholePaints paints(Viewport());
    auto paintFrame = [&] {
        Widget()->PaintPendingFrame();
        QCoreApplication::processEvents();
    };
    // Repeated, because a request left marked as pending after its paint would swallow the next
    // one; the second round would then stay at 1.
    for (int round = 1; round <= 3; ++round) {
        Memo->ScrollBy(0, -Memo->Height());
        paintFrame();
        EXPECT_EQ(paints.Count, round);
    }
    // ScrollBy after a line added is served by the same frame.
    Memo->Lines()->Add("third");
    // The added line and this call together may cost one whole paint, so the count goes from 3 to
    // 4 and not to 5.
    Memo->ScrollBy(0, -Memo->Height());
    paintFrame();
    EXPECT_EQ(paints.Count, 4);
    Memo->ScrollBy(0, -Memo->Height());
    paintFrame();
    EXPECT_EQ(paints.Count, 5);
}

// Steps on a pane that change what it shows, each followed by the frame that paints it.
struct FrameCase {
    // Before sets up the pane, which is then painted and checked; Change makes the difference
    // under test.
    const char* Name;
    std::function<void(vcl::TMemo&, QScrollBar& Vertical)> Before;
    std::function<void(vcl::TMemo&, QScrollBar& Vertical)> Change;
};

void PrintTo(const FrameCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

void AddNumbered(vcl::TMemo& Memo, int Count, const std::string& Text = "line") {
    const int first = Memo.Lines()->Count();
    for (int i = 0; i < Count; ++i)
        Memo.Lines()->Add(Text + " " + std::to_string(first + i));
}

class PaneFrames : public Pane, public testing::WithParamInterface<FrameCase> {
protected:
    // Runs the pending frame at once, then the event loop for paint events still in the queue.
    void PaintFrame() {
        Widget()->PaintPendingFrame();
        QCoreApplication::processEvents();
    }
    // What the window's backing store, the offscreen platform's screen, holds of the viewport.
    QImage OnScreen() const {
        // The grab takes window coordinates, so the viewport's corner has to be mapped to its
        // window first.
        const QPoint at = Viewport()->mapTo(View()->window(), QPoint(0, 0));
        return View()
            ->screen()
            ->grabWindow(View()->window()->winId(), at.x(), at.y(), Viewport()->width(),
                         Viewport()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // Renders the viewport afresh into an image of its own, so rows wrongly left on the screen
    // don't appear in it. Both images get the same format, so that comparing them compares pixels.
    QImage Painted() const {
        return Viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// Only the rows that a change adds or uncovers are painted; the screen must still show the
// whole pane as a paint of all of it does.
TEST_P(PaneFrames, TheScreenShowsWhatAWholePaintShows) {
    const FrameCase& c = GetParam();
    SetColumns(12);
    QScrollBar& vertical = *View()->verticalScrollBar();
    c.Before(*Memo, vertical);
    PaintFrame();
    // The two images must agree before the change, so that a later difference can be put down to
    // it.
    ASSERT_EQ(OnScreen(), Painted()) << "before the change";
    c.Change(*Memo, vertical);
    PaintFrame();
    EXPECT_EQ(OnScreen(), Painted());
}

// The pane has ten rows, which decides what each case exercises: 2 + 3 lines leave it part empty,
// 6 + 7 fill it and scroll by three, and 25 at once leave no old row in view. At 12 columns each
// wrapped line takes three rows, "a line that ", "wraps into " and "rows 30", so two of them move
// the view by six.
INSTANTIATE_TEST_SUITE_P(
    Table, PaneFrames,
    testing::Values(
        FrameCase{"LinesBelowTheLastOfAPaneNotFull",
                  [](vcl::TMemo& M, QScrollBar&) { AddNumbered(M, 2); },
                  [](vcl::TMemo& M, QScrollBar&) { AddNumbered(M, 3); }},
        FrameCase{"LinesThatFillThePaneAndScrollIt",
                  [](vcl::TMemo& M, QScrollBar&) { AddNumbered(M, 6); },
                  [](vcl::TMemo& M, QScrollBar&) { AddNumbered(M, 7); }},
        FrameCase{"LinesAtTheEndOfAFullPane",
                  [](vcl::TMemo& M, QScrollBar&) { AddNumbered(M, 30); },
                  [](vcl::TMemo& M, QScrollBar&) { AddNumbered(M, 3); }},
        FrameCase{
            "WrappedLinesAtTheEnd", [](vcl::TMemo& M, QScrollBar&) { AddNumbered(M, 30); },
            [](vcl::TMemo& M, QScrollBar&) { AddNumbered(M, 2, "a line that wraps into rows"); }},
        FrameCase{"MoreLinesThanRowsAtOnce", [](vcl::TMemo& M, QScrollBar&) { AddNumbered(M, 30); },
                  [](vcl::TMemo& M, QScrollBar&) { AddNumbered(M, 25); }},
        FrameCase{"AScrollUpByOneRow", [](vcl::TMemo& M, QScrollBar&) { AddNumbered(M, 30); },
                  [](vcl::TMemo&, QScrollBar& V) { V.setValue(V.value() - 1); }},
        FrameCase{"AScrollDownByTwoRows",
                  [](vcl::TMemo& M, QScrollBar& V) {
                      AddNumbered(M, 30);
                      // Updates the scroll range first; the bar would otherwise clamp the value to
                      // its old range.
                      M.TopLine();
                      V.setValue(5);
                  },
                  [](vcl::TMemo&, QScrollBar& V) { V.setValue(7); }},
        FrameCase{"AScrollWhileLinesWaitForTheFrame",
                  [](vcl::TMemo& M, QScrollBar&) { AddNumbered(M, 30); },
                  [](vcl::TMemo& M, QScrollBar& V) {
                      // The scroll comes before the frame that would paint the added lines, so one
                      // frame has to serve both.
                      AddNumbered(M, 3);
                      V.setValue(V.value() - 2);
                  }},
        FrameCase{"LinesUnderAScrolledUpView",
                  [](vcl::TMemo& M, QScrollBar& V) {
                      // The view rests at row 5 of 30, so the ten lines of the change land below
                      // it and the visible rows must stay as they are.
                      AddNumbered(M, 30);
                      M.TopLine();
                      V.setValue(5);
                  },
                  [](vcl::TMemo& M, QScrollBar&) { AddNumbered(M, 10); }}),
    [](const testing::TestParamInfo<FrameCase>& Info) { return std::string(Info.param.Name); });

// Changes of what rows look like, made to a pane whose rows were painted before and to one
// never painted.
struct LookCase {
    const char* Name;
    std::function<void(vcl::TMemo&)> Change;
};

void PrintTo(const LookCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// Builds its panes itself instead of using the shared fixture, because each test compares two
// panes made alike.
class PaneLooks : public testing::TestWithParam<LookCase> {
protected:
    // A pane without wrapping or focus, holding lines wider than it.
    static std::unique_ptr<vcl::TMemo> MakePane() {
        auto memo = std::make_unique<vcl::TMemo>(nullptr);
        memo->SetWordWrap(false);
        memo->SetScrollBars(vcl::ssBoth);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(13);
        memo->Widget()->setFont(font);
        // Without focus, neither pane can differ from the other by a caret or by the colours of an
        // active selection.
        memo->Widget()->setFocusPolicy(Qt::NoFocus);
        memo->Widget()->resize(200, 8 * QFontMetrics(font).lineSpacing());
        // The escaped bytes are two UTF-8 pairs beyond ASCII, without which the Encoding case
        // would change nothing visible.
        for (int i = 0; i < 20; ++i)
            memo->Lines()->Add("row " + std::to_string(i) + " Gr\xC3\xBC\xC3\x9F" +
                               " wider than the pane");
        return memo;
    }
    static QImage Painted(const vcl::TMemo& Memo) {
        return static_cast<QAbstractScrollArea*>(Memo.Widget())->viewport()->grab().toImage();
    }
};

// Rows drawn before a change must not come back afterwards. Both panes get the same change, so
// anything kept from the first paint and not renewed shows as a difference between the images.
TEST_P(PaneLooks, RowsPaintedBeforeAChangeShowItAsRowsNeverPainted) {
    const LookCase& c = GetParam();
    auto painted = MakePane();
    painted->Widget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(painted->Widget()));
    // Taking this image also makes sure that the rows have been painted once before the change.
    const QImage before = Painted(*painted);
    c.Change(*painted);
    // Shown, but given no event that paints it before the change.
    auto fresh = MakePane();
    fresh->Widget()->show();
    c.Change(*fresh);
    const QImage after = Painted(*painted);
    // Guards against a case that proves nothing, such as a change out of view.
    EXPECT_NE(after, before) << "the change shows nothing";
    EXPECT_EQ(after, Painted(*fresh));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PaneLooks,
    testing::Values(LookCase{"Selection",
                             [](vcl::TMemo& M) {
                                 // The pane has no focus, so a hidden selection wouldn't be drawn
                                 // at all.
                                 M.SetHideSelection(false);
                                 // Counted from the end, because the pane shows its last lines.
                                 // Those are 35 bytes long with CR LF, so the range covers the
                                 // last 10 bytes of one line, the whole next line and 5 of the
                                 // last: 10 + 35 + 5 = 50.
                                 M.SetSelStart(M.GetTextLen() - 80);
                                 M.SetSelLength(50);
                             }},
                    LookCase{"Palette",
                             [](vcl::TMemo& M) {
                                 QPalette palette = M.Widget()->palette();
                                 palette.setColor(QPalette::Text, Qt::darkRed);
                                 palette.setColor(QPalette::Base, Qt::yellow);
                                 M.Widget()->setPalette(palette);
                             }},
                    LookCase{"Font",
                             [](vcl::TMemo& M) {
                                 QFont font = M.Widget()->font();
                                 font.setPixelSize(15);
                                 M.Widget()->setFont(font);
                             }},
                    LookCase{"HorizontalScroll",
                             [](vcl::TMemo& M) {
                                 // Brings the horizontal range up to date, so that the value of 20
                                 // isn't clamped away.
                                 M.TopLine();
                                 static_cast<QAbstractScrollArea*>(M.Widget())
                                     ->horizontalScrollBar()
                                     ->setValue(20);
                             }},
                    LookCase{"TopLineDeleted", [](vcl::TMemo& M) { M.Lines()->Delete(0); }},
                    LookCase{"Highlights",
                             [](vcl::TMemo& M) {
                                 // Captured by value below, because the pane may call the function
                                 // for a later paint, after this local is gone.
                                 const auto end = static_cast<std::size_t>(M.GetTextLen());
                                 M.SetHighlights([end](std::size_t, std::size_t) {
                                     return std::vector<vcl::TTextHighlight>{{end - 90, 20, false},
                                                                             {end - 40, 8, true}};
                                 });
                             }},
                    LookCase{"Encoding", [](vcl::TMemo& M) { M.SetTextEncoding(vcl::teUtf8); }}),
    [](const testing::TestParamInfo<LookCase>& Info) { return std::string(Info.param.Name); });

TEST_F(Pane, HorizontalScrollBarCoversTheLongestLineOnlyWithoutWrapping) {
    Memo->SetScrollBars(vcl::ssBoth);
    SetColumns(20);
    Memo->Lines()->Add(std::string(100, 'x'));
    Memo->Lines()->Add("short");
    EXPECT_EQ(View()->horizontalScrollBar()->maximum(), 0); // wrapping is on
    Memo->SetWordWrap(false);
    Memo->TopLine();
    QScrollBar* bar = View()->horizontalScrollBar();
    // Range plus viewport width is the width that can be scrolled into view. It must reach the end
    // of the 100-character line, and may exceed it by no more than two margins and two pixels of
    // rounding.
    const double lineEnd = Margin + 100 * Advance;
    EXPECT_GE(bar->maximum() + Viewport()->width(), lineEnd);
    EXPECT_LE(bar->maximum() + Viewport()->width(), lineEnd + 2 * Margin + 2);
}

TEST_F(Pane, SelectionStaysVisibleWithoutFocusUnlessHidden) {
    SetColumns(30);
    Add({"selected text here", "more"});
    Memo->SetSelStart(0);
    Memo->SetSelLength(8);
    View()->clearFocus();
    // Counts pixels of exactly the highlight colour of the given group, so the pixels of the
    // letters themselves aren't included.
    auto highlightPixels = [&](QPalette::ColorGroup Group) {
        const QImage image = Viewport()->grab().toImage();
        const QRgb highlight = View()->palette().color(Group, QPalette::Highlight).rgb();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == highlight;
        return count;
    };
    Memo->SetHideSelection(true);
    EXPECT_EQ(highlightPixels(QPalette::Inactive), 0);
    // The count must pass half the area of the eight selected cells, which leaves room for the
    // pixels that the letters cover.
    Memo->SetHideSelection(false);
    // About the area of 8 characters of one line.
    EXPECT_GT(highlightPixels(QPalette::Inactive), static_cast<int>(4 * Advance * LineHeight));
}

TEST_F(Pane, PropertiesAreReadAndWrittenThroughTheClassTable) {
    const vcl::TClassInfo& info = vcl::TMemo::StaticClassInfo();
    ASSERT_TRUE(info.InheritsFrom(vcl::TControl::StaticClassInfo()));
    // Enumerations travel through the table as the names of their values, in both directions.
    info.FindProperty("ScrollBars")->Set(*Memo, vcl::TPropValue(std::string("ssBoth")));
    EXPECT_EQ(Memo->ScrollBars(), vcl::ssBoth);
    EXPECT_EQ(std::get<std::string>(info.FindProperty("ScrollBars")->Get(*Memo)), "ssBoth");
    // Each property is flipped from whatever it was and left that way, so the check works for
    // either default.
    for (const char* name : {"ReadOnly", "WordWrap", "TabStop", "HideSelection"}) {
        const vcl::TPropInfo* property = info.FindProperty(name);
        ASSERT_NE(property, nullptr) << name;
        const bool before = std::get<bool>(property->Get(*Memo));
        property->Set(*Memo, vcl::TPropValue(!before));
        EXPECT_EQ(std::get<bool>(property->Get(*Memo)), !before) << name;
    }
    // Rests on the loop having turned TabStop off: the pane then leaves the tab order but can
    // still be focused by a click.
    EXPECT_EQ(View()->focusPolicy(), Qt::ClickFocus); // TabStop was true
    // Created without an owner, so the unique_ptr has to free it.
    std::unique_ptr<vcl::TComponent> made(info.Create(nullptr));
    EXPECT_NE(dynamic_cast<vcl::TMemo*>(made.get()), nullptr);
}

TEST_F(Pane, LinesListReadsInsertsAndChecksItsIndexes) {
    SetColumns(8);
    Add({"alpha beta", "gamma"});
    EXPECT_EQ(Memo->Lines()->Strings(1), "beta");
    // The index is a display line: 1 is "beta", in the middle of a wrapped line. The new text and
    // its line break go in at position 6, which splits "alpha beta" in the stored text.
    Memo->Lines()->Insert(1, "new");
    EXPECT_EQ(Memo->Text(), "alpha new\r\nbeta\r\ngamma\r\n");
    // "alpha new" needs 9 columns and wraps at 8, so there are four display lines and index 5 is
    // out of range.
    EXPECT_THROW(Memo->Lines()->Strings(5), vcl::Exception);
    EXPECT_THROW(Memo->Lines()->Delete(-1), vcl::Exception);
    // Room for 7 characters and the terminating null; the returned length leaves out the null.
    char buffer[8];
    EXPECT_EQ(Memo->GetTextBuf(buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "alpha n");
    Memo->Lines()->Clear();
    EXPECT_EQ(Memo->GetTextLen(), 0);
    EXPECT_EQ(Memo->Lines()->Count(), 0);
}

// A widget whose first paint raises, under the guard that the pane's paint uses.
class RaisingPaint : public QWidget {
public:
    // True only while paintEvent runs, which lets the test tell whether the message appears inside
    // the paint or after it. Raised records that the one error has been thrown.
    bool Painting = false;
    bool Raised = false;

protected:
    void paintEvent(QPaintEvent*) override {
        Painting = true;
        vcl::GuardedPaint([this] {
            // exchange returns the old value, so the first paint alone throws. A throw in each
            // paint could bring up a new message whenever closing one causes a repaint.
            if (!std::exchange(Raised, true))
                throw vcl::Exception("Paint failed");
        });
        Painting = false;
    }
};

TEST(GuardedPaint, AnErrorInAPaintIsShownOnceThePaintHasReturned) {
    ModalAnswerer answerer;
    RaisingPaint widget;
    // Starts as true, so the final check also fails if no message ever appears.
    bool paintingWhenShown = true;
    QString shown;
    // Registered before the widget is shown, because the message is modal and has to be answered
    // while the wait below is still running.
    answerer.Then([&](QWidget* Modal) {
        paintingWhenShown = widget.Painting;
        if (auto* box = qobject_cast<QMessageBox*>(Modal))
            shown = box->text();
        // Accepting closes the dialog; left open, it would keep its modal loop going.
        if (auto* dialog = qobject_cast<QDialog*>(Modal))
            dialog->accept();
    });
    widget.resize(40, 40);
    widget.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget.Raised && answerer.Pending() == 0; }));
    // The shown text has a full stop that the exception's message lacks, so it is added on the way
    // to the message box.
    EXPECT_EQ(shown, "Paint failed.");
    EXPECT_FALSE(paintingWhenShown);
}

} // namespace
