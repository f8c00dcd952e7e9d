/*
 * Renders a vcl::TMemo's viewport to an image under chosen application palettes and judges the
 * pixels, so a failure means something is unreadable on screen. PanePalette shows the memo under a
 * dark palette and puts the previous application palette back afterwards; the two parameterized
 * fixtures build on it and replace that palette with the one of their case. Each test fills the
 * memo, grabs the viewport, finds rows and columns from the font's metrics, and samples there.
 * Readability is measured with Contrast, where 4.5 is the least ratio accepted.
 */
#include "AnsiPalette.h"
#include "LineViewWidget.h"
#include <vcl/LineView.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The lightest and the darkest pixel of a row of pixels.
struct Lightness {
    // The two start at the opposite ends of the range, so the first pixel read replaces both. An
    // image of no width leaves them at 0 and 255.
    int Lightest = 0;
    int Darkest = 255;
};
Lightness RowLightness(const QImage& Image, int Y) {
    Lightness l;
    for (int x = 0; x < Image.width(); ++x) {
        const int v = Image.pixelColor(x, Y).lightness();
        l.Lightest = std::max(l.Lightest, v);
        l.Darkest = std::min(l.Darkest, v);
    }
    return l;
}

// A new fixture, and so a new memo, is made for each test, but the palette belongs to the
// application and would leak into later tests if it were not restored.
class PanePalette : public testing::Test {
protected:
    void SetUp() override {
        // Taken before anything that can fail: TearDown runs even when the wait for exposure below
        // fails, and it must have a real palette to restore.
        Saved = QApplication::palette();
        QPalette dark;
        // Each role gets a colour distinct from the others, so that a sampled pixel tells which
        // role painted it.
        dark.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
        dark.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::Highlight, QColor(0x30, 0x60, 0xC0));
        dark.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0x00));
        QApplication::setPalette(dark);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(13);
        View()->setFont(font);
        View()->resize(200, 100);
        View()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(View()));
    }
    void TearDown() override { QApplication::setPalette(Saved); }
    // The cast holds only while the memo's widget is a QAbstractScrollArea. The tests grab its
    // viewport, not the widget itself, so pixel coordinates start at the text area without the
    // frame.
    QAbstractScrollArea* View() const { return static_cast<QAbstractScrollArea*>(Memo->Widget()); }

    QPalette Saved;
    std::unique_ptr<vcl::TMemo> Memo = std::make_unique<vcl::TMemo>(nullptr);
};

TEST_F(PanePalette, ADarkPaletteShowsLightTextOnADarkBaseAndItsHighlight) {
    Memo->Lines()->Add("MMMMMMMM");
    Memo->Lines()->Add("WWWWWWWW");
    // Position 10 falls in the second line whether the break after the eight Ms counts as one
    // character or two, and four characters from there end before the Ws do. The first line thus
    // stays unselected for the plain text checks.
    Memo->SetSelStart(10);
    Memo->SetSelLength(4);
    View()->setFocus();
    const QImage picture = View()->viewport()->grab().toImage();
    const int row = QFontMetrics(View()->font()).lineSpacing();
    const QPalette& palette = QApplication::palette();

    // The bottom right corner lies below both rows and right of the short lines, so only the base
    // can show there.
    EXPECT_EQ(picture.pixelColor(picture.width() - 2, picture.height() - 2),
              palette.color(QPalette::Base));
    // Half a line down crosses the letters of the first row. The bounds leave room for smoothing:
    // the base has a lightness of 0x10 against the limit 0x20, the text 0xF0 against 0xC0.
    const Lightness text = RowLightness(picture, row / 2);
    EXPECT_LE(text.Darkest, 0x20) << "the base shows around the letters";
    EXPECT_GE(text.Lightest, 0xC0) << "the letters are light";

    bool highlight = false;
    bool highlightedText = false;
    for (int x = 0; x < picture.width(); ++x) {
        // The middle of the second row, which holds the selection. Unselected text cannot pass for
        // yellow here, as its blue of 0xF0 is over the limit of 0x80.
        const QColor c = picture.pixelColor(x, row + row / 2);
        highlight |= c == palette.color(QPalette::Highlight);
        // Yellow letters, blended with the blue highlight at their edges.
        highlightedText |= c.red() > 0xA0 && c.green() > 0xA0 && c.blue() < 0x80;
    }
    EXPECT_TRUE(highlight);
    EXPECT_TRUE(highlightedText);
}

// WCAG 2's contrast ratio of two colours.
double Contrast(const QColor& A, const QColor& B) {
    // Relative luminance: each channel is made linear first, then weighted by how bright the eye
    // finds it. The weights add up to 1, so white gives 1 and black 0.
    const auto luminance = [](const QColor& C) {
        const auto channel = [](double V) {
            return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(C.redF()) + 0.7152 * channel(C.greenF()) +
               0.0722 * channel(C.blueF());
    };
    // The 0.05 keeps the divisor above zero. Black on white gives 1.05 / 0.05 = 21, and two equal
    // colours give 1, in either order of the arguments.
    const double a = luminance(A) + 0.05;
    const double b = luminance(B) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

TEST_F(PanePalette, ColouredLinesStayReadableOnADarkBase) {
    Memo->SetAnsiColors(true);
    for (const char* line :
         {"\x1b[34mBLUE BLUE\x1b[0m", "\x1b[31mRED RED\x1b[0m", "\x1b[35mMAGENTA\x1b[0m"})
        Memo->Lines()->Add(line);
    const QImage picture = View()->viewport()->grab().toImage();
    const int row = QFontMetrics(View()->font()).lineSpacing();
    const QColor base = QApplication::palette().color(QPalette::Base);
    for (int line = 0; line < 3; ++line) {
        // 1 is the lowest ratio there is. The best pixel of the row counts, since the smoothed
        // edges of a letter are blended with the base and would fail on their own.
        double best = 1;
        for (int x = 0; x < picture.width(); ++x)
            best = std::max(best, Contrast(picture.pixelColor(x, line * row + row / 2), base));
        EXPECT_GE(best, 4.5) << "line " << line;
    }
}

// Find's grounds: the letters of a match read on it, on a light palette as on a dark one; a
// light palette keeps light yellow and orange where its text reads on them.
struct GroundCase {
    const char* Name;
    QColor Base;
    QColor Text;
    std::optional<QColor> Match;
    std::optional<QColor> Current;
};
void PrintTo(const GroundCase& C, std::ostream* Out) {
    *Out << C.Name;
}

class MatchGrounds : public PanePalette, public testing::WithParamInterface<GroundCase> {};

TEST_P(MatchGrounds, MatchedTextReadsOnTheGroundsOfTheMatches) {
    const GroundCase& c = GetParam();
    QPalette palette;
    palette.setColor(QPalette::Base, c.Base);
    palette.setColor(QPalette::Text, c.Text);
    QApplication::setPalette(palette);
    // Lets pending events of the palette change be handled; the assertion below stops the test if
    // the view still has another base, as the samples would then mean nothing.
    QCoreApplication::processEvents();
    ASSERT_EQ(View()->palette().color(QPalette::Base), c.Base);
    // Stems wide enough that some pixel of each letter is the text's own colour.
    QFont font = View()->font();
    font.setPixelSize(32);
    View()->setFont(font);
    View()->resize(500, 100);
    // "H  I" twice, the second one current; the spaces show the ground alone.
    Memo->Lines()->Add("aH  Id aH  Id");
    // The same two ranges are returned for whatever line is asked about, which suits a memo of one
    // line. Offsets 1 to 4 and 8 to 11 each cover an H, two spaces and an I; the flag marks the
    // current match.
    Memo->SetHighlights([](std::size_t, std::size_t) {
        return std::vector<vcl::TTextHighlight>{{1, 4, false}, {8, 4, true}};
    });
    const QImage picture = View()->viewport()->grab().toImage();
    const int row = QFontMetrics(View()->font()).lineSpacing();
    const double advance = QFontMetricsF(View()->font()).horizontalAdvance(' ');
    // Turns a column into a pixel. This relies on a fixed-width font, where a space is as wide as
    // a letter; the fractional advance keeps rounding from adding up over the columns.
    const auto x = [&](double Column) {
        return static_cast<int>(vcl::LineViewWidget::TextMargin + advance * Column);
    };
    // Column 3 is the second space inside the first match, column 10 the one inside the second,
    // and 6.5 the middle of the space between them, outside both.
    const QColor match = picture.pixelColor(x(3), row / 2);
    const QColor current = picture.pixelColor(x(10), row / 2);
    const QColor base = picture.pixelColor(x(6.5), row / 2);

    EXPECT_EQ(base, c.Base);
    EXPECT_NE(match, base);
    EXPECT_NE(current, base);
    EXPECT_NE(match, current);
    EXPECT_GE(Contrast(match, c.Text), 4.5);
    EXPECT_GE(Contrast(current, c.Text), 4.5);
    // A case without an exact colour is held only to the contrast and to the grounds being
    // distinct.
    if (c.Match) {
        EXPECT_EQ(match, *c.Match);
    }
    if (c.Current) {
        EXPECT_EQ(current, *c.Current);
    }
    // Each matched letter, drawn in the text's colour, stands out from its ground.
    for (const int column : {1, 4, 8, 11}) {
        const QColor ground = column < 7 ? match : current;
        double best = 1;
        // The whole cell is searched, because a single row of pixels could miss a letter's
        // full-coloured stem.
        for (int y = 0; y < row; ++y)
            for (int px = x(column); px < x(column + 1); ++px)
                best = std::max(best, Contrast(picture.pixelColor(px, y), ground));
        EXPECT_GE(best, 4.5) << "column " << column;
    }
}

// The grey text case expects no exact current colour: the orange of the first case has a contrast
// of only about 3.2 with 0x60 grey, while the yellow reaches about 5.3.
INSTANTIATE_TEST_SUITE_P(
    Palettes, MatchGrounds,
    testing::Values(GroundCase{"light", Qt::white, Qt::black, QColor(255, 236, 139),
                               QColor(255, 165, 60)},
                    GroundCase{"light with grey text", Qt::white, QColor(0x60, 0x60, 0x60),
                               QColor(255, 236, 139), std::nullopt},
                    GroundCase{"dark", QColor(0x10, 0x10, 0x10), QColor(0xF0, 0xF0, 0xF0),
                               std::nullopt, std::nullopt}));

// ANSI backgrounds: each of the 16 reads under a light and two dark palettes, with the default
// text on it and with a foreground of its own colour, which the pane must not draw as given.
struct BackgroundCase {
    const char* Palette;
    QColor Base;
    QColor Text;
    int Index;           // 0-15: SGR 40-47, then 100-107
    bool SameForeground; // also SGR 30-37 / 90-97 of the same colour
};
void PrintTo(const BackgroundCase& C, std::ostream* Out) {
    *Out << C.Palette << " " << C.Index << (C.SameForeground ? " on itself" : "");
}

class AnsiBackgrounds : public PanePalette, public testing::WithParamInterface<BackgroundCase> {};

TEST_P(AnsiBackgrounds, TextReadsOnEveryBackground) {
    const BackgroundCase& c = GetParam();
    QPalette palette;
    palette.setColor(QPalette::Base, c.Base);
    palette.setColor(QPalette::Text, c.Text);
    QApplication::setPalette(palette);
    QCoreApplication::processEvents();
    QFont font = View()->font();
    font.setPixelSize(32);
    View()->setFont(font);
    View()->resize(500, 100);
    Memo->SetAnsiColors(true);
    // Index 3 gives 43 and index 9 gives 101. The matching foreground code is 10 lower, 33 and 91,
    // so index 9 on itself is written as "101;91".
    const int sgr = c.Index < 8 ? 40 + c.Index : 100 + c.Index - 8;
    std::string line = "\x1b[" + std::to_string(sgr);
    // Appended apart: g++ 12 at -O3 takes ";" + std::string for an overlapping copy
    // (-Wrestrict), which fails the release build.
    if (c.SameForeground) {
        line += ';';
        line += std::to_string(sgr - 10);
    }
    Memo->Lines()->Add(line + "m H  H\x1b[0m");

    const QImage picture = View()->viewport()->grab().toImage();
    const int row = QFontMetrics(View()->font()).lineSpacing();
    const double advance = QFontMetricsF(View()->font()).horizontalAdvance(' ');
    const auto x = [&](double Column) {
        return static_cast<int>(vcl::LineViewWidget::TextMargin + advance * Column);
    };
    // The middle of column 2, the first of the two spaces between the letters in columns 1 and 4.
    const QColor ground = picture.pixelColor(x(2.5), row / 2);
    const auto table =
        vcl::AnsiBackgroundRgb(vcl::TAnsiColor::FromIndex(c.Index), vcl::TAnsiBackground::Light);
    // The mask drops the alpha byte that rgb() carries. The Light table is expected under the dark
    // palettes too.
    EXPECT_EQ(ground.rgb() & 0xFFFFFF, table) << "not the colour of the background table";
    for (const int column : {1, 4}) {
        double best = 1;
        for (int y = 0; y < row; ++y)
            for (int px = x(column); px < x(column + 1); ++px)
                best = std::max(best, Contrast(picture.pixelColor(px, y), ground));
        EXPECT_GE(best, 4.5) << "column " << column << " on " << ground.name().toStdString();
    }
}

// Three palettes, 16 colours and both kinds of foreground make 96 cases.
std::vector<BackgroundCase> BackgroundCases() {
    const struct {
        const char* Name;
        QColor Base;
        QColor Text;
    } palettes[] = {{"light", Qt::white, Qt::black},
                    {"dark", QColor(0x10, 0x10, 0x10), QColor(0xF0, 0xF0, 0xF0)},
                    {"dark grey", QColor(0x1E, 0x1E, 0x1E), QColor(0xD4, 0xD4, 0xD4)}};
    std::vector<BackgroundCase> cases;
    for (const auto& p : palettes)
        for (int index = 0; index < 16; ++index)
            for (const bool same : {false, true})
                cases.push_back({p.Name, p.Base, p.Text, index, same});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Palettes, AnsiBackgrounds, testing::ValuesIn(BackgroundCases()));

} // namespace
