// The console's window shows its pane in the window's fixed font, and its menu bar and find bar
// in the desktop's font, as its drop-down menus and dialogs are.
#include "HostedConsole.h"

#include <console/ConsoleFindBar.h>
#include <console/ConsoleForm.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// QApplication::setFont changes the font for the whole process, so the font found at the start is
// put back after each test, or later tests would run with the changed one.
class DesktopFont : public HostedConsole {
protected:
    void SetUp() override {
        Saved = QApplication::font();
        // The tests dereference Window().FindBar(), so the find bar is switched on before the
        // window is shown.
        Console->SetFindBar(true);
        Console->Show();
    }
    void TearDown() override { QApplication::setFont(Saved); }

    // QFontInfo reports the font actually used, not the one requested, so an alias and the family
    // it resolves to compare equal.
    QString Family(const QWidget* Widget) const { return QFontInfo(Widget->font()).family(); }

    QFont Saved;
};

TEST_F(DesktopFont, ThePaneKeepsTheWindowsFontAndTheBarsTakeTheDesktops) {
    const QString fixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    const QString desktop = QFontInfo(QApplication::font()).family();
    // If both fonts share a family, the checks below could not tell which one a widget uses, so
    // the test is skipped.
    if (fixed == desktop)
        GTEST_SKIP() << "the desktop's font is the fixed one here: " << desktop.toStdString();

    EXPECT_EQ(Family(Window().Widget()), fixed);
    EXPECT_EQ(Family(Window().Memo_Out->Widget()), fixed);
    EXPECT_EQ(Family(Window().Edit_In->Widget()), fixed);
    EXPECT_EQ(Family(Window().MainMenu1->MenuBar()), desktop);
    console::TConsoleFindBar& bar = *Window().FindBar();
    for (vcl::TCheckBox* box :
         {bar.CheckBox_MatchCase, bar.CheckBox_WholeWord, bar.CheckBox_RegularExpression}) {
        EXPECT_EQ(Family(box->Widget()), desktop) << box->Caption();
        // Measured in its own font: the caption fits beside the box.
        EXPECT_GT(box->Width(), QFontMetrics(box->Widget()->font())
                                    .horizontalAdvance(QString::fromStdString(box->Caption())))
            << box->Caption();
    }
    EXPECT_EQ(Family(bar.Edit_Find->Widget()), desktop);
}

TEST_F(DesktopFont, TheBarsFollowTheDesktopsFontWhenItChanges) {
    QFont larger = QApplication::font();
    // The size is read through QFontInfo because QFont::pixelSize() is -1 when the font was set in
    // points.
    larger.setPixelSize(QFontInfo(larger).pixelSize() + 7);
    // Taken before the change, so the last check can show that the pane's font did not follow the
    // desktop's.
    const int paneSize = QFontInfo(Window().Memo_Out->Widget()->font()).pixelSize();
    QApplication::setFont(larger);
    // Lets font change events that are still waiting reach the widgets before their sizes are
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(QFontInfo(Window().MainMenu1->MenuBar()->font()).pixelSize(),
              QFontInfo(larger).pixelSize());
    EXPECT_EQ(QFontInfo(Window().FindBar()->CheckBox_MatchCase->Widget()->font()).pixelSize(),
              QFontInfo(larger).pixelSize());
    EXPECT_EQ(QFontInfo(Window().Memo_Out->Widget()->font()).pixelSize(), paneSize);
}

} // namespace
