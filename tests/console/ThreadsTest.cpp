#include "HangWatchdog.h"
#include "HostedConsole.h"
#include "ModalAnswerer.h"
#include "TestFiles.h"

#include <vcl/Application.h>

#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>
#include <vcl/SysUtils.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace console;
using namespace vcl;

// A shown console, a folder for its journal, and threads that write to it.
class ThreadsFixture : public HostedConsole {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        ASSERT_TRUE(Console->Show());
    }

    // Joins the writers, running the event loop meanwhile: a writer may wait for room in the
    // queue, which only the event loop makes.
    void TearDown() override {
        ProcessUntil([this] { return Finished == static_cast<int>(Writers.size()); });
        for (std::thread& writer : Writers)
            if (writer.joinable())
                writer.join();
    }

    void StartWriter(std::function<void()> Write) {
        Writers.emplace_back([this, Write = std::move(Write)] {
            Write();
            ++Finished;
        });
    }

    // Starts a writer of Total numbered lines, which waits before line Before until Faulted is set;
    // true once the pane holds the lines before it.
    bool StartFloodHeldAt(int Before, int Total, const std::atomic<bool>& Faulted) {
        StartWriter([this, Before, Total, &Faulted] {
            for (int i = 0; i < Total; ++i) {
                if (i == Before)
                    while (!Faulted)
                        std::this_thread::yield();
                Console->WriteLn(Numbered(0, i));
            }
        });
        return ProcessUntilPaneHolds(Before);
    }

    std::string JournalName() const { return Folder.filePath("journal.log").toStdString(); }

    void StartLogging() {
        Console->SetJournal(JournalName());
        Console->SetLogging(true);
    }

    TStrings& PaneLines() const { return *Window().Memo_Out->Lines(); }

    // Processes events until Done holds; false when that takes too long.
    static bool ProcessUntil(const std::function<bool()>& Done) {
        QDeadlineTimer deadline(120000);
        while (!Done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return Done();
    }

    bool ProcessUntilPaneHolds(int Lines) {
        return ProcessUntil([&] { return PaneLines().Count() >= Lines; });
    }

    // Joins the writers without running events.
    void JoinWriters() {
        HangWatchdog watchdog(std::chrono::seconds(60), "joining the writers");
        for (std::thread& writer : Writers)
            writer.join();
    }

    // Whether the pane holds exactly the lines Numbered(0, 0) to Numbered(0, Count - 1).
    ::testing::AssertionResult PaneHoldsFirstLines(int Count) const {
        if (PaneLines().Count() != Count)
            return ::testing::AssertionFailure()
                   << "the pane holds " << PaneLines().Count() << " lines, not " << Count;
        for (int i = 0; i < Count; ++i)
            if (PaneLines().Strings(i) != Numbered(0, i))
                return ::testing::AssertionFailure()
                       << "pane line " << i << " is " << PaneLines().Strings(i);
        return ::testing::AssertionSuccess();
    }

    // The pane's lines as the journal stores them.
    std::string PaneAsLineFile() const {
        std::string text;
        for (int i = 0; i < PaneLines().Count(); ++i)
            text += PaneLines().Strings(i) + "\r\n";
        return text;
    }

    static std::string Numbered(int Writer, int Index) {
        char line[32];
        std::snprintf(line, sizeof line, "%d:%06d", Writer, Index);
        return line;
    }

    // Lines From to To - 1 of writer 0, as the journal stores them.
    static std::string NumberedLineFile(int From, int To) {
        std::string text;
        for (int i = From; i < To; ++i)
            text += Numbered(0, i) + "\r\n";
        return text;
    }

    // The report that Lines lines of other threads did not reach the journal, failing with
    // Error.
    static std::string MissingFromJournal(const std::string& Error, int Lines) {
        return Error + ": " +
               (Lines == 1 ? std::string("1 line written by another thread is")
                           : std::to_string(Lines) + " lines written by other threads are") +
               " missing from the journal.";
    }

    QTemporaryDir Folder;
    std::vector<std::thread> Writers;
    std::atomic<int> Finished = 0;
};

TEST_F(ThreadsFixture, LinesOfFourThreadsArriveOnceWholeAndInEachThreadsOrderInPaneAndJournal) {
    constexpr int Threads = 4;
    constexpr int LinesEach = 50'000;
    StartLogging();
    for (int w = 0; w < Threads; ++w) {
        StartWriter([this, w] {
            // In two pieces, so that a line made of two threads' pieces would show.
            for (int i = 0; i < LinesEach; ++i) {
                const std::string line = Numbered(w, i);
                Console->Write(line.substr(0, 2));
                Console->WriteLn(line.substr(2));
            }
        });
    }
    ASSERT_TRUE(ProcessUntilPaneHolds(Threads * LinesEach));
    TearDown();
    ASSERT_EQ(PaneLines().Count(), Threads * LinesEach);

    std::vector<int> next(Threads, 0);
    for (int i = 0; i < PaneLines().Count(); ++i) {
        const std::string line = PaneLines().Strings(i);
        const int writer = line[0] - '0';
        ASSERT_TRUE(writer >= 0 && writer < Threads) << line;
        ASSERT_EQ(line, Numbered(writer, next[writer])) << "at pane line " << i;
        ++next[writer];
    }
    EXPECT_EQ(FileBytes(JournalName()), PaneAsLineFile());
}

// Lines of other threads are carried out many at a time, the pane adjusted once for them all;
// yet a line too wide for the pane gives it both scroll bars where it comes, as it does on the
// GUI thread, and the view follows the lines after it.
TEST_F(ThreadsFixture, ABatchOfAnotherThreadsLinesLeavesThePaneAsTheGuiThreadsLinesDo) {
    std::vector<std::string> lines{"first", std::string(ConsoleString::MaxLength, 'm')};
    for (int i = 0; i < 200; ++i)
        lines.push_back(Numbered(0, i));
    auto* gui = new TConsole(Host.get());
    ASSERT_TRUE(gui->Show());
    for (TConsole* console : {Console, gui})
        console->ConsoleForm()->Memo_Out->SetWordWrap(false);
    StartWriter([&] {
        for (const std::string& line : lines)
            Console->WriteLn(line);
    });
    JoinWriters();
    Console->Flush();
    for (const std::string& line : lines)
        gui->WriteLn(line);

    const auto pane = [](TConsole& Shown) {
        const TMemo& memo = *Shown.ConsoleForm()->Memo_Out;
        return std::make_tuple(memo.ScrollBars(), memo.TopLine(), memo.Lines()->ToVector());
    };
    EXPECT_EQ(pane(*Console), pane(*gui));
    EXPECT_EQ(Window().Memo_Out->ScrollBars(), ssBoth);
    EXPECT_GT(Window().Memo_Out->TopLine(), 0);
}

TEST_F(ThreadsFixture, AThreadsWritePiecesAreJoinedByItsWriteLnAndTheGuiThreadsTextStays) {
    Console->Write("gui ");
    StartWriter([this] {
        Console->Write("abc");
        Console->Write("def");
        Console->WriteLn("g");
    });
    ASSERT_TRUE(ProcessUntilPaneHolds(1));
    EXPECT_EQ(PaneLines().Strings(0), "abcdefg");
    EXPECT_EQ(Console->PendingText().str(), "gui ");
    Console->WriteLn("text");
    EXPECT_EQ(PaneLines().Strings(1), "gui text");
}

TEST_F(ThreadsFixture, TextTypedDuringAFloodStaysInTheInputLineAndIsSubmittedWhole) {
    std::vector<std::string> submitted;
    Console->SetOnInputLine([&](TObject*, ConsoleString Line) { submitted.push_back(Line.str()); });
    Console->SetTimeStamp(true);
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    StartWriter([&] {
        while (!stop) {
            Console->WriteLn(Numbered(0, written));
            ++written;
        }
    });
    QLineEdit* field = Window().Edit_In->ComboBox()->lineEdit();
    ASSERT_TRUE(ProcessUntilPaneHolds(1));
    for (const char* piece : {"he", "ll", "o"}) {
        QTest::keyClicks(field, piece);
        const int shown = PaneLines().Count();
        ASSERT_TRUE(ProcessUntilPaneHolds(shown + 1000));
    }
    EXPECT_EQ(Window().Edit_In->Text(), "hello");
    QTest::keyClick(field, Qt::Key_Return);
    stop = true;
    TearDown();
    ASSERT_TRUE(ProcessUntilPaneHolds(written + 1));

    EXPECT_EQ(submitted, std::vector<std::string>{"hello"});
    EXPECT_EQ(Window().Edit_In->Text(), "");
    const std::regex stamp(TimeStampPattern());
    const std::size_t stampLength = 9;
    int echoes = 0;
    int next = 0;
    for (int i = 0; i < PaneLines().Count(); ++i) {
        const std::string line = PaneLines().Strings(i);
        // Every line carries its stamp: no line of the thread followed flushed input.
        ASSERT_TRUE(std::regex_match(line.substr(0, stampLength), stamp)) << line;
        if (line.substr(stampLength) == "==>hello") {
            ++echoes;
        } else {
            ASSERT_EQ(line.substr(stampLength), Numbered(0, next));
            ++next;
        }
    }
    EXPECT_EQ(echoes, 1);
    EXPECT_EQ(next, written);
}

// The lines of other threads that a journal fault kept out of it, from the one report of
// Box; 0 when Box says something else.
int MissedLines(const ModalAnswerer::MessageBoxSeen& Box) {
    const std::regex report("File not found: (1 line written by another thread is|([0-9]+) "
                            "lines written by other threads are) missing from the journal\\.");
    std::smatch parts;
    const std::string text = Box.Text.toStdString();
    if (!std::regex_match(text, parts, report))
        return 0;
    return parts[2].matched ? std::stoi(parts[2]) : 1;
}

TEST_F(ThreadsFixture, AJournalFaultDuringAFloodIsShownOnceAndStopsLogging) {
    constexpr int Before = 5'000;
    constexpr int Total = 10'000;
    StartLogging();
    const std::string aside = JournalName() + ".aside";
    std::atomic<bool> faulted = false;
    ASSERT_TRUE(StartFloodHeldAt(Before, Total, faulted));

    ModalAnswerer answerer;
    auto first = std::make_shared<ModalAnswerer::MessageBoxSeen>();
    answerer.Then([&](QWidget* Modal) {
        auto* box = qobject_cast<QMessageBox*>(Modal);
        ASSERT_NE(box, nullptr);
        first->Shown = true;
        first->Text = box->text();
        // A repair made while the box is open brings no line back: logging has stopped.
        ASSERT_EQ(std::rename(aside.c_str(), JournalName().c_str()), 0);
        box->button(QMessageBox::Ok)->click();
    });
    std::shared_ptr<const ModalAnswerer::MessageBoxSeen> second = answerer.AcceptMessageBox();
    // The fault: the journal is gone from its name.
    ASSERT_EQ(std::rename(JournalName().c_str(), aside.c_str()), 0);
    faulted = true;
    ASSERT_TRUE(ProcessUntilPaneHolds(Total));
    TearDown();
    // The run is reported when it ends or once no line has come for a while.
    ASSERT_TRUE(ProcessUntil([&] { return first->Shown; })) << "no box came up";
    // A second box would come up in this time.
    QTest::qWait(500);

    EXPECT_FALSE(second->Shown) << second->Text.toStdString();
    EXPECT_TRUE(PaneHoldsFirstLines(Total));
    EXPECT_FALSE(Console->Logging());
    const int missed = MissedLines(*first);
    EXPECT_GE(missed, 1) << first->Text.toStdString();
    EXPECT_LE(missed, Total - Before);
    EXPECT_EQ(FileBytes(JournalName()), NumberedLineFile(0, Before));
}

TEST_F(ThreadsFixture, ALastingJournalFaultUnderAFloodIsShownOnce) {
    constexpr int Before = 5'000;
    constexpr int Total = 20'000;
    StartLogging();
    std::atomic<bool> faulted = false;
    ASSERT_TRUE(StartFloodHeldAt(Before, Total, faulted));
    ModalAnswerer answerer;
    std::vector<std::shared_ptr<const ModalAnswerer::MessageBoxSeen>> boxes;
    // Enough answers for a box each slice, so that such a flood of boxes ends.
    for (int i = 0; i < 256; ++i)
        boxes.push_back(answerer.AcceptMessageBox());
    // The fault, never repaired while the lines come.
    const std::string aside = JournalName() + ".aside";
    ASSERT_EQ(std::rename(JournalName().c_str(), aside.c_str()), 0);
    faulted = true;
    ASSERT_TRUE(ProcessUntilPaneHolds(Total));
    TearDown();
    // The last run is reported once no line has come for a while.
    ASSERT_TRUE(ProcessUntil([&] { return boxes.front()->Shown; })) << "no box came up";
    QTest::qWait(500);

    const auto shown =
        std::count_if(boxes.begin(), boxes.end(), [](const auto& B) { return B->Shown; });
    EXPECT_EQ(shown, 1);
    EXPECT_GE(MissedLines(*boxes.front()), 1) << boxes.front()->Text.toStdString();
    EXPECT_FALSE(Console->Logging());
    EXPECT_EQ(FileBytes(aside), NumberedLineFile(0, Before));
}

// Whether thread Tid sleeps in the kernel, as a thread waiting on a condition does, in three
// looks 20 ms apart; events are processed meanwhile.
bool ThreadSleeps(pid_t Tid) {
    for (int look = 0; look < 3; ++look) {
        std::ifstream stat("/proc/self/task/" + std::to_string(Tid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t end = text.rfind(')');
        if (end == std::string::npos || end + 2 >= text.size() || text[end + 2] != 'S')
            return false;
        QTest::qWait(20);
    }
    return true;
}

// What the GUI thread did before it joined a writer without running events.
enum class BeforeJoin { Nothing, Hide, RunReturned };

void PrintTo(BeforeJoin Case, std::ostream* Out) {
    *Out << (Case == BeforeJoin::Nothing ? "Nothing"
             : Case == BeforeJoin::Hide  ? "Hide"
                                         : "RunReturned");
}

class JoinWithoutEvents : public ThreadsFixture,
                          public ::testing::WithParamInterface<BeforeJoin> {};

// A GUI thread that waits for a writer is no longer taking lines: the writer must not wait
// for it in turn, whatever its queue holds.
TEST_P(JoinWithoutEvents, EndsAndEveryLineWrittenWhileActiveIsShownInOrderOnceEventsRun) {
    constexpr int Total = 200'000;
    std::atomic<int> written = 0;
    auto writeAll = [this, &written] {
        for (int i = 0; i < Total; ++i) {
            Console->WriteLn(Numbered(0, i));
            ++written;
        }
    };
    int whileActive = Total;
    switch (GetParam()) {
    case BeforeJoin::Nothing:
        StartWriter(writeAll);
        break;
    case BeforeJoin::Hide: {
        StartWriter(writeAll);
        // Past the queue's bound: the writer does not wait for a GUI thread that waits.
        HangWatchdog watchdog(std::chrono::seconds(60), "waiting for lines past the bound");
        while (written < 70'000)
            std::this_thread::yield();
        // Lines whose WriteLn returned before this were written while the console was active.
        whileActive = written;
        Console->Hide();
        break;
    }
    case BeforeJoin::RunReturned: {
        // The host's usual end: the loop returns (the main form closed), then it stops its
        // workers.
        TForm* mainForm = nullptr;
        Application->CreateForm(mainForm);
        QTimer::singleShot(0, [&] { StartWriter(writeAll); });
        QTimer stopSoon;
        QObject::connect(&stopSoon, &QTimer::timeout, [&] {
            if (written > 0)
                Application->Terminate();
        });
        stopSoon.start(1);
        Application->Run();
        delete mainForm;
        break;
    }
    }
    JoinWriters();
    ASSERT_TRUE(ProcessUntilPaneHolds(whileActive));
    if (GetParam() == BeforeJoin::Hide) {
        // Whatever was queued when the console was hidden is shown too.
        Console->Flush();
        whileActive = std::max(whileActive, PaneLines().Count());
    }
    EXPECT_TRUE(PaneHoldsFirstLines(whileActive));
}

INSTANTIATE_TEST_SUITE_P(Threads, JoinWithoutEvents,
                         ::testing::Values(BeforeJoin::Nothing, BeforeJoin::Hide,
                                           BeforeJoin::RunReturned),
                         [](const auto& Info) {
                             std::ostringstream name;
                             PrintTo(Info.param, &name);
                             return name.str();
                         });

TEST_F(ThreadsFixture, LinesOfAJoinedWriterReachPaneAndJournalThoughTheConsoleIsHiddenFirst) {
    constexpr int Total = 1'000;
    StartLogging();
    StartWriter([this] {
        for (int i = 0; i < Total; ++i)
            Console->WriteLn(Numbered(0, i));
    });
    JoinWriters();
    Console->Hide();
    ASSERT_TRUE(ProcessUntilPaneHolds(Total));
    EXPECT_TRUE(PaneHoldsFirstLines(Total));
    EXPECT_EQ(FileBytes(JournalName()), NumberedLineFile(0, Total));
}

TEST_F(ThreadsFixture, EveryQueuedLineReachesTheJournalWholeWhenTheHostGoesRightAfterTheJoin) {
    constexpr int Total = 50'000;
    StartLogging();
    StartWriter([this] {
        for (int i = 0; i < Total; ++i)
            Console->WriteLn(Numbered(0, i));
    });
    QCoreApplication::processEvents();
    JoinWriters();
    Host.reset();
    EXPECT_EQ(FileBytes(JournalName()), NumberedLineFile(0, Total));
}

TEST_F(ThreadsFixture, LinesQueuedWhenTheWindowGoesBeforeItsConsoleGoNowhere) {
    StartLogging();
    StartWriter([this] {
        for (int i = 0; i < 1'000; ++i)
            Console->WriteLn(Numbered(0, i));
    });
    JoinWriters();
    delete &Window();
    EXPECT_FALSE(Console->Active());
    // Under ASan: nothing of the window is touched.
    Host.reset();
    EXPECT_EQ(FileBytes(JournalName()), "");
}

TEST_F(ThreadsFixture, FlushShowsEveryQueuedLineAtOnce) {
    constexpr int Total = 3'000;
    StartWriter([this] {
        for (int i = 0; i < Total; ++i)
            Console->WriteLn(Numbered(0, i));
    });
    JoinWriters();
    Console->Flush();
    EXPECT_TRUE(PaneHoldsFirstLines(Total));
}

// Counts what happens to a file through inotify.
class FileWatch {
public:
    explicit FileWatch(const std::string& Name)
        : FHandle(inotify_init1(IN_NONBLOCK)) {
        inotify_add_watch(FHandle, Name.c_str(), IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE);
    }
    ~FileWatch() { ::close(FHandle); }

    struct Counts {
        int Opens = 0;
        int Writes = 0;
        int Closes = 0;
        bool operator==(const Counts&) const = default;
    };
    // What happened since the last call.
    Counts Take() {
        Counts counts;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(FHandle, events, sizeof events)) > 0;) {
            for (char* at = events; at < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                counts.Opens += (event->mask & IN_OPEN) != 0;
                counts.Writes += (event->mask & IN_MODIFY) != 0;
                counts.Closes += (event->mask & IN_CLOSE_WRITE) != 0;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return counts;
    }

private:
    int FHandle;
};

void PrintTo(const FileWatch::Counts& C, std::ostream* Out) {
    *Out << C.Opens << " opens, " << C.Writes << " writes, " << C.Closes << " closes";
}

TEST_F(ThreadsFixture, TheLinesOfOneSliceAreAppendedToTheJournalAtOnceAndAGuiLineAlone) {
    // A slice looks at its clock only after this many lines: they go in one slice.
    constexpr int OneSlice = 64;
    StartLogging();
    FileWatch watch(JournalName());
    StartWriter([this] {
        for (int i = 0; i < OneSlice; ++i)
            Console->WriteLn(Numbered(0, i));
    });
    JoinWriters();
    ASSERT_TRUE(ProcessUntilPaneHolds(OneSlice));
    EXPECT_EQ(watch.Take(), (FileWatch::Counts{1, 1, 1}));
    Console->WriteLn("gui 1");
    Console->WriteLn("gui 2");
    EXPECT_EQ(watch.Take(), (FileWatch::Counts{2, 2, 2}));
    EXPECT_EQ(FileBytes(JournalName()), NumberedLineFile(0, OneSlice) + "gui 1\r\ngui 2\r\n");
}

TEST_F(ThreadsFixture, AJournalThatFillsUpInsideASliceKeepsWholeLinesAndIsReportedOnce) {
    constexpr int Total = 10;
    StartLogging();
    Console->WriteLn("before");
    ModalAnswerer answerer;
    auto first = answerer.AcceptMessageBox();
    auto second = answerer.AcceptMessageBox();
    {
        // Room for four and a half of the lines, each 10 bytes with its line end.
        FileSizeLimited limit(FileBytes(JournalName()).size() + 45);
        StartWriter([this] {
            for (int i = 0; i < Total; ++i)
                Console->WriteLn(Numbered(0, i));
        });
        JoinWriters();
        ASSERT_TRUE(ProcessUntilPaneHolds(Total + 1));
    }
    ASSERT_TRUE(ProcessUntil([&] { return first->Shown; })) << "no box came up";
    QTest::qWait(500);
    EXPECT_EQ(first->Text.toStdString(), MissingFromJournal("Disk full", Total - 4));
    EXPECT_FALSE(second->Shown) << second->Text.toStdString();
    EXPECT_EQ(FileBytes(JournalName()), "before\r\n" + NumberedLineFile(0, 4));
}

TEST_F(ThreadsFixture, EachKindOfFailureHasAReportOfItsOwnSayingHowManyLinesItConcerns) {
    StartLogging();
    const std::string aside = JournalName() + ".aside";
    auto writeLines = [this](int From, int To) {
        StartWriter([this, From, To] {
            for (int i = From; i < To; ++i)
                Console->WriteLn(Numbered(0, i));
        });
        JoinWriters();
        Writers.clear();
        Finished = 0;
    };
    // Three lines while the journal is away, then one that finds it full.
    ASSERT_EQ(std::rename(JournalName().c_str(), aside.c_str()), 0);
    writeLines(0, 3);
    Console->Flush();
    ASSERT_EQ(std::rename(aside.c_str(), JournalName().c_str()), 0);
    // The fault stopped logging.
    Console->SetLogging(true);
    {
        FileSizeLimited limit(FileBytes(JournalName()).size());
        writeLines(3, 4);
        Console->Flush();
    }
    ModalAnswerer answerer;
    auto first = answerer.AcceptMessageBox();
    auto second = answerer.AcceptMessageBox();
    auto third = answerer.AcceptMessageBox();
    ASSERT_TRUE(ProcessUntil([&] { return second->Shown; })) << "fewer than two boxes came up";
    QTest::qWait(500);
    EXPECT_EQ(first->Text.toStdString(),
              "File not found: 3 lines written by other threads are missing from the journal.");
    EXPECT_EQ(second->Text.toStdString(),
              "Disk full: 1 line written by another thread is missing from the journal.");
    EXPECT_FALSE(third->Shown) << third->Text.toStdString();
    EXPECT_TRUE(PaneHoldsFirstLines(4));
}

TEST_F(ThreadsFixture, WritersWaitWhileTheErrorBoxIsOpen) {
    constexpr int WhileOpen = 100;
    StartLogging();
    ASSERT_EQ(std::remove(JournalName().c_str()), 0);
    std::atomic<bool> boxOpen = false;
    std::atomic<int> written = 0;
    StartWriter([&] {
        for (int i = 0; i < 3; ++i)
            Console->WriteLn(Numbered(0, i));
        while (!boxOpen)
            std::this_thread::yield();
        // The queue has room for all of these: only the box holds them.
        for (int i = 3; i < 3 + WhileOpen; ++i) {
            Console->WriteLn(Numbered(0, i));
            ++written;
        }
    });
    ModalAnswerer answerer;
    int whileOpen = -1;
    answerer.Then([&](QWidget* Modal) {
        boxOpen = true;
        // Long past the time a writer waits for a GUI thread that shows no sign of life.
        QTest::qWait(300);
        whileOpen = written;
        qobject_cast<QMessageBox*>(Modal)->button(QMessageBox::Ok)->click();
    });
    auto second = answerer.AcceptMessageBox();
    ASSERT_TRUE(ProcessUntil([&] { return whileOpen >= 0; })) << "no box came up";
    TearDown();
    EXPECT_EQ(whileOpen, 0);
    ASSERT_TRUE(ProcessUntilPaneHolds(3 + WhileOpen));
    EXPECT_TRUE(PaneHoldsFirstLines(3 + WhileOpen));
}

TEST_F(ThreadsFixture, TheConsoleDeletedWhileItsErrorBoxIsOpenReleasesItsWriterAndReportsLater) {
    StartLogging();
    ASSERT_EQ(std::remove(JournalName().c_str()), 0);
    std::atomic<bool> boxOpen = false;
    std::atomic<pid_t> writer = 0;
    StartWriter([&] {
        writer = gettid();
        for (int i = 0; i < 3; ++i)
            Console->WriteLn(Numbered(0, i));
        while (!boxOpen)
            std::this_thread::yield();
        // Held while the box is open; the console's last call from this thread.
        Console->WriteLn(Numbered(0, 3));
    });
    ModalAnswerer answerer;
    std::string firstText;
    answerer.Then([&](QWidget* Modal) {
        firstText = qobject_cast<QMessageBox*>(Modal)->text().toStdString();
        // The fault stopped logging; the line held while the box is open is to be logged.
        Console->SetLogging(true);
        boxOpen = true;
        EXPECT_TRUE(ProcessUntil([&] { return ThreadSleeps(writer); }));
        // From the answerer's timer, as a host's timer would.
        Host.reset();
        qobject_cast<QMessageBox*>(Modal)->button(QMessageBox::Ok)->click();
    });
    auto second = answerer.AcceptMessageBox();
    ASSERT_TRUE(ProcessUntil([&] { return second->Shown; })) << "no second box came up";
    TearDown();
    EXPECT_EQ(firstText,
              "File not found: 3 lines written by other threads are missing from the journal.");
    // The held line was carried out as the console went, and its failure reported afterwards.
    EXPECT_EQ(second->Text.toStdString(),
              "File not found: 1 line written by another thread is missing from the journal.");
}

TEST_F(ThreadsFixture, FailuresOfTheLastLinesGoToStandardErrorWhenNoEventLoopRuns) {
    StartLogging();
    ASSERT_EQ(std::remove(JournalName().c_str()), 0);
    StartWriter([this] {
        for (int i = 0; i < 3; ++i)
            Console->WriteLn(Numbered(0, i));
    });
    JoinWriters();
    ModalAnswerer answerer;
    auto box = answerer.AcceptMessageBox();
    ::testing::internal::CaptureStderr();
    Host.reset();
    const std::string written = ::testing::internal::GetCapturedStderr();
    QTest::qWait(300);
    EXPECT_EQ(written,
              "File not found: 3 lines written by other threads are missing from the journal.\n");
    EXPECT_FALSE(box->Shown) << box->Text.toStdString();
}

struct GuiOnlyCall {
    const char* Name;
    std::function<void(TConsole&)> Call;
};

void PrintTo(const GuiOnlyCall& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class GuiOnlyCalls : public ThreadsFixture, public ::testing::WithParamInterface<GuiOnlyCall> {};

TEST_P(GuiOnlyCalls, RaiseFromAnotherThreadSayingSoAndChangeNothing) {
    const GuiOnlyCall& c = GetParam();
    const ConsoleString caption = Console->GetCaption();
    std::string message;
    StartWriter([&] {
        try {
            c.Call(*Console);
        } catch (const Exception& e) {
            message = e.what();
        }
    });
    TearDown();
    EXPECT_EQ(message, std::string("TConsole::") + c.Name + " must be called on the GUI thread");
    EXPECT_EQ(Console->GetCaption(), caption);
    EXPECT_TRUE(Console->Active());
}

INSTANTIATE_TEST_SUITE_P(
    Threads, GuiOnlyCalls,
    ::testing::Values(GuiOnlyCall{"SetCaption", [](TConsole& C) { C.SetCaption("x"); }},
                      GuiOnlyCall{"Active", [](TConsole& C) { (void)C.Active(); }},
                      GuiOnlyCall{"Hide", [](TConsole& C) { C.Hide(); }},
                      GuiOnlyCall{"ConsoleForm", [](TConsole& C) { (void)C.ConsoleForm(); }},
                      GuiOnlyCall{"Flush", [](TConsole& C) { C.Flush(); }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
