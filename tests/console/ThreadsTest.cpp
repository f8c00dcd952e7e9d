#include "HostedConsole.h"
#include "ModalAnswerer.h"
#include "TestFiles.h"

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

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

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

TEST_F(ThreadsFixture, AJournalFaultDuringAFloodIsShownOnceWithTheLinesTheJournalMissed) {
    constexpr int Before = 5'000;
    constexpr int Total = 10'000;
    StartLogging();
    const std::string aside = JournalName() + ".aside";
    std::atomic<bool> faulted = false;
    ASSERT_TRUE(StartFloodHeldAt(Before, Total, faulted));

    ModalAnswerer answerer;
    QString boxText;
    answerer.Then([&](QWidget* Modal) {
        auto* box = qobject_cast<QMessageBox*>(Modal);
        ASSERT_NE(box, nullptr);
        boxText = box->text();
        // The repair, made while the box is open.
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
    ASSERT_TRUE(ProcessUntil([&] { return !boxText.isEmpty(); })) << "no box came up";
    // A second box would come up in this time.
    QTest::qWait(500);

    EXPECT_FALSE(second->Shown) << second->Text.toStdString();
    ASSERT_EQ(PaneLines().Count(), Total);
    for (int i = 0; i < Total; ++i)
        ASSERT_EQ(PaneLines().Strings(i), Numbered(0, i));

    int missed = 0;
    ASSERT_EQ(std::sscanf(boxText.toStdString().c_str(),
                          "File not found: %d lines written by other threads are missing from "
                          "the journal.",
                          &missed),
              1)
        << boxText.toStdString();
    ASSERT_GT(missed, 0);
    std::string expected;
    for (int i = 0; i < Total; ++i)
        if (i < Before || i >= Before + missed)
            expected += Numbered(0, i) + "\r\n";
    EXPECT_EQ(FileBytes(JournalName()), expected);
}

TEST_F(ThreadsFixture, ALastingJournalFaultUnderAFloodIsNotShownOnceASlice) {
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

    int shown = 0;
    int missed = 0;
    for (const auto& box : boxes) {
        if (!box->Shown)
            continue;
        ++shown;
        int lines = 0;
        ASSERT_EQ(std::sscanf(box->Text.toStdString().c_str(), "File not found: %d lines", &lines),
                  1)
            << box->Text.toStdString();
        missed += lines;
    }
    // Slices of a few milliseconds would each have had their box.
    EXPECT_LE(shown, 3);
    EXPECT_EQ(missed, Total - Before);
    std::string expected;
    for (int i = 0; i < Before; ++i)
        expected += Numbered(0, i) + "\r\n";
    EXPECT_EQ(FileBytes(aside), expected);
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
                      GuiOnlyCall{"ConsoleForm", [](TConsole& C) { (void)C.ConsoleForm(); }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
