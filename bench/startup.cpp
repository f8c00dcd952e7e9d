// Time from starting a process to the first paint of its window, each program started as a
// process of its own, in turn: a console window that a program makes and shows, against a
// plain Qt window of the same size with a QPlainTextEdit and a QLineEdit, and against a bare
// QWidget of the same size, the floor.
//
// Started with --console, --plain or --bare, this program is that program: when its output view has
// been painted for the first time and the paint has gone to the screen, it prints the
// monotonic clock's reading and ends. Otherwise it starts both in turn and prints medians.

#include <console/Console.h>
#include <vcl/Application.h>
#include <vcl/Forms.h>
#include <vcl/LineView.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace console;

namespace {

using Clock = std::chrono::steady_clock;

// Start-up times spread by a tenth from run to run on a shared machine: enough rounds that the
// medians hold still.
constexpr int Rounds = 41;
constexpr int WindowWidth = 640;
constexpr int WindowHeight = 480;

// Prints the clock and quits once Target's first paint is done and flushed: the flush follows
// the paint within the same event.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* Target) { Target->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            QTimer::singleShot(0, [] {
                const auto now = Clock::now().time_since_epoch();
                std::printf("%lld\n",
                            static_cast<long long>(
                                std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool FSeen = false;
};

int RunConsole(int argc, char** argv) {
    vcl::TApplication application(argc, argv);
    vcl::TForm host(nullptr);
    auto* console = new TConsole(&host);
    console->SetWidth(WindowWidth);
    console->SetHeight(WindowHeight);
    FirstPaint paint(
        static_cast<QAbstractScrollArea*>(console->ConsoleForm()->Memo_Out->Widget())->viewport());
    console->Show();
    return QCoreApplication::exec();
}

int RunPlain(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* output = new QPlainTextEdit;
    output->setReadOnly(true);
    output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(output);
    layout->addWidget(new QLineEdit);
    window.resize(WindowWidth, WindowHeight);
    FirstPaint paint(output->viewport());
    window.show();
    return QCoreApplication::exec();
}

int RunBare(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(WindowWidth, WindowHeight);
    FirstPaint paint(&window);
    window.show();
    return QCoreApplication::exec();
}

// Milliseconds from starting the program in Mode to its first painted window, or a negative
// number when it did not report one.
double TimeToFirstPaint(const QString& Program, const QString& Mode) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = Clock::now().time_since_epoch();
    process.start(Program, {Mode});
    if (!process.waitForFinished(30'000))
        return -1;
    bool ok = false;
    const long long painted = process.readAllStandardOutput().trimmed().toLongLong(&ok);
    if (!ok)
        return -1;
    return static_cast<double>(
               painted - std::chrono::duration_cast<std::chrono::nanoseconds>(start).count()) /
           1e6;
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--console") == 0)
        return RunConsole(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--plain") == 0)
        return RunPlain(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--bare") == 0)
        return RunBare(argc, argv);

    QCoreApplication application(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    std::vector<double> console;
    std::vector<double> plain;
    std::vector<double> bare;
    // One of each first, not counted: the files the programs read are in the cache after it.
    TimeToFirstPaint(program, "--console");
    TimeToFirstPaint(program, "--plain");
    TimeToFirstPaint(program, "--bare");
    for (int round = 0; round < Rounds; ++round) {
        const double c = TimeToFirstPaint(program, "--console");
        const double p = TimeToFirstPaint(program, "--plain");
        const double b = TimeToFirstPaint(program, "--bare");
        if (c < 0 || p < 0 || b < 0) {
            std::printf("a program did not report its first paint\n");
            return 1;
        }
        console.push_back(c);
        plain.push_back(p);
        bare.push_back(b);
    }
    const double consoleMs = Median(console);
    const double plainMs = Median(plain);
    const double bareMs = Median(bare);
    std::printf("Process start to the first painted window, %dx%d, median of %d runs each:\n",
                WindowWidth, WindowHeight, Rounds);
    std::printf("  console window (TConsole shown by a program):          %7.1f ms\n", consoleMs);
    std::printf("  plain Qt window with a QPlainTextEdit and a QLineEdit: %7.1f ms\n", plainMs);
    std::printf("  bare QWidget:                                          %7.1f ms\n", bareMs);
    std::printf("  console / plain window %.2f; goal within 1.1: %s\n", consoleMs / plainMs,
                consoleMs <= 1.1 * plainMs ? "met" : "NOT MET");
    std::printf("  console / bare QWidget %.2f; goal within 1.2: %s\n", consoleMs / bareMs,
                consoleMs <= 1.2 * bareMs ? "met" : "NOT MET");
    return 0;
}
