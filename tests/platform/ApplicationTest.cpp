/*
 * Exercises the global Application object: its message boxes, exceptions thrown inside Qt
 * callbacks, its file names, and what Run does with termination signals. A ModalAnswerer is given
 * its answer before the call that opens a box, because a modal box would otherwise wait for a
 * user. The signal tests first install a known disposition, then queue work on a zero timer so
 * that it happens inside the running loop. They put the former disposition back at the end, since
 * it belongs to the whole process and later tests would inherit it.
 */
#include "ModalAnswerer.h"
#include "TestEvents.h"

#include <vcl/Application.h>
#include <vcl/Forms.h>
#include <vcl/Guard.h>
#include <vcl/SysUtils.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <new>
#include <set>
#include <string>

namespace {

TEST(HandleException, ShowsTheMessageWithAFullStopInAStopBoxCaptionedWithTheTitle) {
    ModalAnswerer answerer;
    auto seen = answerer.AcceptMessageBox();
    vcl::Application->SetTitle("Console Tests");
    // The code 28 must not appear in the box: the text is the message alone with a full stop
    // added.
    vcl::Application->HandleException(vcl::EInOutError(28, "Disk full"));
    EXPECT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Text, "Disk full.");
    EXPECT_EQ(seen->Title, "Console Tests");
    EXPECT_EQ(seen->Icon, QMessageBox::Critical);
    EXPECT_EQ(seen->ButtonCount, 1);
}

// A failed allocation's own message is the name of its class.
TEST(HandleException, AFailedAllocationReadsOutOfMemory) {
    ModalAnswerer answerer;
    auto seen = answerer.AcceptMessageBox();
    vcl::Application->HandleException(std::bad_alloc());
    EXPECT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Text, "Out of memory.");
}

TEST(MessageBox, ShowsTextThatLooksLikeMarkupAsItIs) {
    const QString text = "Line=<b>hello</b> &amp;";
    // Guards the test itself: with text that Qt would not take for markup, automatic detection
    // would show it unchanged too, and the text check would prove nothing.
    ASSERT_TRUE(Qt::mightBeRichText(text));
    ModalAnswerer answerer;
    QString shown;
    // Starts at a value other than the expected one, so a label that is not found fails the test.
    Qt::TextFormat format = Qt::AutoText;
    answerer.Then([&](QWidget* Modal) {
        // Qt gives the text label of its message box this object name.
        if (auto* label = Modal->findChild<QLabel*>("qt_msgbox_label")) {
            shown = label->text();
            format = label->textFormat();
        }
        // Closes the box even when the label was not found, so that MessageBox can return.
        Modal->close();
    });
    vcl::Application->MessageBox(text.toStdString(), "Demo", vcl::TMsgIcon::None);
    // Zero means that the queued answer was used, so a modal window did appear.
    EXPECT_EQ(answerer.Pending(), 0);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(format, Qt::PlainText);
}

TEST(Guarded, AnExceptionFromAQtCallbackReachesTheHandlerAndTheProgramGoesOn) {
    ModalAnswerer answerer;
    auto seen = answerer.AcceptMessageBox();
    bool laterCallbackRan = false;
    QTimer::singleShot(
        0, [] { vcl::Guarded([] { throw vcl::Exception("Unable to insert a line"); }); });
    QTimer::singleShot(0, [&] { laterCallbackRan = true; });
    // Stops as soon as the second timer has run, and after 100 passes of the loop in any case, so
    // a lost callback fails the test and does not hang it.
    for (int i = 0; i < 100 && !laterCallbackRan; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Text, "Unable to insert a line.");
    EXPECT_TRUE(laterCallbackRan);
}

TEST(ApplicationNames, ExeNameIsTheFullPathAndExeFileNameItsLastPart) {
    std::string path = vcl::Application->ExeName();
    std::string file = vcl::Application->ExeFileName();
    ASSERT_FALSE(file.empty());
    // Relies on the file name being no longer than the path; otherwise the unsigned subtraction
    // would wrap and substr would throw.
    EXPECT_EQ(path.substr(path.size() - file.size()), file);
    EXPECT_EQ(path.front(), '/');
}

// The descriptors of pipes this process has open.
std::set<std::string> OpenPipes() {
    std::set<std::string> pipes;
    std::error_code error;
    // Each entry is a link whose target names what the descriptor refers to. A link that cannot be
    // read gives an empty path through the error code overload and is skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        if (std::filesystem::read_symlink(entry.path(), error).string().starts_with("pipe:"))
            pipes.insert(entry.path().filename().string());
    }
    return pipes;
}

// Does nothing when called; its address is what the test looks for after Run.
void OwnTerminationHandler(int) {}

TEST(Run, ATerminationSignalClosesTheMainFormAndTheHandlersFoundBeforeComeBack) {
    struct sigaction own = {};
    own.sa_handler = OwnTerminationHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction savedTerm = {}, savedInt = {};
    ASSERT_EQ(sigaction(SIGTERM, &own, &savedTerm), 0);
    ASSERT_EQ(sigaction(SIGINT, &own, &savedInt), 0);
    const std::set<std::string> pipesBefore = OpenPipes();

    vcl::TForm* form = nullptr;
    vcl::Application->CreateForm(form);
    ASSERT_EQ(vcl::Application->MainForm(), form);
    std::size_t pipesWhileRunning = 0;
    // Fires once Run is processing events, so the pipes are counted and the signal raised while
    // its handling is in place.
    QTimer::singleShot(0, [&] {
        pipesWhileRunning = OpenPipes().size();
        std::raise(SIGTERM);
    });
    EXPECT_TRUE(LoopEndsByItself([] { vcl::Application->Run(); }));
    EXPECT_FALSE(form->Visible());
    delete form;

    // Two more descriptors are the read and write ends of one pipe. After Run the sets themselves
    // are compared, so a leaked end shows up by its number.
    EXPECT_EQ(pipesWhileRunning, pipesBefore.size() + 2);
    EXPECT_EQ(OpenPipes(), pipesBefore);
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction now = {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, &OwnTerminationHandler) << "signal " << signal;
    }
    sigaction(SIGTERM, &savedTerm, nullptr);
    sigaction(SIGINT, &savedInt, nullptr);
}

class IgnoredAtStart : public ::testing::TestWithParam<int> {};

TEST_P(IgnoredAtStart, ATerminationSignalStaysIgnoredUnderRun) {
    const int signal = GetParam();
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction saved = {};
    ASSERT_EQ(sigaction(signal, &ignore, &saved), 0);

    vcl::TForm* form = nullptr;
    vcl::Application->CreateForm(form);
    // Both flags start false, so they hold the test to the timers having run at all.
    bool ignoredWhileRunning = false;
    bool shownAfterSignal = false;
    QTimer::singleShot(0, [&] {
        struct sigaction now = {};
        sigaction(signal, nullptr, &now);
        // Read before the signal is raised, to show that Run left the ignored disposition alone
        // and did not just survive the signal.
        ignoredWhileRunning = now.sa_handler == SIG_IGN;
        std::raise(signal);
        // Time for a signal that was caught to reach the loop and close the form.
        QTimer::singleShot(100, [&] {
            shownAfterSignal = form->Visible();
            // Nothing closes the form in this test, so the loop has to be ended by hand.
            vcl::Application->Terminate();
        });
    });
    EXPECT_TRUE(LoopEndsByItself([] { vcl::Application->Run(); }));
    delete form;

    EXPECT_TRUE(ignoredWhileRunning);
    EXPECT_TRUE(shownAfterSignal);
    struct sigaction after = {};
    sigaction(signal, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    sigaction(signal, &saved, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredAtStart, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& Info) {
                             return Info.param == SIGINT ? "SIGINT" : "SIGTERM";
                         });

} // namespace
