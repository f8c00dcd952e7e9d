#include <vcl/Application.h>

#include <vcl/Forms.h>
#include <vcl/Guard.h>
#include <vcl/TextCodec.h>

#include <QFileInfo>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <iterator>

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
    return vcl::ExeFileName();
}

namespace {
int TerminationPipeWriteEnd = -1;

void OnTerminationSignal(int) {
    const char signalled = 1;
    [[maybe_unused]] auto written = write(TerminationPipeWriteEnd, &signalled, 1);
}

// While it lives, a termination signal that is not ignored is turned into a close of the main
// form, as if the user closed it; at its end the signal handlers found before are put back and
// the pipe is closed.
class TerminationWatch {
public:
    explicit TerminationWatch(TApplication& App) {
        if (pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        TerminationPipeWriteEnd = FPipe[1];
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(Signals); ++i) {
            sigaction(Signals[i], nullptr, &FPrevious[i]);
            // A signal ignored since the program started stays ignored, as a program started
            // in the background expects.
            FTaken[i] = FPrevious[i].sa_handler != SIG_IGN;
            if (FTaken[i])
                sigaction(Signals[i], &action, nullptr);
        }
        FNotifier = std::make_unique<QSocketNotifier>(FPipe[0], QSocketNotifier::Read);
        QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this, &App] {
            char drained[16];
            while (read(FPipe[0], drained, sizeof drained) > 0) {
            }
            Guarded([&App] {
                if (App.MainForm())
                    App.MainForm()->Close();
            });
        });
    }
    ~TerminationWatch() {
        if (FPipe[0] < 0)
            return;
        FNotifier.reset();
        for (std::size_t i = 0; i < std::size(Signals); ++i)
            if (FTaken[i])
                sigaction(Signals[i], &FPrevious[i], nullptr);
        TerminationPipeWriteEnd = -1;
        close(FPipe[0]);
        close(FPipe[1]);
    }
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

private:
    static constexpr int Signals[] = {SIGTERM, SIGINT};
    int FPipe[2] = {-1, -1};
    struct sigaction FPrevious[std::size(Signals)] = {};
    bool FTaken[std::size(Signals)] = {};
    std::unique_ptr<QSocketNotifier> FNotifier;
};
} // namespace

void TApplication::Run() {
    if (!FMainForm)
        return;
    TerminationWatch termination(*this);
    FMainForm->Show();
    FRunning = true;
    QApplication::exec();
    FRunning = false;
}

void TApplication::Terminate() {
    // Not quit(): Qt's quit first closes every window and gives up when one stays open (a form
    // whose OnClose keeps it), so the loop would go on without the main form. Outside the loop
    // exit() would make every later loop return at once.
    if (FRunning)
        QCoreApplication::exit(0);
}

void TApplication::MessageBox(const std::string& Text, const std::string& Caption, TMsgIcon Icon) {
    ShowMessageBox(Text, Caption, Icon);
}

void TApplication::HandleException(const std::exception& E) {
    ShowMessageBox(ErrorText(E), FTitle, TMsgIcon::Stop);
}

void TApplication::ComponentRemoved(TComponent* AComponent) {
    if (AComponent == FMainForm)
        FMainForm = nullptr;
}

} // namespace vcl
