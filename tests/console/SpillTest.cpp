#include "HangWatchdog.h"
#include "HostedConsole.h"
#include "ModalAnswerer.h"
#include "TestFiles.h"

#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace console;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers run the same paths at a fifth of the volume, still past the queue's memory
// bound: they are many times slower.
constexpr int LinesPerWriter = 200000;
constexpr bool Sanitized = true;
#else
// Four writers of 100-byte lines: 400 MB.
constexpr int LinesPerWriter = 1000000;
constexpr bool Sanitized = false;
#endif
constexpr int WriterCount = 4;
constexpr int PaneCap = 5000;
constexpr std::size_t LineLength = 100;

std::string Line(int Writer, int Index) {
    char head[32];
    std::snprintf(head, sizeof head, "%d:%07d:", Writer, Index);
    std::string line(head);
    line.resize(LineLength, static_cast<char>('a' + Writer));
    return line;
}

// Checks that Text, the next line of the journal or the pane, continues its writer's lines.
::testing::AssertionResult Continues(const std::string& Text, std::vector<int>& Next) {
    const int writer = Text.empty() ? -1 : Text[0] - '0';
    if (writer < 0 || writer >= WriterCount || Text.size() < 10)
        return ::testing::AssertionFailure() << "a line no writer wrote: " << Text.substr(0, 20);
    const int index = std::atoi(Text.c_str() + 2);
    if (Text != Line(writer, index) || index != Next[static_cast<std::size_t>(writer)])
        return ::testing::AssertionFailure()
               << "writer " << writer << " line " << index << " where "
               << Next[static_cast<std::size_t>(writer)] << " was due";
    ++Next[static_cast<std::size_t>(writer)];
    return ::testing::AssertionSuccess();
}

struct Memory {
    std::size_t Resident = 0;
    std::size_t Peak = 0;
};
Memory MemoryNow() {
    std::ifstream status("/proc/self/status");
    Memory memory;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            memory.Resident = std::stoul(line.substr(6)) * 1024;
        if (line.starts_with("VmHWM:"))
            memory.Peak = std::stoul(line.substr(6)) * 1024;
    }
    return memory;
}

// How the GUI thread takes no lines while the writers flood.
enum class Stall { Join, ModalBox, LongHandler };
void PrintTo(Stall S, std::ostream* Out) {
    *Out << (S == Stall::Join ? "Join" : S == Stall::ModalBox ? "ModalBox" : "LongHandler");
}

// A shown console with a scrollback cap and a journal, whose spill file goes to a folder of
// the test's own.
class SpillConsole : public HostedConsole {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid() && SpillFolder.isValid());
        if (const char* saved = std::getenv("TMPDIR"))
            SavedTmpDir = saved;
        ::setenv("TMPDIR", SpillFolder.path().toLocal8Bit().constData(), 1);
        Console->SetMaxLines(PaneCap);
        Console->SetLineWrap(false);
        ASSERT_TRUE(Console->Show());
        Console->SetJournal(JournalName);
        Console->SetLogging(true);
    }
    void TearDown() override {
        for (std::thread& writer : Writers)
            if (writer.joinable())
                writer.join();
        if (SavedTmpDir)
            ::setenv("TMPDIR", SavedTmpDir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    void StartWriters() {
        for (int w = 0; w < WriterCount; ++w)
            Writers.emplace_back([this, w] {
                for (int i = 0; i < LinesPerWriter; ++i)
                    Console->WriteLn(Line(w, i));
                ++Finished;
            });
    }

    // Names in the spill folder, and the unnamed files there that this process holds open.
    bool SpillFolderEmpty() const {
        return std::filesystem::is_empty(SpillFolder.path().toStdString());
    }
    // The size of the largest unnamed file there, which the spill file is.
    std::uintmax_t SpillFileBytes() const {
        const std::string prefix = SpillFolder.path().toStdString() + "/#";
        std::uintmax_t largest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path(), error).string().starts_with(prefix)) {
                const std::uintmax_t size = std::filesystem::file_size(entry.path(), error);
                if (!error)
                    largest = std::max(largest, size);
            }
        }
        return largest;
    }
    int UnnamedSpillFiles() const {
        const std::string prefix = SpillFolder.path().toStdString() + "/#";
        int found = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path(), error).string().starts_with(prefix))
                ++found;
        }
        return found;
    }

    QTemporaryDir Folder;
    QTemporaryDir SpillFolder;
    std::optional<std::string> SavedTmpDir;
    const std::string JournalName = Folder.filePath("journal.log").toStdString();
    std::vector<std::thread> Writers;
    std::atomic<int> Finished = 0;
};

class ThreadsSpill : public SpillConsole, public ::testing::WithParamInterface<Stall> {};
class ThreadsSpillFull : public SpillConsole {};

// The writers never wait for a GUI thread that takes nothing: it can join them, wait in a box
// or run a long handler. Past the queue's memory bound their lines go to a spill file that
// has no name, and once the GUI thread takes lines again every line reaches the journal in
// each writer's order, and the pane's cap holds the last of them.
TEST_P(ThreadsSpill, AStalledGuiThreadHoldsMemoryBoundedAndLosesNoLine) {
    const Memory before = MemoryNow();
    int unnamedFiles = 0;
    bool folderEmpty = false;
    {
        HangWatchdog watchdog(std::chrono::seconds(240), "the writers under a stalled GUI thread");
        StartWriters();
        switch (GetParam()) {
        case Stall::Join:
            for (std::thread& writer : Writers)
                writer.join();
            break;
        case Stall::ModalBox: {
            QMessageBox box(QMessageBox::Information, "Host", "Waiting for the writers");
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (Finished == WriterCount)
                    box.accept();
            });
            poll.start(20);
            box.exec();
            break;
        }
        case Stall::LongHandler:
            QTimer::singleShot(0, [&] {
                while (Finished < WriterCount)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
            QCoreApplication::processEvents();
            break;
        }
        unnamedFiles = UnnamedSpillFiles();
        folderEmpty = SpillFolderEmpty();
        Console->Flush();
    }
    const Memory after = MemoryNow();
    std::printf("resident memory: %zu MB before, %zu MB peak, %zu MB after the drain "
                "(%d lines of %zu bytes)\n",
                before.Resident >> 20, after.Peak >> 20, after.Resident >> 20,
                WriterCount * LinesPerWriter, LineLength);

    EXPECT_TRUE(folderEmpty) << "the spill file has a name";
    if (GetParam() != Stall::ModalBox) {
        // The box runs the event loop, which takes the lines meanwhile.
        EXPECT_EQ(unnamedFiles, 1) << "no spill file";
    }
    if (!Sanitized) {
        // Without the spill the queue alone would have held all 400 MB.
        EXPECT_LT(after.Peak, before.Resident + 200 * 1024 * 1024);
        // The pane's cap holds a few hundred kilobytes.
        EXPECT_LT(after.Resident, before.Resident + 32 * 1024 * 1024) << "memory kept";
    }

    std::vector<int> next(WriterCount, 0);
    std::ifstream journal(JournalName, std::ios::binary);
    std::deque<std::string> last;
    for (std::string text; std::getline(journal, text);) {
        ASSERT_TRUE(text.ends_with('\r'));
        text.pop_back();
        ASSERT_TRUE(Continues(text, next));
        if (last.size() == PaneCap)
            last.pop_front();
        last.push_back(std::move(text));
    }
    for (int w = 0; w < WriterCount; ++w)
        EXPECT_EQ(next[static_cast<std::size_t>(w)], LinesPerWriter) << "writer " << w;
    vcl::TStrings& pane = *Window().Memo_Out->Lines();
    ASSERT_EQ(pane.Count(), PaneCap);
    for (int i = 0; i < PaneCap; ++i)
        ASSERT_EQ(pane.Strings(i), last[static_cast<std::size_t>(i)]) << "pane line " << i;
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadsSpill,
                         ::testing::Values(Stall::Join, Stall::ModalBox, Stall::LongHandler),
                         [](const auto& Info) {
                             std::ostringstream name;
                             PrintTo(Info.param, &name);
                             return name.str();
                         });

// A spill file that cannot grow, here past a file-size limit, holds the writers; the GUI
// thread shows that once, and once it takes lines again every line arrives.
TEST_F(ThreadsSpillFull, ASpillFileThatCannotGrowHoldsTheWritersAndIsReportedOnce) {
    // Some 80 MB: past the memory bound and the limit together, all of it kept in the pane.
    constexpr int linesPerWriter = 200000;
    Console->SetLogging(false); // the limit would stop the journal too
    Console->SetMaxLines(0);
    constexpr std::uintmax_t spillLimit = 2 * 1024 * 1024;
    FileSizeLimited limit(spillLimit);
    ModalAnswerer answerer;
    const auto first = answerer.AcceptMessageBox();
    const auto second = answerer.AcceptMessageBox();
    std::atomic<int> written = 0;
    for (int w = 0; w < WriterCount; ++w)
        Writers.emplace_back([this, w, &written] {
            for (int i = 0; i < linesPerWriter; ++i, ++written)
                Console->WriteLn(Line(w, i));
            ++Finished;
        });
    {
        // A long handler, until the spill file has reached the limit, where the writers stop.
        HangWatchdog watchdog(std::chrono::seconds(120), "the spill file reaching the limit");
        while (SpillFileBytes() < spillLimit)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LT(written, WriterCount * linesPerWriter);
    {
        HangWatchdog watchdog(std::chrono::seconds(240), "the writers after the GUI thread");
        QDeadlineTimer deadline(200000);
        while (Finished < WriterCount && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Console->Flush();
        // The report is shown from the event loop.
        while (!first->Shown && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(Finished, WriterCount);
    EXPECT_TRUE(first->Shown);
    EXPECT_EQ(first->Text.toStdString(),
              "Disk full: lines written by other threads wait for room.");
    EXPECT_FALSE(second->Shown) << second->Text.toStdString();
    vcl::TStrings& pane = *Window().Memo_Out->Lines();
    ASSERT_EQ(pane.Count(), WriterCount * linesPerWriter);
    std::vector<int> next(WriterCount, 0);
    for (int i = 0; i < pane.Count(); ++i)
        ASSERT_TRUE(Continues(pane.Strings(i), next)) << "pane line " << i;
}

} // namespace
