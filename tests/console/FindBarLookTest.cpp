/*
 * Checks how the find bar and the current match look, by reading widget geometry, palettes, tool
 * tips and a pixel of the painted view. The fixture opens the bar over three lines, and each
 * search goes through one helper that sets the option and the text and then runs the change
 * handler, so the result can be read right after it. Colours are held against a contrast limit or
 * against the grounds computed for the same palette, not against fixed values.
 */
#include "HostedConsole.h"

#include "ColorContrast.h"
#include "LineViewWidget.h"
#include "MatchGrounds.h"
#include <console/ConsoleFindBar.h>
#include <vcl/ExtCtrls.h>
#include <vcl/FailedGround.h>
#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vcl;
using console::TConsoleFindBar;

// A shown console with its find bar open over a few lines. Run at several QT_SCALE_FACTORs.
class FindBarLook : public HostedConsole {
protected:
    void SetUp() override {
        Console->SetFindBar(true);
        Console->Show();
        // Waits for the window to be exposed, since sizes and painted pixels are read from it
        // later.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().Widget()));
        for (const char* line : {"one beta", "two", "beta beta"})
            Console->WriteLn(line);
        Bar().Open();
    }
    // The find bar is dereferenced unchecked, so SetFindBar(true) has to come first, as in SetUp.
    TConsoleFindBar& Bar() const { return *Window().FindBar(); }
    // The option is set before the text, so that the text is searched with it. It is set on each
    // call: a plain Search after one with an expression unchecks the box again.
    void Search(const char* Text, bool Expression = false) {
        Bar().CheckBox_RegularExpression->SetChecked(Expression);
        Bar().Edit_Find->SetText(Text);
        Bar().Edit_FindChange(nullptr);
    }
    QLabel& CountLabel() const { return *static_cast<QLabel*>(Bar().Label_FindCount->Widget()); }
    QColor FieldBase() const { return Bar().Edit_Find->Widget()->palette().color(QPalette::Base); }
};

TEST_F(FindBarLook, EveryControlShowsItsWholeTextInsideTheBarsMargins) {
    // No line contains "x", which puts "No matches" into the label; its width is measured against
    // that text below.
    Search("x");
    ASSERT_EQ(CountLabel().text(), "No matches");
    const QWidget* panel = Bar().Panel_Find->Widget();
    std::vector<const QWidget*> controls = {
        Bar().Edit_Find->Widget(),           &CountLabel(),
        Bar().Button_FindPrevious->Widget(), Bar().Button_FindNext->Widget(),
        Bar().Button_FindClose->Widget(),    Bar().CheckBox_MatchCase->Widget(),
        Bar().CheckBox_WholeWord->Widget(),  Bar().CheckBox_RegularExpression->Widget(),
        Bar().CheckBox_Filter->Widget(),     Bar().CheckBox_Invert->Widget()};
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const QWidget* control = controls[i];
        SCOPED_TRACE(control->metaObject()->className() + std::to_string(i));
        const QRect at = control->geometry();
        EXPECT_GE(at.left(), 4);
        EXPECT_GE(at.top(), 4);
        // QRect::right() is the last column inside, left + width - 1, so in a panel 400 wide a
        // margin of 4 allows at most 395. The bottom is counted the same way.
        EXPECT_LE(at.right(), panel->width() - 1 - 4) << "inside the right margin";
        EXPECT_LE(at.bottom(), panel->height() - 1 - 4) << "inside the bottom margin";
        if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            EXPECT_GE(at.width(), button->fontMetrics().horizontalAdvance(button->text()) + 8)
                << "as wide as its caption needs";
        } else if (control != &CountLabel() && control != Bar().Edit_Find->Widget()) {
            EXPECT_GE(at.width(), control->sizeHint().width()) << "as wide as its text needs";
        }
        // Compares with the controls before it only, so each pair is tested once.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(at.intersects(controls[j]->geometry())) << "overlaps " << j;
    }
    EXPECT_GE(CountLabel().width(), CountLabel().fontMetrics().horizontalAdvance("No matches"));
    const auto* close = static_cast<const QPushButton*>(Bar().Button_FindClose->Widget());
    // The button has an icon and no text, so the accessible name is what a screen reader has to go
    // by.
    EXPECT_FALSE(close->icon().isNull()) << "the platform's close icon";
    EXPECT_TRUE(close->text().isEmpty());
    EXPECT_EQ(close->accessibleName(), "Close");
}

TEST_F(FindBarLook, AnInvalidExpressionShowsWholeInTheToolTipAndDescriptionAndTintsTheField) {
    // Taken before the first search, as the untinted colour that the later ones are compared with.
    const QColor plain = FieldBase();
    Search("(", true);
    const QString message = QRegularExpression("(").errorString();
    EXPECT_EQ(CountLabel().toolTip(), message);
    EXPECT_EQ(CountLabel().accessibleDescription(), message);
    EXPECT_LE(CountLabel().fontMetrics().horizontalAdvance(CountLabel().text()),
              CountLabel().width())
        << "the caption fits its label";
    // The caption may be cut to fit, with one character such as an ellipsis at its end. Without
    // its last character it must be the beginning of the message, which also holds for a caption
    // that was not cut.
    EXPECT_TRUE(message.startsWith(CountLabel().text().chopped(1)))
        << CountLabel().text().toStdString();
    const QWidget* field = Bar().Edit_Find->Widget();
    EXPECT_GT(CountLabel().x(), field->geometry().right()) << "beside the field";
    EXPECT_GE(field->width(), 5 * field->fontMetrics().averageCharWidth())
        << "the error leaves the field room";
    EXPECT_NE(FieldBase(), plain);
    const QColor text = Bar().Edit_Find->Widget()->palette().color(QPalette::Text);
    EXPECT_GE(Contrast(FieldBase(), text), ReadableContrast);

    Search("x");
    EXPECT_NE(FieldBase(), plain) << "nothing found tints it too";
    Search("beta");
    EXPECT_EQ(FieldBase(), plain) << "a match takes the tint away";
}

TEST(FailedGroundOn, EachPaletteReadsAtFourAndAHalf) {
    struct Palette {
        QColor Text;
        QColor Base;
    };
    // A light and a dark palette, and one whose text, 120 on 128, can hardly be read on its own
    // base. There a slight tint of the base is not enough: the ground has to move far enough from
    // the text to reach the contrast.
    for (const Palette& palette :
         {Palette{Qt::black, Qt::white}, Palette{QColor(230, 230, 230), QColor(30, 30, 30)},
          Palette{QColor(120, 120, 120), QColor(128, 128, 128)}}) {
        const QColor ground = FailedGround(palette.Text, palette.Base);
        EXPECT_GE(Contrast(ground, palette.Text), ReadableContrast)
            << palette.Base.name().toStdString();
        EXPECT_NE(ground, palette.Base);
    }
}

TEST_F(FindBarLook, TheCurrentMatchShowsInItsOwnGroundNotTheSelections) {
    Search("beta");
    TMemo& memo = *Window().Memo_Out;
    ASSERT_EQ(memo.SelLength(), 4) << "find selects the current match";
    auto* view = static_cast<LineViewWidget*>(memo.Widget());
    // Paints what is pending first, so that the rectangle and the picture belong to the frame with
    // the match in it.
    view->PaintPendingFrame();
    const QRect first = view->CharacterRect(static_cast<std::size_t>(memo.SelStart()));
    ASSERT_FALSE(first.isNull());
    const QImage picture = view->viewport()->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    // Takes a pixel just inside the lower left corner of the match's first letter, where the
    // ground shows below the "b". The picture is in device pixels, so the point is scaled: at a
    // ratio of 2, x = 31 becomes 62.
    const QColor shown = picture.pixelColor(QPoint(first.left() + 1, first.bottom() - 1) * ratio);
    const QPalette palette = view->palette();
    const TMatchGrounds grounds = MatchGrounds(palette.color(QPalette::Inactive, QPalette::Text),
                                               palette.color(QPalette::Base));
    EXPECT_EQ(shown, grounds.Current);
    // The match is also the memo's selection, so this would fail if the selection's colour were
    // painted over the match's ground.
    EXPECT_NE(shown, palette.color(QPalette::Inactive, QPalette::Highlight));
}

} // namespace
