#include "HangWatchdog.h"
#include "HostedConsole.h"
#include "StoredConsole.h"
#include "TestFiles.h"

#include "LineViewWidget.h"
#include <console/Console.h>
#include <vcl/LineView.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace console;
using namespace vcl;
using Lines = std::vector<std::string>;

// The process's standard output and error go to files of a temporary folder for the test, as
// if a terminal were there; Restore puts the real ones back, before the test says anything.
class StandardStreams : public HostedConsole {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        // Qt may say something as the window shows: not to the files.
        Console->SetLineWrap(false);
        ASSERT_TRUE(Console->Show());
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd : {1, 2}) {
            Saved[fd - 1] = dup(fd);
            const int file = open(Name(fd).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(file, 0);
            dup2(file, fd);
            close(file);
        }
    }
    void TearDown() override { Restore(); }
    void Restore() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd : {1, 2})
            if (Saved[fd - 1] >= 0) {
                dup2(Saved[fd - 1], fd);
                close(Saved[fd - 1]);
                Saved[fd - 1] = -1;
            }
    }
    std::string Name(int Fd) const {
        return Folder.filePath(Fd == 1 ? "out.txt" : "err.txt").toStdString();
    }
    // Whether descriptor Fd is the file that stands for the terminal.
    bool IsTheFile(int Fd) const {
        struct stat now {};
        struct stat file {};
        return fstat(Fd, &now) == 0 && stat(Name(Fd).c_str(), &file) == 0 &&
               now.st_ino == file.st_ino && now.st_dev == file.st_dev;
    }
    // The pane's lines of one kind, in their order.
    Lines ShownOfKind(TLineKind Kind) const {
        const TMemo& pane = *Window().Memo_Out;
        const auto& view = *static_cast<const LineViewWidget*>(pane.Widget());
        Lines shown;
        for (int line = 0; line < pane.Lines()->Count(); ++line) {
            const LineColors::TRuns runs = view.Colors().RunsOf(static_cast<std::size_t>(line));
            const int kind = runs.empty() ? int{lkPlain} : int{runs.front().Style.Foreground.Index};
            if (kind == Kind)
                shown.push_back(pane.Lines()->Strings(line));
        }
        return shown;
    }

    QTemporaryDir Folder;
    int Saved[2] = {-1, -1};
};

TEST_F(StandardStreams, WhatIsWrittenBecomesLinesAndStillReachesTheDescriptors) {
    Console->SetCaptureStandardStreams(true);
    EXPECT_FALSE(IsTheFile(1));
    std::printf("out one\n");
    std::fprintf(stderr, "err one\n");
    std::cout << "cout line" << std::endl;
    ASSERT_EQ(write(2, "partial", 7), 7);
    Console->SetCaptureStandardStreams(false);
    const bool restored = IsTheFile(1) && IsTheFile(2);
    std::printf("after\n");
    Restore();
    EXPECT_TRUE(restored);
    EXPECT_EQ(ShownOfKind(lkPlain), (Lines{"out one", "cout line"}));
    EXPECT_EQ(ShownOfKind(lkError), (Lines{"err one", "partial"}));
    EXPECT_EQ(FileBytes(Name(1)), "out one\ncout line\nafter\n");
    EXPECT_EQ(FileBytes(Name(2)), "err one\npartial");
}

// A captured line is kept as long as the console keeps lines, not cut at the 255 bytes of its
// own strings.
TEST_F(StandardStreams, ALineIsAsLongAsTheConsoleKeepsLines) {
    const std::string whole(300, 'w');
    Console->SetMaxLineLength(0);
    Console->SetCaptureStandardStreams(true);
    std::printf("%s\n", whole.c_str());
    Console->SetCaptureStandardStreams(false);
    Restore();
    EXPECT_EQ(ShownOfKind(lkPlain), (Lines{whole}));
}

TEST_F(StandardStreams, DestroyingTheConsolePutsTheDescriptorsBack) {
    Console->SetCaptureStandardStreams(true);
    std::printf("shown\n");
    Host.reset();
    const bool restored = IsTheFile(1) && IsTheFile(2);
    std::printf("late\n");
    Restore();
    EXPECT_TRUE(restored);
    EXPECT_EQ(FileBytes(Name(1)), "shown\nlate\n");
}

// The GUI thread writes more than a pipe holds while another thread keeps the console's queue
// full: the reader must not wait for the GUI thread for ever, nor the GUI thread for it.
TEST_F(StandardStreams, TheGuiThreadWritingWhileTheQueueIsFullDoesNotHang) {
    Console->SetCaptureStandardStreams(true);
    constexpr int Written = 20000;
    {
        HangWatchdog watchdog(std::chrono::seconds(120), "the GUI thread writing to stdout");
        std::thread flood([this] {
            for (int i = 0; i < 40000; ++i)
                Console->WriteLn("flood");
        });
        for (int i = 0; i < Written; ++i)
            dprintf(1, "gui line %05d\n", i);
        flood.join();
        Console->SetCaptureStandardStreams(false);
    }
    Restore();
    Console->Flush();
    const Lines plain = ShownOfKind(lkPlain);
    const auto gui = std::count_if(plain.begin(), plain.end(),
                                   [](const std::string& L) { return L.starts_with("gui line"); });
    EXPECT_EQ(gui, Written);
    EXPECT_EQ(FileBytes(Name(1)).size(), std::size_t{Written} * 15);
}

// A thread writes to stdout and to the console while the GUI thread only waits for it.
TEST_F(StandardStreams, AWriterThatTheGuiThreadJoinsDoesNotHang) {
    Console->SetCaptureStandardStreams(true);
    constexpr int Written = 20000;
    {
        HangWatchdog watchdog(std::chrono::seconds(120), "joining a thread that writes");
        std::thread writer([this] {
            for (int i = 0; i < Written; ++i) {
                dprintf(1, "printed %05d\n", i);
                Console->WriteLn("written");
            }
        });
        writer.join();
        Console->SetCaptureStandardStreams(false);
    }
    Restore();
    Console->Flush();
    EXPECT_EQ(ShownOfKind(lkPlain).size(), std::size_t{2 * Written});
}

TEST(ConsoleCaptureStandardStreams, IsStoredOnlyWhenTrueAndLoadsBack) {
    const StoredConsole stored([](TConsole& Made) { Made.SetCaptureStandardStreams(true); });
    EXPECT_EQ(stored.Before.find("CaptureStandardStreams"), std::string::npos);
    EXPECT_NE(stored.After.find("    CaptureStandardStreams = True\n"), std::string::npos)
        << stored.After;
    ASSERT_NE(stored.Read, nullptr);
    EXPECT_TRUE(stored.Read->CaptureStandardStreams());
}

} // namespace
