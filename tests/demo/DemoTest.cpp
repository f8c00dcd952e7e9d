/*
 * Runs the demo's main form and its two consoles through mouse clicks, key presses and window
 * states, and checks what the user would see. The application makes a new Form1 for each test, and
 * the fixture's helpers reach the consoles, their windows and their panes through that global. The
 * tests cover the state after loading, placing and widening on show, minimising, choices sent to
 * active consoles, the input line's message box and the end of the message loop.
 */
#include "Unit1.h"

#include "ModalAnswerer.h"
#include "TestEvents.h"

#include <vcl/Application.h>
#include <vcl/ExtCtrls.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>
#include <vcl/WinApi.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace console;
using namespace vcl;
using Lines = std::vector<std::string>;

// Makes the main form as the program does: by the application, which sets the global Form1.
class DemoForm : public ::testing::Test {
protected:
    DemoForm() { Application->CreateForm(Form1); }
    // Form1 may be null here: the closing test deletes the form itself and clears the pointer.
    ~DemoForm() override {
        delete Form1;
        Form1 = nullptr;
    }

    static QRect Bounds(const TControl& Control) {
        return {Control.Left(), Control.Top(), Control.Width(), Control.Height()};
    }
    static TConsoleForm& Window(TConsole* Console) { return *Console->ConsoleForm(); }
    static Lines Pane(TConsole* Console) { return Window(Console).Memo_Out->Lines()->ToVector(); }

    // Opens the drop-down list and walks down it with the keyboard to Word, then takes it.
    static void Choose(const QString& Word) {
        QComboBox* combo = Form1->ComboBox1->ComboBox();
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(list->isVisible());
        // Makes at most count() + 1 presses, so a word that is not in the list ends at the
        // assertion below instead of looping forever.
        for (int i = 0; i <= combo->count() && list->currentIndex().data() != Word; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(list->currentIndex().data(), Word);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_FALSE(list->isVisible());
    }

    // How much wider a form is than its client area on this platform, learned by showing one.
    static int FrameWidth() {
        TForm probe(nullptr);
        probe.Show();
        return probe.Width() - probe.ClientWidth();
    }

    static void ExpectCentredOnTheScreen(const TForm& Form) {
        const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
        const QPoint form = Form.Widget()->frameGeometry().center();
        // Centres are whole pixels, so an odd difference in size can leave them one apart.
        EXPECT_LE(std::abs(form.x() - screen.x()), 1) << form.x() << " vs " << screen.x();
        EXPECT_LE(std::abs(form.y() - screen.y()), 1) << form.y() << " vs " << screen.y();
    }
};

TEST_F(DemoForm, IsTheMainFormWithTheDefinedControls) {
    EXPECT_EQ(Application->MainForm(), Form1);
    EXPECT_FALSE(Form1->Visible());
    EXPECT_EQ(Form1->Caption(), "Console Demo");
    EXPECT_EQ(Form1->FontName(), "MS Sans Serif");
    EXPECT_EQ(Form1->FontHeight(), -11);
    EXPECT_EQ(Form1->Position(), poScreenCenter);

    EXPECT_EQ(Form1->Label1->Caption(), "Select the message to be added to the Console(s) output");
    EXPECT_TRUE(Form1->Label1->WordWrap());
    EXPECT_EQ(Form1->Label2->Caption(),
              "Open second Console (with input handler and with StayOnTop disabled)");
    EXPECT_TRUE(Form1->Label2->WordWrap());
    EXPECT_EQ(Form1->Bevel1->Shape(), bsTopLine);
    EXPECT_EQ(Form1->Bevel1->Style(), bsLowered);
    EXPECT_EQ(Form1->Button2->Caption(), "Second Console");
    EXPECT_FALSE(Form1->Timer1->OnTimer());

    TComboBox& combo = *Form1->ComboBox1;
    EXPECT_EQ(combo.Items().ToVector(), (Lines{"tea", "coffee", "water"}));
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(combo.Text(), "");
    EXPECT_EQ(combo.Style(), csDropDownList);
    // The drop-down list style leaves no edit field to type in, so a choice has to go through the
    // list, as Choose() does.
    EXPECT_EQ(combo.ComboBox()->lineEdit(), nullptr);
    EXPECT_FALSE(combo.TabStop());
    EXPECT_EQ(combo.ItemHeight(), 13);
    // This right edge is the client width that the list needs, the limit in the widening table.
    EXPECT_EQ(combo.Left() + combo.Width(), 369);
}

TEST_F(DemoForm, LoadingShowsTheFirstConsoleAndPreparesTheSecondHidden) {
    TConsoleForm& first = Window(Form1->Console1);
    // The main form has not been shown yet; the first console is already open.
    EXPECT_TRUE(Form1->Console1->Active());
    EXPECT_TRUE(first.Visible());
    EXPECT_EQ(first.Caption(), "First Console");
    EXPECT_EQ(Bounds(first), QRect(0, 0, 300, 200));
    EXPECT_TRUE(first.Panel_ToolBar->Visible());
    EXPECT_EQ(first.Menu(), first.MainMenu1);
    EXPECT_EQ(first.FormStyle(), fsStayOnTop);

    // The second console is placed 100 to the right of and 100 below the form's defined place: 205
    // + 100 = 305 and 80 + 100 = 180.
    TConsoleForm& second = Window(Form1->Console2);
    EXPECT_FALSE(Form1->Console2->Active());
    EXPECT_FALSE(second.Visible());
    EXPECT_EQ(second.Caption(), "Second Console");
    // The edges were measured from the form's defined place, 205, 80.
    EXPECT_EQ(Bounds(second), QRect(305, 180, 200, 300));
    EXPECT_FALSE(Form1->Console2->ToolBar());
    EXPECT_FALSE(second.Panel_ToolBar->Visible());
    EXPECT_EQ(second.Menu(), second.MainMenu1);
    EXPECT_FALSE(Form1->Console2->StayOnTop());
    EXPECT_EQ(second.FormStyle(), fsNormal);
}

TEST_F(DemoForm, ShowingCentresTheFormWhileTheSecondConsoleOpensWhereItWasPlaced) {
    Form1->Show();
    // The list fits, so the form is not widened; a quarter more would be 505.
    EXPECT_EQ(Form1->Width(), 404);
    ExpectCentredOnTheScreen(*Form1);

    QTest::mouseClick(Form1->Button2->Widget(), Qt::LeftButton);
    EXPECT_TRUE(Form1->Console2->Active());
    EXPECT_TRUE(Window(Form1->Console2).Visible());
    // The form has moved to the centre by now, but the console keeps the place worked out at
    // loading.
    EXPECT_EQ(Window(Form1->Console2).Left(), 305);
    EXPECT_EQ(Window(Form1->Console2).Top(), 180);
}

TEST_F(DemoForm, MinimisingTheMainFormMinimisesTheShownConsolesAndRestoringBringsThemBack) {
    Form1->Show();
    Form1->Console2->Show();
    QWidget* main = Form1->Widget();
    // Only the minimised bit changes, so other window states stay. The test processes no events
    // before the checks, so the consoles have to follow within this call.
    main->setWindowState(main->windowState() | Qt::WindowMinimized);
    EXPECT_TRUE(Window(Form1->Console1).Widget()->isMinimized());
    EXPECT_TRUE(Window(Form1->Console2).Widget()->isMinimized());
    main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
    EXPECT_FALSE(Window(Form1->Console1).Widget()->isMinimized());
    EXPECT_FALSE(Window(Form1->Console2).Widget()->isMinimized());
}

TEST_F(DemoForm, AChoiceReachesTheActiveConsolesOnly) {
    Form1->Show();
    Choose("coffee");
    EXPECT_EQ(Form1->ComboBox1->Text(), "coffee");
    EXPECT_EQ(Pane(Form1->Console1), (Lines{"coffee"}));
    EXPECT_EQ(Pane(Form1->Console2), Lines{});
    // An inactive console does not save the line for later either: once it is open, its pane gets
    // water without the earlier coffee.
    EXPECT_TRUE(Form1->Console2->PendingText().empty());

    QTest::mouseClick(Form1->Button2->Widget(), Qt::LeftButton);
    ASSERT_TRUE(Form1->Console2->Active());
    Choose("water");
    EXPECT_EQ(Pane(Form1->Console1), (Lines{"coffee", "water"}));
    EXPECT_EQ(Pane(Form1->Console2), (Lines{"water"}));
}

TEST_F(DemoForm, ALineTypedIntoTheSecondConsoleIsReportedInAMessageBoxBeforeItIsEchoed) {
    Form1->Show();
    QTest::mouseClick(Form1->Button2->Widget(), Qt::LeftButton);
    QLineEdit* field = Window(Form1->Console2).Edit_In->ComboBox()->lineEdit();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "hello");

    ModalAnswerer answerer;
    ModalAnswerer::MessageBoxSeen seen;
    // The starting value is not empty: if the answer never ran, the check for an empty pane would
    // fail rather than pass by chance.
    Lines paneWhileShown{"not read"};
    // Queued before Return is pressed, because that key click does not return until the message
    // box is closed.
    answerer.Then([&](QWidget* modal) {
        paneWhileShown = Pane(Form1->Console2);
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        // Copied now, since the click below closes the box.
        seen = {true, box->windowTitle(), box->text(), box->icon(),
                static_cast<int>(box->buttons().size())};
        box->button(QMessageBox::Ok)->click();
    });
    QTest::keyClick(field, Qt::Key_Return);

    ASSERT_TRUE(seen.Shown);
    EXPECT_EQ(seen.Text, "This message demonstrates OnInputLine event, Line=hello");
    EXPECT_EQ(seen.Title, QString::fromStdString(Application->ExeFileName()));
    EXPECT_EQ(seen.Title, "demo_test");
    EXPECT_EQ(seen.Icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.ButtonCount, 1);
    EXPECT_EQ(paneWhileShown, Lines{});
    EXPECT_EQ(Pane(Form1->Console2), (Lines{"==>hello"}));
    EXPECT_EQ(Pane(Form1->Console1), Lines{});
    EXPECT_EQ(field->text(), "");
}

// ClientWidth is the width inside the frame. The table tests both sides of the limit: 369 just
// fits, 368 is one short and widens.
struct Widening {
    int ClientWidth;
    bool Widens;
};

void PrintTo(const Widening& Case, std::ostream* Out) {
    *Out << "client width " << Case.ClientWidth;
}

class DemoFormWidening : public DemoForm, public ::testing::WithParamInterface<Widening> {};

TEST_P(DemoFormWidening, ShowingWidensByAQuarterWhenTheListDoesNotFitThenCentres) {
    const Widening& c = GetParam();
    const int frame = FrameWidth();
    // SetWidth takes the outer width, so the platform's frame is added to get the wanted client
    // width.
    const int width = c.ClientWidth + frame;
    Form1->SetWidth(width);
    Form1->Show();
    ASSERT_EQ(Form1->Menu(), nullptr);
    // The whole width grows, frame included. Without a frame 368 becomes 460, and 366 gives 457.5,
    // a case where rounding shows.
    const int widened = c.Widens ? MulDiv(width, 5, 4) : width;
    EXPECT_EQ(Form1->Width(), widened);
    EXPECT_EQ(Form1->ClientWidth(), widened - frame);
    // The consoles widen by the same quarter, 300 to 375 and 200 to 250, while their heights stay.
    EXPECT_EQ(Form1->Console1->Width(), c.Widens ? 375 : 300);
    EXPECT_EQ(Window(Form1->Console1).Width(), c.Widens ? 375 : 300);
    EXPECT_EQ(Form1->Console2->Width(), c.Widens ? 250 : 200);
    EXPECT_EQ(Window(Form1->Console2).Width(), c.Widens ? 250 : 200);
    EXPECT_EQ(Window(Form1->Console1).Height(), 200);
    EXPECT_EQ(Window(Form1->Console2).Height(), 300);
    ExpectCentredOnTheScreen(*Form1);
}

// The list needs 224 + 145 = 369 pixels of client width.
INSTANTIATE_TEST_SUITE_P(ClientWidths, DemoFormWidening,
                         ::testing::Values(Widening{400, false}, Widening{369, false},
                                           Widening{368, true}, Widening{366, true},
                                           Widening{300, true}));

TEST_F(DemoForm, ClosingTheMainFormEndsTheMessageLoopAlthoughAConsoleIsStillShown) {
    // Runs once the message loop has started; Form1's widget as context cancels it if the form
    // goes first.
    QTimer::singleShot(0, Form1->Widget(), [] {
        QTest::mouseClick(Form1->Button2->Widget(), Qt::LeftButton);
        ASSERT_TRUE(Window(Form1->Console2).Visible());
        Form1->Close();
    });
    EXPECT_TRUE(LoopEndsByItself([] { Application->Run(); }));
    EXPECT_FALSE(Form1->Visible());

    // What the application does next: the form goes, and the console windows with it.
    QPointer<QWidget> first = Window(Form1->Console1).Widget();
    // Both pointers are taken before the delete, because the consoles are reached through Form1. A
    // QPointer turns null when its widget is destroyed.
    QPointer<QWidget> second = Window(Form1->Console2).Widget();
    delete Form1;
    // Keeps the fixture's destructor from deleting the form again.
    Form1 = nullptr;
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(Application->MainForm(), nullptr);
}

} // namespace
