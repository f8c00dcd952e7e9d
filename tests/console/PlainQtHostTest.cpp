/*
 * Runs a console inside an ordinary Qt program and checks its message boxes, its error handling
 * and that it doesn't hold up the end of the program. Modal dialogs block the call that opens
 * them, so the tests queue their answers with the Answerer first, in the order the dialogs will
 * appear, and then start the action. Afterwards a Pending count of 0 shows that the queued answers
 * were used up. The parameterized tests run a real event loop and end it from a timer.
 */
#include <console/Console.h>

#include "ModalAnswerer.h"
#include "TestEvents.h"
#include "TestFiles.h"

#include <vcl/Application.h>
#include <vcl/Buttons.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>
#include <vcl/SysUtils.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// These tests run in a program with only its own QApplication, as a Qt host program is: there
// is no TApplication.
namespace {

using namespace console;
using namespace vcl;

// A Qt main window and a console the host made in code, owned by nobody but the host.
class PlainQtHost : public ::testing::Test {
protected:
    // Checks the precondition of the whole fixture: with a TApplication present the tests would no
    // longer show how the console behaves without one.
    void SetUp() override { ASSERT_EQ(Application, nullptr); }
    TConsoleForm& Window() const { return *Console->ConsoleForm(); }

    static void ExpectStopBox(const ModalAnswerer::MessageBoxSeen& Seen, const char* Text) {
        // ASSERT leaves only this helper, so the caller goes on after a missing box. The title is
        // compared with the application name at the time of the call, so a test that changes the
        // name must call this before restoring it.
        ASSERT_TRUE(Seen.Shown);
        EXPECT_EQ(Seen.Text.toStdString(), Text);
        EXPECT_EQ(Seen.Icon, QMessageBox::Critical);
        EXPECT_EQ(Seen.Title, QCoreApplication::applicationName());
        EXPECT_EQ(Seen.ButtonCount, 1);
    }

    QMainWindow MainWindow;
    // The null owner leaves deletion to this pointer. Members are destroyed in reverse order, so
    // the console goes before the main window.
    std::unique_ptr<TConsole> Console = std::make_unique<TConsole>(nullptr);
    ModalAnswerer Answerer;
};

TEST_F(PlainQtHost, LoggingWithoutAJournalCancelledShowsTheMessageAndStaysOff) {
    // Two answers for two dialogs: the first cancels the one that asks for a journal, the second
    // accepts the message that follows.
    Answerer.CancelDialog();
    auto seen = Answerer.AcceptMessageBox();
    Console->SetLogging(true);
    EXPECT_EQ(Answerer.Pending(), 0);
    ASSERT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Text, "Journal not assigned, logging isn't activated");
    // This box is titled with the executable's file name, whereas the stop boxes carry the
    // application name.
    EXPECT_EQ(seen->Title, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_FALSE(Console->Logging());
    EXPECT_FALSE(Console->JournalAssigned());
}

TEST_F(PlainQtHost, AnErrorInTheHostsInputHandlerIsShownInAStopBoxAndTheProgramGoesOn) {
    const QString savedName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("Plain Host");
    // The exception is thrown while the button's click is being handled and must not escape into
    // Qt's event loop. The box shows its text with a full stop added: "Refused: hello" becomes
    // "Refused: hello."
    Console->SetOnInputLine(
        [](TObject*, ConsoleString Line) { throw Exception("Refused: " + Line.str()); });
    ASSERT_TRUE(Console->Show());
    auto seen = Answerer.AcceptMessageBox();
    QTest::keyClicks(Window().Edit_In->ComboBox()->lineEdit(), "hello");
    QTest::mouseClick(Window().BitBtn_Return->Widget(), Qt::LeftButton);
    EXPECT_EQ(Answerer.Pending(), 0);
    ExpectStopBox(*seen, "Refused: hello.");
    EXPECT_EQ(seen->Title, "Plain Host");
    EXPECT_TRUE(Window().Visible());
    QCoreApplication::setApplicationName(savedName);
}

TEST_F(PlainQtHost, AFailedSaveAsShowsTheWindowAgainAndItsError) {
    QTemporaryDir folder;
    const QString full = folder.filePath("full");
    if (!MakeFullDevice(full.toStdString()))
        GTEST_SKIP() << "needs root to make a device node";
    ASSERT_TRUE(Console->Show());
    Console->WriteLn("one");
    Answerer.Then([full](QWidget* Modal) {
        auto* dialog = qobject_cast<QFileDialog*>(Modal);
        ASSERT_NE(dialog, nullptr);
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            edit->setText(full);
        dialog->selectFile(full);
        // accept() brings up the replace question and blocks until it is answered. Queued, it runs
        // after this answer has returned, which leaves the next answer free to deal with the
        // question.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    // The device exists: the dialog asks whether to replace it.
    Answerer.Then([](QWidget* Modal) {
        auto* box = qobject_cast<QMessageBox*>(Modal);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Yes)->click();
    });
    // The third answer is for the error box, which comes once the write to the full device has
    // failed.
    auto seen = Answerer.AcceptMessageBox();
    Window().MainMenu_File_SaveAs->Action()->trigger();
    EXPECT_EQ(Answerer.Pending(), 0);
    ExpectStopBox(*seen, "Disk full.");
    EXPECT_TRUE(Window().Visible());
    EXPECT_TRUE(Console->Active());
}

enum class ConsoleState { Shown, Hidden };
enum class Ending { HostWindowClosed, QuitCalled };

struct EndingCase {
    const char* Name;
    ConsoleState Console;
    Ending How;
};
void PrintTo(const EndingCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class ProgramEnd : public PlainQtHost, public ::testing::WithParamInterface<EndingCase> {};

// A console window neither keeps the program running nor refuses to close when Qt quits.
TEST_P(ProgramEnd, EndsTheEventLoopWhateverTheConsoleShows) {
    const EndingCase& c = GetParam();
    MainWindow.show();
    ASSERT_TRUE(Console->Show());
    // The hidden state is reached by closing a window that was shown, not by never showing it.
    if (c.Console == ConsoleState::Hidden)
        Window().Close();
    ASSERT_EQ(Window().Visible(), c.Console == ConsoleState::Shown);
    if (c.How == Ending::HostWindowClosed)
        QTimer::singleShot(0, &MainWindow, &QWidget::close);
    else
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // 0 can come only from exec() returning normally, as the start value is -1. The timers above
    // are set beforehand but fire only inside the loop; calling quit() before exec() would have no
    // effect.
    int status = -1;
    EXPECT_TRUE(LoopEndsByItself([&] { status = QApplication::exec(); }));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(MainWindow.isVisible());
    EXPECT_FALSE(Window().Visible());
}

INSTANTIATE_TEST_SUITE_P(
    PlainQtHost, ProgramEnd,
    ::testing::Values(EndingCase{"HostWindowClosedWhileConsoleShown", ConsoleState::Shown,
                                 Ending::HostWindowClosed},
                      EndingCase{"HostWindowClosedAfterConsoleClosed", ConsoleState::Hidden,
                                 Ending::HostWindowClosed},
                      EndingCase{"QuitWhileConsoleShown", ConsoleState::Shown, Ending::QuitCalled}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
