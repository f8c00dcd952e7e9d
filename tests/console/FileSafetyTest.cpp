#include "HostedConsole.h"
#include "TestFiles.h"

#include <console/Console.h>
#include <vcl/SysUtils.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace vcl;

constexpr uid_t Nobody = 65534;
constexpr uid_t Daemon = 1;
const std::string Written = "shown\r\n";

std::vector<std::string> NamesIn(const fs::path& Folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

enum class Writer { SaveAs, Journal };

// A console that shows one line, and the two ways it writes a file: Save As, and a journal
// that takes the line as it is shown. Each gives the message of what it raised, empty for none.
class FileSafety : public HostedConsole {
protected:
    FileSafety() {
        Console->Show();
        Folder = fs::temp_directory_path() / ("file-safety-" + std::to_string(::getpid()));
        fs::remove_all(Folder);
        fs::create_directory(Folder);
        fs::permissions(Folder, fs::perms(0755));
    }
    ~FileSafety() override { fs::remove_all(Folder); }

    std::string Write(Writer How, const fs::path& Name) {
        try {
            if (How == Writer::SaveAs) {
                Console->WriteLn("shown");
                Window().SaveContents(Name);
            } else {
                Console->SetJournal(Name.string());
                Console->SetLogging(true);
                Console->WriteLn("shown");
            }
        } catch (const EInOutError& E) {
            return E.Message();
        }
        return {};
    }

    fs::path Folder;
};

struct PlantedLink {
    const char* Name;
    uid_t Owner;
    bool TargetExists;
    bool Followed;
};
void PrintTo(const PlantedLink& C, std::ostream* Out) {
    *Out << C.Name;
}

class PlantedLinks : public FileSafety,
                     public ::testing::WithParamInterface<std::tuple<PlantedLink, Writer>> {};

// A link in a folder that everybody may write to and that is sticky, as /tmp is, owned here by
// daemon; the one who follows it is root. Whatever the system is set to, only a link of the
// follower or of the folder's owner is followed.
TEST_P(PlantedLinks, AreFollowedOnlyWhenTheirOwnerIsTheFollowerOrTheFoldersOwner) {
    const auto& [c, how] = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give links to other users";
    const fs::path shared = Folder / "shared";
    const fs::path rootOnly = Folder / "root-only";
    fs::create_directory(shared);
    fs::create_directory(rootOnly);
    fs::permissions(shared, fs::perms(01777));
    fs::permissions(rootOnly, fs::perms(0700));
    ASSERT_EQ(::chown(shared.c_str(), Daemon, Daemon), 0);
    const fs::path target = rootOnly / "victim.conf";
    if (c.TargetExists)
        WriteBytes(target, "secret\r\n");
    const fs::path link = shared / "planted";
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), c.Owner, c.Owner), 0);

    const std::string raised = Write(how, link);

    EXPECT_EQ(raised, c.Followed ? "" : "File access denied");
    const std::string before = c.TargetExists ? "secret\r\n" : "";
    const std::string after =
        c.Followed ? (how == Writer::Journal ? before : "") + Written : before;
    EXPECT_EQ(FileBytes(target), after);
    EXPECT_EQ(fs::exists(target), c.TargetExists || c.Followed);
    EXPECT_EQ(NamesIn(shared), std::vector<std::string>{"planted"});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(NamesIn(rootOnly),
              (c.TargetExists || c.Followed ? std::vector<std::string>{"victim.conf"}
                                            : std::vector<std::string>{}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlantedLinks,
    ::testing::Combine(::testing::Values(PlantedLink{"OtherUsersToAFile", Nobody, true, false},
                                         PlantedLink{"OtherUsersToNothing", Nobody, false, false},
                                         PlantedLink{"FollowersToAFile", 0, true, true},
                                         PlantedLink{"FollowersToNothing", 0, false, true},
                                         PlantedLink{"FolderOwnersToAFile", Daemon, true, true},
                                         PlantedLink{"FolderOwnersToNothing", Daemon, false, true}),
                       ::testing::Values(Writer::SaveAs, Writer::Journal)),
    [](const auto& Info) {
        return std::string(std::get<0>(Info.param).Name) +
               (std::get<1>(Info.param) == Writer::SaveAs ? "SaveAs" : "Journal");
    });

struct PlantedFile {
    const char* Name;
    // The owner of the file that the name in the folder reaches, and whether the name is a
    // second link to a file elsewhere.
    uid_t Owner;
    bool HardLink;
    bool Sticky;
    bool Written;
};
void PrintTo(const PlantedFile& C, std::ostream* Out) {
    *Out << C.Name;
}

class PlantedFiles : public FileSafety,
                     public ::testing::WithParamInterface<std::tuple<PlantedFile, Writer>> {};

// A file that is there already in a folder that everybody may write to, sticky or not, owned
// by daemon; the writer is root. In the sticky one only a file of the writer or of the
// folder's owner with no other link is written; elsewhere a file with another link only when
// it is the writer's. Whatever is refused keeps its bytes and gets none of ours.
TEST_P(PlantedFiles, AreWrittenOnlyByTheOwnerRule) {
    const auto& [c, how] = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to other users";
    const fs::path shared = Folder / "shared";
    const fs::path elsewhere = Folder / "elsewhere";
    fs::create_directory(shared);
    fs::create_directory(elsewhere);
    fs::permissions(shared, fs::perms(c.Sticky ? 01777 : 0777));
    fs::permissions(elsewhere, fs::perms(0755));
    ASSERT_EQ(::chown(shared.c_str(), Daemon, Daemon), 0);
    const fs::path name = shared / "journal.log";
    const fs::path file = c.HardLink ? elsewhere / "own.txt" : name;
    WriteBytes(file, "hers\r\n");
    fs::permissions(file, fs::perms(0666));
    ASSERT_EQ(::chown(file.c_str(), c.Owner, c.Owner), 0);
    if (c.HardLink)
        fs::create_hard_link(file, name);

    const std::string raised = Write(how, name);

    EXPECT_EQ(raised, c.Written ? "" : "File access denied");
    const std::string after =
        c.Written ? (how == Writer::Journal ? "hers\r\n" : "") + Written : "hers\r\n";
    EXPECT_EQ(FileBytes(name), after);
    EXPECT_EQ(NamesIn(shared), std::vector<std::string>{"journal.log"});
    if (c.HardLink) {
        EXPECT_EQ(FileBytes(file), FileBytes(name)) << "the links were parted";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlantedFiles,
    ::testing::Combine(
        ::testing::Values(PlantedFile{"OtherUsers", Nobody, false, true, false},
                          PlantedFile{"LinkToOtherUsers", Nobody, true, true, false},
                          PlantedFile{"LinkToWritersOwn", 0, true, true, false},
                          PlantedFile{"LinkToFolderOwners", Daemon, true, true, false},
                          PlantedFile{"WritersOwn", 0, false, true, true},
                          PlantedFile{"FolderOwners", Daemon, false, true, true},
                          PlantedFile{"OtherUsersNotSticky", Nobody, false, false, true},
                          PlantedFile{"LinkToOtherUsersNotSticky", Nobody, true, false, false},
                          PlantedFile{"LinkToWritersOwnNotSticky", 0, true, false, true}),
        ::testing::Values(Writer::SaveAs, Writer::Journal)),
    [](const auto& Info) {
        return std::string(std::get<0>(Info.param).Name) +
               (std::get<1>(Info.param) == Writer::SaveAs ? "SaveAs" : "Journal");
    });

// The rule holds at every line of a journal, not only when it is set: a name that becomes
// another user's file in between gets nothing more.
TEST_F(FileSafety, AJournalWhoseNameBecomesAnotherUsersFileIsRefusedAtTheNextLine) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to other users";
    const fs::path shared = Folder / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(01777));
    const fs::path name = shared / "journal.log";
    ASSERT_EQ(Write(Writer::Journal, name), "");
    fs::remove(name);
    WriteBytes(name, "hers\r\n");
    ASSERT_EQ(::chown(name.c_str(), Nobody, Nobody), 0);

    std::string raised;
    try {
        Console->WriteLn("secret");
    } catch (const EInOutError& E) {
        raised = E.Message();
    }

    EXPECT_EQ(raised, "File access denied");
    EXPECT_EQ(FileBytes(name), "hers\r\n");
}

// Ends a wait for a FIFO's reader that lasts: after a few seconds it opens the FIFO for
// reading, so that a writer waiting for one goes on and the test can fail instead of hanging.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const fs::path& Fifo)
        : FThread([this, Fifo] {
            std::unique_lock lock(FMutex);
            if (FStop.wait_for(lock, std::chrono::seconds(5), [this] { return FDone; }))
                return;
            FFired = true;
            FReader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }) {}
    ~FifoWatchdog() {
        Stop();
        if (FReader >= 0)
            ::close(FReader);
    }
    // Whether it had to end a wait.
    bool Stop() {
        {
            std::lock_guard lock(FMutex);
            FDone = true;
        }
        FStop.notify_all();
        if (FThread.joinable())
            FThread.join();
        return FFired;
    }

private:
    std::mutex FMutex;
    std::condition_variable FStop;
    bool FDone = false;
    bool FFired = false;
    int FReader = -1;
    std::thread FThread;
};

class SpecialFiles : public FileSafety, public ::testing::WithParamInterface<Writer> {};

TEST_P(SpecialFiles, AFifoWithoutAReaderIsRefusedWithoutWaiting) {
    const fs::path fifo = Folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    FifoWatchdog watchdog(fifo);
    const std::string raised = Write(GetParam(), fifo);
    EXPECT_FALSE(watchdog.Stop()) << "waited for a reader";
    EXPECT_EQ(raised, "File access denied");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_EQ(NamesIn(Folder), std::vector<std::string>{"fifo"});
}

// Nodes of the test's own for the devices that discard what they get and that are always full:
// written as the device they are, never replaced.
TEST_P(SpecialFiles, ACharacterDeviceIsWrittenInPlaceAndStaysADevice) {
    struct Device {
        const char* Name;
        unsigned Minor;
        const char* Raised;
    };
    for (const Device& device : {Device{"null", 3, ""}, Device{"full", 7, "Disk full"}}) {
        SCOPED_TRACE(device.Name);
        const fs::path node = Folder / device.Name;
        if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, device.Minor)) != 0)
            GTEST_SKIP() << "needs root to make a device node";
        EXPECT_EQ(Write(GetParam(), node), device.Raised);
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status(node)));
        EXPECT_EQ(NamesIn(Folder), std::vector<std::string>{device.Name});
        fs::remove(node);
        Console->SetLogging(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SpecialFiles, ::testing::Values(Writer::SaveAs, Writer::Journal),
                         [](const auto& Info) {
                             return std::string(Info.param == Writer::SaveAs ? "SaveAs"
                                                                             : "Journal");
                         });

std::string ThroughProcess(int Handle) {
    return "/proc/self/fd/" + std::to_string(Handle);
}

// The text of such a link names no file; the file that the descriptor holds is written in
// place, never replaced behind the descriptor's back.
TEST_F(FileSafety, SaveAsThroughAnOpenFilesDescriptorWritesThatFileInPlace) {
    const fs::path file = Folder / "open.txt";
    WriteBytes(file, "old bytes\r\n");
    const int handle = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(handle, 0);

    EXPECT_EQ(Write(Writer::SaveAs, ThroughProcess(handle)), "");

    struct stat info;
    ASSERT_EQ(::fstat(handle, &info), 0);
    EXPECT_EQ(info.st_nlink, 1u) << "the file the descriptor holds was replaced";
    EXPECT_EQ(FileBytes(file), Written);
    EXPECT_EQ(NamesIn(Folder), std::vector<std::string>{"open.txt"});
    ::close(handle);
}

TEST_F(FileSafety, SaveAsThroughAPipesDescriptorIsRefused) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK), 0);

    EXPECT_EQ(Write(Writer::SaveAs, ThroughProcess(pipeEnds[1])), "File access denied");

    char byte;
    EXPECT_EQ(::read(pipeEnds[0], &byte, 1), -1) << "the pipe got bytes";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

} // namespace
