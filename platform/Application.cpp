#include <vcl/Application.h>

#include <vcl/Forms.h>
#include <vcl/Guard.h>

#include "QtText.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vcl {

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr)
    , FQApplication(std::make_unique<QApplication>(argc, argv)) {
    // The main form's close ends the program, not the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
    FTitle = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
    Application = this;
}

TApplication::~TApplication() {
    // The forms go while Qt is still there.
    DestroyComponents();
    Application = nullptr;
}

std::string TApplication::ExeName() const {
    return QCoreApplication::applicationFilePath().toStdString();
}

std::string TApplication::ExeFileName() const {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
}

namespace {
// A termination signal is turned into a close of the main form, as if the user closed it.
int TerminationPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char signalled = 1;
    [[maybe_unused]] auto written = write(TerminationPipe[1], &signalled, 1);
}

std::unique_ptr<QSocketNotifier> WatchTerminationSignals(TApplication& App) {
    if (TerminationPipe[0] < 0 && pipe2(TerminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    auto notifier = std::make_unique<QSocketNotifier>(TerminationPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&App] {
        char drained[16];
        while (read(TerminationPipe[0], drained, sizeof drained) > 0) {
        }
        Guarded([&App] {
            if (App.MainForm())
                App.MainForm()->Close();
        });
    });
    return notifier;
}
} // namespace

void TApplication::Run() {
    if (!FMainForm)
        return;
    auto termination = WatchTerminationSignals(*this);
    FMainForm->Show();
    FRunning = true;
    QApplication::exec();
    FRunning = false;
}

void TApplication::Terminate() {
    // Not quit(): Qt's quit first closes every window and gives up when one stays open, and a
    // console window only hides itself, so the loop would go on without the main form. Outside
    // the loop exit() would make every later loop return at once.
    if (FRunning)
        QCoreApplication::exit(0);
}

void TApplication::MessageBox(const std::string& Text, const std::string& Caption, TMsgIcon Icon) {
    QMessageBox box;
    box.setWindowTitle(Latin1(Caption));
    // Shown as it is: a typed line or a file name is never taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(Latin1(Text));
    box.setIcon(Icon == TMsgIcon::Stop          ? QMessageBox::Critical
                : Icon == TMsgIcon::Information ? QMessageBox::Information
                                                : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TApplication::HandleException(const std::exception& E) {
    MessageBox(std::string(E.what()) + ".", FTitle, TMsgIcon::Stop);
}

void TApplication::ComponentRemoved(TComponent* AComponent) {
    if (AComponent == FMainForm)
        FMainForm = nullptr;
}

void HandleCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            if (Application)
                Application->HandleException(e);
            else
                std::fprintf(stderr, "%s.\n", e.what());
        }
    } catch (...) {
        // Showing the error failed too, or it was no std::exception: nothing more can be done
        // without letting it into Qt.
        std::fputs("Unhandled exception.\n", stderr);
    }
}

} // namespace vcl
