/*
 * Checks how a console captures Qt's messages: while it does, a message becomes a pane line of the
 * matching kind and still reaches the handler installed before. The fixture puts EarlierHandler in
 * place first and counts its calls, so a message that is lost or passed on twice shows in
 * EarlierCalls. The tests then switch capturing on and off on one or two consoles, destroy a
 * console while it captures, or install a further handler on top, and compare the installed
 * handler by its address.
 */
#include "HostedConsole.h"
#include "StoredConsole.h"

#include "AnsiText.h"
#include "LineViewWidget.h"
#include <console/Console.h>
#include <vcl/LineView.h>

#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace console;
using namespace vcl;
using Lines = std::vector<std::string>;

// Atomic because Qt calls the handler on the thread that logs, and one test logs from four at
// once.
std::atomic<int> EarlierCalls{0};
void EarlierHandler(QtMsgType, const QMessageLogContext&, const QString&) {
    ++EarlierCalls;
}

// Qt returns the current handler only when another is installed, so this installs the default one
// and puts the old one straight back. A message logged by another thread in between would go to
// the default handler, so no workers may be running.
QtMessageHandler InstalledHandler() {
    const QtMessageHandler now = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(now);
    return now;
}

// The host's own handler, installed before any console captures, and put back after.
class QtMessages : public ::testing::Test {
protected:
    QtMessages() {
        // The counter is shared by the whole program, so it starts again at zero for each test.
        EarlierCalls = 0;
        Outside = qInstallMessageHandler(EarlierHandler);
    }
    ~QtMessages() override { qInstallMessageHandler(Outside); }

    // A shown console of its own host form, lines unwrapped.
    struct Shown {
        Shown() {
            Console->SetLineWrap(false);
            Console->Show();
        }
        Lines Pane() const { return Console->ConsoleForm()->Memo_Out->Lines()->ToVector(); }
        int KindOf(std::size_t Line) const {
            const auto& view =
                *static_cast<const LineViewWidget*>(Console->ConsoleForm()->Memo_Out->Widget());
            const LineColors::TRuns runs = view.Colors().RunsOf(Line);
            return runs.empty() ? int{lkPlain} : int{runs.front().Style.Foreground.Index};
        }
        std::unique_ptr<TForm> Host = std::make_unique<TForm>(nullptr);
        // Owned and destroyed by Host, which is declared above it because this initializer already
        // uses it.
        TConsole* Console = new TConsole(Host.get());
    };

    QtMessageHandler Outside = nullptr;
};

TEST_F(QtMessages, EachKindOfMessageBecomesALineOfItsKindAndStillReachesTheEarlierHandler) {
    Shown shown;
    shown.Console->SetCaptureQtMessages(true);
    EarlierCalls = 0; // Qt's own, showing the window
    qDebug("debugged");
    qInfo("informed");
    qWarning("warned");
    qCritical("criticised");
    EXPECT_EQ(shown.Pane(), (Lines{"debugged", "informed", "warned", "criticised"}));
    const std::vector<int> kinds{lkDebug, lkInfo, lkWarning, lkError};
    for (std::size_t line = 0; line < kinds.size(); ++line)
        EXPECT_EQ(shown.KindOf(line), kinds[line]) << line;
    EXPECT_EQ(EarlierCalls, 4);
}

TEST_F(QtMessages, MessagesOfFourWorkersAreAllShownAndPassedOn) {
    Shown shown;
    shown.Console->SetCaptureQtMessages(true);
    EarlierCalls = 0;
    constexpr int PerWorker = 500;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([w] {
            for (int i = 0; i < PerWorker; ++i)
                qWarning("worker %d message %d", w, i);
        });
    for (std::thread& worker : workers)
        worker.join();
    // No event loop runs in this test, so Flush brings in what the workers logged; it comes after
    // the joins, when nothing more can arrive.
    shown.Console->Flush();
    const Lines pane = shown.Pane();
    ASSERT_EQ(pane.size(), 4u * PerWorker);
    // Holds the message number expected next from each worker. Lines of different workers may mix
    // freely, but 0, 1, 2 and so on of one worker must stay in order.
    std::vector<int> next(4, 0);
    for (const std::string& line : pane) {
        int w = -1;
        int i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "worker %d message %d", &w, &i), 2) << line;
        EXPECT_EQ(i, next.at(static_cast<std::size_t>(w))++) << "each worker's in its order";
    }
    EXPECT_EQ(EarlierCalls, 4 * PerWorker);
}

TEST_F(QtMessages, TwoConsolesPutTheHandlersBackInTurnAndAGoneConsoleGetsNothing) {
    auto first = std::make_unique<Shown>();
    Shown second;
    first->Console->SetCaptureQtMessages(true);
    // The handler while only the first console captures. The second must leave this same one in
    // place when it stops.
    const QtMessageHandler ours = InstalledHandler();
    EXPECT_NE(ours, &EarlierHandler);
    second.Console->SetCaptureQtMessages(true);
    EarlierCalls = 0;
    qWarning("both");
    second.Console->SetCaptureQtMessages(false);
    qWarning("first only");
    EXPECT_EQ(InstalledHandler(), ours);
    EXPECT_EQ(second.Pane(), Lines{"both"});

    second.Console->SetCaptureQtMessages(true);
    // The console that began capturing first goes while the other still captures, so the chain
    // must survive losing its older member.
    first.reset(); // the first console goes while capturing
    qWarning("second only");
    EXPECT_EQ(second.Pane(), (Lines{"both", "second only"}));
    second.Console->SetCaptureQtMessages(false);
    EXPECT_EQ(InstalledHandler(), &EarlierHandler);
    qWarning("none");
    EXPECT_EQ(second.Pane(), (Lines{"both", "second only"}));
    // Four messages were logged and each was passed on once, including "both", which two consoles
    // captured.
    EXPECT_EQ(EarlierCalls, 4);
}

TEST_F(QtMessages, AHandlerInstalledByTheHostMeanwhileStaysAndOursOnlyPassesOn) {
    auto shown = std::make_unique<Shown>();
    shown->Console->SetCaptureQtMessages(true);
    // Static because a message handler is a plain function pointer: the lambda can capture
    // nothing, yet needs the handler to pass on to.
    static QtMessageHandler chained = nullptr;
    chained =
        qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext& Context,
                                  const QString& Message) { chained(Type, Context, Message); });
    const QtMessageHandler hosts = InstalledHandler();
    // The host's handler is now the installed one and still calls the console's, so the console
    // must leave the host's in place, and its own must keep passing messages on after it is gone.
    shown.reset();
    EarlierCalls = 0;
    EXPECT_EQ(InstalledHandler(), hosts);
    qWarning("after");
    EXPECT_EQ(EarlierCalls, 1);
}

TEST(ConsoleCaptureQtMessages, IsStoredOnlyWhenTrueAndLoadsBack) {
    // This test has no fixture, so it remembers the handler itself. The inner block destroys the
    // consoles before the final comparison, by which time capturing must have been undone.
    const QtMessageHandler before = InstalledHandler();
    {
        const StoredConsole stored([](TConsole& Made) { Made.SetCaptureQtMessages(true); });
        EXPECT_EQ(stored.Before.find("CaptureQtMessages"), std::string::npos);
        EXPECT_NE(stored.After.find("    CaptureQtMessages = True\n"), std::string::npos)
            << stored.After;
        ASSERT_NE(stored.Read, nullptr);
        EXPECT_TRUE(stored.Read->CaptureQtMessages());
    }
    EXPECT_EQ(InstalledHandler(), before);
}

} // namespace
