/*
 * Checks text files written through a Pascal-style interface on real files: their exact bytes, the
 * error code and message of each fault, and what a failure leaves behind. A test assigns a name,
 * opens with Rewrite, Append or RewriteReplacing, writes lines or filler bytes, and closes; since
 * lines wait in a buffer, many faults show only at CloseFile. RewriteReplacing puts the new
 * content in place at the close, by a temporary file that takes the old one's place or by writing
 * the old file itself. Helpers create the faults by limits, user ids, device nodes and child
 * processes, and undo them when they go out of scope. Tests that need root or special tools skip
 * themselves.
 */
#include "TestFiles.h"

#include <vcl/SysUtils.h>
#include <vcl/TextFiles.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The code and message of a caught EInOutError, compared together so that a test pins both. Code 0
// stands for no error.
struct Raised {
    int Code;
    std::string Message;
    bool operator==(const Raised&) const = default;
};

void PrintTo(const Raised& R, std::ostream* Out) {
    *Out << R.Code << " \"" << R.Message << '"';
}

const Raised NothingRaised{0, "nothing raised"};
// What WriteLn, WriteFilled and CloseFile raise on a file that is not open, also after a failure
// has closed it.
const Raised FileNotOpen{103, "I/O error 103"};

// Runs Operation and turns its EInOutError into a value to compare. Other exceptions are not
// caught and fail the test.
template <class Fn> Raised InOutErrorOf(Fn&& Operation) {
    try {
        Operation();
    } catch (const vcl::EInOutError& E) {
        return {E.ErrorCode(), E.Message()};
    }
    return NothingRaised;
}

// The descriptor number the next open would get.
int LowestFreeDescriptor() {
    // The system gives out the lowest free number, so the same result before and after some work
    // shows that the work left no descriptor open.
    int handle = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(handle);
    return handle;
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "textfiles-XXXXXX").string();
        // mkdtemp writes the name it chose over the six X in place, so it needs a writable string,
        // which then holds the path. The folder gets mode 0700: other users cannot enter it until
        // a test changes that.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TempDir() {
        // Taking the error as a value keeps remove_all from throwing inside a destructor; a folder
        // that cannot be removed does not fail the test.
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    const fs::path& Path() const { return FPath; }

private:
    fs::path FPath;
};

class TextFileTest : public ::testing::Test {
protected:
    fs::path PathOf(const std::string& Name) const { return Dir.Path() / Name; }

    // Writes Lines to a new file Name through a TextFile.
    void SaveLines(const std::string& Name, const std::vector<std::string>& Lines) {
        vcl::TextFile f;
        vcl::AssignFile(f, PathOf(Name));
        vcl::Rewrite(f);
        for (const std::string& line : Lines)
            vcl::WriteLn(f, line);
        vcl::CloseFile(f);
    }

    // GoogleTest makes a new fixture object for each test, so each starts in an empty folder of
    // its own. It outlives the files and guards that are local to the test body.
    TempDir Dir;
};

TEST_F(TextFileTest, RewriteReplacesTheFileWithLinesEndedByCarriageReturnAndLineFeed) {
    WriteBytes(PathOf("out.txt"), "older and longer contents\r\n");
    // The length is given because the second byte is zero; without it the string would end after
    // the a. The bytes 0, 1A and FF and the lone carriage return must all pass through unchanged.
    const std::string rawBytes("a\0\x1A\xFF\r b", 7);
    SaveLines("out.txt", {"first", "", rawBytes});
    EXPECT_EQ(FileBytes(PathOf("out.txt")), "first\r\n\r\n" + rawBytes + "\r\n");
}

TEST_F(TextFileTest, LinesReachTheFileWhenTheBufferFillsAndAllOfThemAtClose) {
    vcl::TextFile f;
    vcl::AssignFile(f, PathOf("big.txt"));
    vcl::Rewrite(f);
    std::string expected;
    // Each line is 7 digits and 2 end bytes, so 100000 lines make 900000 bytes. Before the close
    // more than half of them must be in the file, and fewer than all, because the last part still
    // waits in the buffer.
    for (int i = 0; i < 100000; ++i) {
        std::string line = std::to_string(1000000 + i);
        vcl::WriteLn(f, line);
        expected += line + "\r\n";
    }
    auto writtenBeforeClose = fs::file_size(PathOf("big.txt"));
    EXPECT_GT(writtenBeforeClose, expected.size() / 2);
    EXPECT_LT(writtenBeforeClose, expected.size());
    vcl::CloseFile(f);
    EXPECT_EQ(FileBytes(PathOf("big.txt")), expected);
}

// The filler runs on a thread of its own: what it raises must still reach the caller, and the
// file stay open with what was made before.
TEST_F(TextFileTest, WhatTheFillerRaisesReachesTheCallerOfWriteFilled) {
    int calls = 0;
    const vcl::TFill fill = [&](char* Out, std::size_t) -> std::size_t {
        if (++calls > 1)
            throw std::runtime_error("no more bytes");
        std::memcpy(Out, "made", 4);
        return 4;
    };
    vcl::TextFile f;
    vcl::AssignFile(f, PathOf("raised.txt"));
    vcl::Rewrite(f);
    try {
        vcl::WriteFilled(f, fill);
        ADD_FAILURE() << "nothing raised";
    } catch (const std::runtime_error& Error) {
        EXPECT_STREQ(Error.what(), "no more bytes");
    }
    // One call made the 4 bytes and one raised; after that the filler was not asked again.
    EXPECT_EQ(calls, 2);
    vcl::WriteLn(f, "after");
    vcl::CloseFile(f);
    // The bytes made before the failure stay, and the next line follows them directly, as filler
    // bytes get no line end of their own.
    EXPECT_EQ(FileBytes(PathOf("raised.txt")), "madeafter\r\n");
}

TEST(FillAheadTest, AfterTheFillerRaisedNothingMoreComes) {
    int calls = 0;
    const vcl::TFill fill = [&](char* Out, std::size_t) -> std::size_t {
        if (++calls > 1)
            throw std::runtime_error("no more bytes");
        Out[0] = 'a';
        return 1;
    };
    vcl::FillAhead chunks(fill, 16);
    EXPECT_EQ(chunks.Next(), "a");
    EXPECT_THROW(chunks.Next(), std::runtime_error);
    // The filler would raise again on any further call, so an empty result means the end has been
    // noted and not that the filler was tried once more.
    EXPECT_EQ(chunks.Next(), "");
    EXPECT_EQ(chunks.Next(), "");
}

// Writes Bytes through WriteFilled, all in one fill.
void WriteFilledWith(vcl::TextFile& F, std::string_view Bytes) {
    vcl::WriteFilled(F, [&](char* Out, std::size_t Capacity) {
        // Bytes is this function's own view and shrinks by what was copied, so a later call finds
        // it empty and returns 0, which ends the filling. Bytes longer than Capacity would be
        // spread over several calls.
        const std::size_t count = std::min(Capacity, Bytes.size());
        std::memcpy(Out, Bytes.data(), count);
        Bytes.remove_prefix(count);
        return count;
    });
}

TEST_F(TextFileTest, WriteFilledAddsWhatTheFillerMakesBetweenLines) {
    // 200 KiB of bytes that are not text, made in pieces of at most 1000 bytes.
    std::string made;
    // Runs through all 256 byte values again and again, line ends and zeros included, so a byte
    // treated as text would show in the comparison.
    for (int i = 0; made.size() < 200 * 1024; ++i)
        made += static_cast<char>(i % 256);
    std::size_t given = 0;
    const vcl::TFill fill = [&](char* Out, std::size_t Capacity) {
        EXPECT_GT(Capacity, 0u);
        // 204800 bytes in pieces of 1000 take 204 full pieces and one of 800. The next call copies
        // nothing and returns 0, which ends the filling.
        const std::size_t count = std::min({Capacity, made.size() - given, std::size_t{1000}});
        std::memcpy(Out, made.data() + given, count);
        given += count;
        return count;
    };
    vcl::TextFile f;
    vcl::AssignFile(f, PathOf("filled.txt"));
    vcl::Rewrite(f);
    vcl::WriteLn(f, "head");
    vcl::WriteFilled(f, fill);
    // What fills the buffer reaches the file before the end: the bytes are not all held.
    EXPECT_GT(fs::file_size(PathOf("filled.txt")), made.size() / 2);
    vcl::WriteLn(f, "after");
    // The bytes are used up, so the filler returns 0 at once and this call must add nothing, not
    // even a line end.
    vcl::WriteFilled(f, fill);
    vcl::CloseFile(f);
    EXPECT_EQ(FileBytes(PathOf("filled.txt")), "head\r\n" + made + "after\r\n");
}

// Makes a file append-only, so that writes at its end go through and cutting it fails, until
// it goes; only root may.
class AppendOnly {
public:
    // Whether the flag could be set is asked with Set; a test that gets false has to skip, because
    // its file can then still be cut.
    explicit AppendOnly(const fs::path& Name)
        : FName(Name)
        , FSet(SetFlag(true)) {}
    ~AppendOnly() { Lift(); }
    // A copy would lift the flag when it goes, while the first object still counts on it.
    AppendOnly(const AppendOnly&) = delete;
    AppendOnly& operator=(const AppendOnly&) = delete;
    bool Set() const { return FSet; }
    // May be called early and again by the destructor. If clearing the flag fails, FSet stays
    // true, so the next call tries once more.
    void Lift() {
        if (FSet)
            FSet = !SetFlag(false);
    }

private:
    bool SetFlag(bool On) const {
        const int handle = ::open(FName.c_str(), O_RDONLY | O_CLOEXEC);
        // The flags are read first so that the others are written back unchanged. Each step runs
        // only if the one before it worked, and the descriptor is closed either way.
        int flags = 0;
        bool done = handle >= 0 && ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
        flags = On ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        done = done && ::ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
        if (handle >= 0)
            ::close(handle);
        return done;
    }

    fs::path FName;
    // Declared after FName, because its initializer opens the file by that name.
    bool FSet;
};

TEST_F(TextFileTest, LinesThatAFailureCouldNotCutOffAreCutByTheNextAppend) {
    const fs::path journal = PathOf("journal.txt");
    WriteBytes(journal, "one\r\n");
    // Goes before the fixture removes the folder, which matters because an append-only file cannot
    // be deleted.
    AppendOnly appendOnly(journal);
    if (!appendOnly.Set())
        GTEST_SKIP() << "needs root and a file system with append-only files";
    vcl::TextFile f;
    vcl::AssignFile(f, journal);
    {
        FileSizeLimited limit(15);
        vcl::Append(f);
        vcl::WriteLn(f, std::string(100, 't'));
        EXPECT_EQ(InOutErrorOf([&] { vcl::CloseFile(f); }), (Raised{EFBIG, "Disk full"}));
    }
    // The limit of 15 bytes leaves room for 10 after the 5 of "one\r\n", so 10 of the 102 new
    // bytes get in. Cutting them off again fails on an append-only file, which leaves them for the
    // next Append.
    EXPECT_EQ(FileBytes(journal), "one\r\n" + std::string(10, 't')) << "the cut went through";
    appendOnly.Lift();
    // Must be the same TextFile: the file alone does not show that its last 10 bytes belong to a
    // failed line.
    vcl::Append(f);
    vcl::WriteLn(f, "two");
    vcl::CloseFile(f);
    EXPECT_EQ(FileBytes(journal), "one\r\ntwo\r\n");
}

// A failed write or close cuts the appended lines back off, leaving the file as it was.
TEST_F(TextFileTest, AppendedLinesThatFailAreCutBackOff) {
    const fs::path journal = PathOf("journal.txt");
    WriteBytes(journal, "one\r\n");
    vcl::TextFile f;
    vcl::AssignFile(f, journal);
    {
        FileSizeLimited limit(15);
        vcl::Append(f);
        vcl::WriteLn(f, "two");
        vcl::WriteLn(f, std::string(100, 't'));
        // "two\r\n" would still fit, 5 + 5 of 15 bytes, but the next line does not. Both go,
        // because the cut returns to the length the file had when Append opened it.
        EXPECT_EQ(InOutErrorOf([&] { vcl::CloseFile(f); }), (Raised{EFBIG, "Disk full"}));
    }
    EXPECT_EQ(FileBytes(journal), "one\r\n");
}

// Count bytes of 1A, the Ctrl+Z with which old DOS programs marked the end of a text.
std::string Pad(std::size_t Count) {
    return std::string(Count, '\x1A');
}

struct AppendCase {
    const char* Name;
    std::string Before;
    std::string After;
};

std::ostream& operator<<(std::ostream& Out, const AppendCase& C) {
    return Out << C.Name;
}

class AppendEndOfFileTest : public TextFileTest,
                            public ::testing::WithParamInterface<AppendCase> {};

// Runs one table row: the file is written with the bytes of Before, one line is appended, and the
// whole file is compared with After.
TEST_P(AppendEndOfFileTest, NewLineGoesToTheEndOrOverPadding) {
    WriteBytes(PathOf("journal.txt"), GetParam().Before);
    vcl::TextFile f;
    vcl::AssignFile(f, PathOf("journal.txt"));
    vcl::Append(f);
    vcl::WriteLn(f, "new");
    vcl::CloseFile(f);
    EXPECT_EQ(FileBytes(PathOf("journal.txt")), GetParam().After);
}

// Only a run of 1A at the very end counts as padding, and only within the last 128 bytes. Of "old"
// and 200 such bytes, 128 are cut and 200 - 128 = 72 stay before the new line. A 1A with text
// behind it is content and is kept.
INSTANTIATE_TEST_SUITE_P(
    TextFileTest, AppendEndOfFileTest,
    ::testing::Values(AppendCase{"EmptyFile", "", "new\r\n"},
                      AppendCase{"PlainText", "old\r\n", "old\r\nnew\r\n"},
                      AppendCase{"PaddingRunIsOverwritten", "old\r\n" + Pad(3), "old\r\nnew\r\n"},
                      AppendCase{"FileOfPaddingOnly", Pad(1), "new\r\n"},
                      AppendCase{"MarkFollowedByTextIsKept", "old\r\n\x1Axy",
                                 "old\r\n\x1Axynew\r\n"},
                      AppendCase{"OnlyTheTrailingRunIsCut", "a\x1A b" + Pad(2), "a\x1A bnew\r\n"},
                      AppendCase{"PaddingInLongFile", std::string(1000, 'a') + Pad(5),
                                 std::string(1000, 'a') + "new\r\n"},
                      AppendCase{"PaddingBeyondTheLast128BytesStays", "old" + Pad(200),
                                 "old" + Pad(72) + "new\r\n"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct ChangeCase {
    const char* Name;
    // What another program does to the journal between two appends.
    std::function<void(const fs::path& Journal)> Change;
    std::string After;
};

std::ostream& operator<<(std::ostream& Out, const ChangeCase& C) {
    return Out << C.Name;
}

class ChangedBetweenAppendsTest : public TextFileTest,
                                  public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedBetweenAppendsTest, NextAppendSeesTheFileAsItIsNow) {
    const std::string text(1000, 'a');
    WriteBytes(PathOf("journal.txt"), text);
    vcl::TextFile f;
    vcl::AssignFile(f, PathOf("journal.txt"));
    vcl::Append(f);
    vcl::WriteLn(f, "one");
    vcl::CloseFile(f);
    // Happens while f is closed but still has its name, so what the first Append learned about the
    // file's end may no longer hold for the second.
    GetParam().Change(PathOf("journal.txt"));
    vcl::Append(f);
    vcl::WriteLn(f, "two");
    vcl::CloseFile(f);
    // Text is never touched by a change, so After lists only what follows the 1000 bytes.
    EXPECT_EQ(FileBytes(PathOf("journal.txt")), text + GetParam().After);
}

// The case with overwritten last bytes removes "\r\n" and adds two bytes of padding: the file has
// the same 1005 bytes as before but another end, so comparing sizes would not notice it. The
// padding is then cut and "two" follows "one" directly. The shorter case takes away exactly the 5
// bytes of "one\r\n".
INSTANTIATE_TEST_SUITE_P(
    TextFileTest, ChangedBetweenAppendsTest,
    ::testing::Values(ChangeCase{"Unchanged", [](const fs::path&) {}, "one\r\ntwo\r\n"},
                      ChangeCase{"TextAppended",
                                 [](const fs::path& Journal) {
                                     std::ofstream(Journal, std::ios::binary | std::ios::app)
                                         << "other\r\n";
                                 },
                                 "one\r\nother\r\ntwo\r\n"},
                      ChangeCase{"PaddingAppended",
                                 [](const fs::path& Journal) {
                                     std::ofstream(Journal, std::ios::binary | std::ios::app)
                                         << Pad(4);
                                 },
                                 "one\r\ntwo\r\n"},
                      ChangeCase{"TextAndPaddingAppended",
                                 [](const fs::path& Journal) {
                                     std::ofstream(Journal, std::ios::binary | std::ios::app)
                                         << "other\r\n" + Pad(4);
                                 },
                                 "one\r\nother\r\ntwo\r\n"},
                      ChangeCase{"LastBytesOverwrittenWithPadding",
                                 [](const fs::path& Journal) {
                                     fs::resize_file(Journal, fs::file_size(Journal) - 2);
                                     std::ofstream(Journal, std::ios::binary | std::ios::app)
                                         << Pad(2);
                                 },
                                 "onetwo\r\n"},
                      ChangeCase{"CutShorter",
                                 [](const fs::path& Journal) {
                                     fs::resize_file(Journal, fs::file_size(Journal) - 5);
                                 },
                                 "two\r\n"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TextFileTest, AppendToAMissingFileRaisesFileNotFoundAndCreatesNothing) {
    vcl::TextFile f;
    vcl::AssignFile(f, PathOf("missing.txt"));
    // Append needs an existing file; unlike Rewrite it must not make one, which the next check
    // looks for.
    EXPECT_EQ(InOutErrorOf([&] { vcl::Append(f); }), (Raised{ENOENT, "File not found"}));
    EXPECT_FALSE(fs::exists(PathOf("missing.txt")));
}

TEST_F(TextFileTest, FileRemovedBetweenTwoAppendsRaisesFileNotFound) {
    // No lines: this only creates the empty file that Append needs.
    SaveLines("journal.txt", {});
    vcl::TextFile f;
    vcl::AssignFile(f, PathOf("journal.txt"));
    vcl::Append(f);
    vcl::WriteLn(f, "one");
    vcl::CloseFile(f);
    EXPECT_EQ(FileBytes(PathOf("journal.txt")), "one\r\n");

    fs::remove(PathOf("journal.txt"));
    // The name is still assigned and the last open worked, yet the file must be looked up again
    // and found missing.
    EXPECT_EQ(InOutErrorOf([&] { vcl::Append(f); }), (Raised{ENOENT, "File not found"}));
}

struct OpenFailure {
    const char* Name;
    // Makes the fault inside the folder and returns the file name to open.
    std::function<std::string(const fs::path& Dir)> Prepare;
    Raised Expected;
};

std::ostream& operator<<(std::ostream& Out, const OpenFailure& C) {
    return Out << C.Name;
}

class OpenFailureTest : public TextFileTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, RewriteAndAppendRaiseTheMessageOfTheFault) {
    const std::string name = GetParam().Prepare(Dir.Path());
    // Both ways to open go through the same fault, each with a new TextFile so that the first
    // failure cannot influence the second.
    for (auto open : {&vcl::Rewrite, &vcl::Append}) {
        vcl::TextFile f;
        vcl::AssignFile(f, name);
        EXPECT_EQ(InOutErrorOf([&] { open(f); }), GetParam().Expected)
            << (open == &vcl::Rewrite ? "Rewrite" : "Append");
        // After a failed open the file counts as not open, so a write raises 103 instead of going
        // into a buffer that nobody would flush.
        EXPECT_EQ(InOutErrorOf([&] { vcl::WriteLn(f, "x"); }), FileNotOpen);
    }
}

std::string BoundUnixSocket(const fs::path& Path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts out as zeros and one byte less than its size is copied, so the path stays
    // ended by a zero.
    std::strncpy(address.sun_path, Path.c_str(), sizeof address.sun_path - 1);
    int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding creates the name in the file system, and it stays after the socket is closed, so the
    // descriptor is not needed any longer.
    int bound = ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(handle);
    if (bound != 0)
        throw std::runtime_error("cannot bind a socket in the temporary folder");
    return Path;
}

// Not all codes are the system's own answer: Linux gives ENXIO for opening a socket and ENOENT for
// an empty name, while the table wants EACCES and EINVAL. Different codes can share a message, as
// ENOENT and ENOTDIR do. The name with a zero byte is built with its length of 4, or it would end
// after "/a".
INSTANTIATE_TEST_SUITE_P(
    TextFileTest, OpenFailureTest,
    ::testing::Values(
        OpenFailure{"FolderWhereTheFileShouldBe",
                    [](const fs::path& Dir) {
                        fs::create_directory(Dir / "folder");
                        return Dir / "folder";
                    },
                    {EISDIR, "File access denied"}},
        OpenFailure{"MissingFolderInThePath",
                    [](const fs::path& Dir) { return Dir / "missing" / "out.txt"; },
                    {ENOENT, "File not found"}},
        OpenFailure{"FileUsedAsFolder",
                    [](const fs::path& Dir) {
                        WriteBytes(Dir / "plain", "");
                        return Dir / "plain" / "out.txt";
                    },
                    {ENOTDIR, "File not found"}},
        OpenFailure{"NameComponentTooLong",
                    [](const fs::path& Dir) { return Dir / std::string(300, 'n'); },
                    {ENAMETOOLONG, "Invalid filename"}},
        OpenFailure{"EmptyName",
                    [](const fs::path&) { return std::string(); },
                    {EINVAL, "Invalid filename"}},
        OpenFailure{"NameWithNulByte",
                    [](const fs::path& Dir) { return Dir.string() + std::string("/a\0b", 4); },
                    {EINVAL, "Invalid filename"}},
        OpenFailure{"SocketWhereTheFileShouldBe",
                    [](const fs::path& Dir) { return BoundUnixSocket(Dir / "socket"); },
                    {EACCES, "File access denied"}},
        OpenFailure{"SymbolicLinkLoop",
                    [](const fs::path& Dir) {
                        fs::create_symlink("loop", Dir / "loop");
                        return Dir / "loop";
                    },
                    {ELOOP, "File access denied"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Lowers the soft limit of open descriptors so that the next open fails; restores it.
class DescriptorsExhausted {
public:
    DescriptorsExhausted() {
        ::getrlimit(RLIMIT_NOFILE, &FSaved);
        // Only the soft limit is changed, so the old value can be put back without any privilege.
        rlimit lowered = FSaved;
        // The limit is one more than the highest number allowed. If 0 to 5 are in use, the lowest
        // free one is 6, and a limit of 6 allows just 0 to 5, so the next open fails with EMFILE.
        lowered.rlim_cur = static_cast<rlim_t>(LowestFreeDescriptor());
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorsExhausted() { ::setrlimit(RLIMIT_NOFILE, &FSaved); }

private:
    rlimit FSaved{};
};

TEST_F(TextFileTest, ExhaustedDescriptorsRaiseTooManyOpenFiles) {
#ifdef __SANITIZE_ADDRESS__
    // Skipped before the limit is lowered, because the failure would then come from the sanitizer
    // and not from the code under test.
    GTEST_SKIP() << "the sanitizers check memory through a pipe, which needs free descriptors";
#endif
    SaveLines("existing.txt", {"kept"});
    vcl::TextFile created, appended;
    vcl::AssignFile(created, PathOf("new.txt"));
    vcl::AssignFile(appended, PathOf("existing.txt"));
    {
        // The block ends the shortage before the last step and before the fixture needs
        // descriptors to remove its folder.
        DescriptorsExhausted exhausted;
        EXPECT_EQ(InOutErrorOf([&] { vcl::Rewrite(created); }),
                  (Raised{EMFILE, "Too many open files"}));
        EXPECT_EQ(InOutErrorOf([&] { vcl::Append(appended); }),
                  (Raised{EMFILE, "Too many open files"}));
    }
    // The same object must open normally once numbers are free again: a failed open may not spoil
    // it.
    EXPECT_EQ(InOutErrorOf([&] { vcl::Rewrite(created); }), NothingRaised);
    vcl::CloseFile(created);
}

struct DiskFullCase {
    const char* Name;
    void (*Open)(vcl::TextFile&);
    // Each line is 99 characters and 2 end bytes, so 10000 lines make 1010000 bytes, and one line
    // makes 101.
    int LineCount;
    // Whether the lines fill the buffer, so that a WriteLn must already fail.
    bool FillsBuffer;
    // Whether the lines are written as bytes with their own line ends.
    bool AsBytes = false;
};

std::ostream& operator<<(std::ostream& Out, const DiskFullCase& C) {
    return Out << C.Name;
}

class DiskFullTest : public ::testing::TestWithParam<DiskFullCase> {
protected:
    TempDir Dir;
};

TEST_P(DiskFullTest, FullDeviceRaisesDiskFullByTheTimeCloseFileReturns) {
    const fs::path full = Dir.Path() / "full";
    if (!MakeFullDevice(full))
        GTEST_SKIP() << "needs root to make a device node";
    // Taken before the file is opened; the same number at the end shows that the failure gave the
    // descriptor back.
    const int freeBefore = LowestFreeDescriptor();
    vcl::TextFile f;
    vcl::AssignFile(f, full);
    // Covers the opening and all writes, and keeps the first error; the lines after it are not
    // written.
    Raised atWrite = InOutErrorOf([&] {
        GetParam().Open(f);
        if (GetParam().AsBytes) {
            std::string lines;
            for (int i = 0; i < GetParam().LineCount; ++i)
                lines += std::string(99, 'x') + "\r\n";
            WriteFilledWith(f, lines);
        } else {
            for (int i = 0; i < GetParam().LineCount; ++i)
                vcl::WriteLn(f, std::string(99, 'x'));
        }
    });
    Raised atClose = InOutErrorOf([&] { vcl::CloseFile(f); });

    const Raised diskFull{ENOSPC, "Disk full"};
    // When the lines fill the buffer, a write meets the full device, and that failure closes the
    // file, so CloseFile raises 103. A single line may fail at either place, but CloseFile must
    // not pass silently: it raises Disk full itself, or 103 after a write that did.
    if (GetParam().FillsBuffer) {
        EXPECT_EQ(atWrite, diskFull);
        EXPECT_EQ(atClose, FileNotOpen);
    } else {
        EXPECT_TRUE(atWrite == diskFull || atClose == diskFull) << atWrite.Message;
        EXPECT_NE(atClose, NothingRaised);
    }
    EXPECT_EQ(LowestFreeDescriptor(), freeBefore);
}

// One line stays in the buffer until the close, many force a write before it. The last two cases
// send the same bytes through WriteFilled, which has to report the failure in the same way.
INSTANTIATE_TEST_SUITE_P(
    TextFileTest, DiskFullTest,
    ::testing::Values(DiskFullCase{"RewriteOneLine", &vcl::Rewrite, 1, false},
                      DiskFullCase{"AppendOneLine", &vcl::Append, 1, false},
                      DiskFullCase{"RewriteManyLines", &vcl::Rewrite, 10000, true},
                      DiskFullCase{"AppendManyLines", &vcl::Append, 10000, true},
                      DiskFullCase{"RewriteOneLineAsBytes", &vcl::Rewrite, 1, false, true},
                      DiskFullCase{"RewriteManyLinesAsBytes", &vcl::Rewrite, 10000, true, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A filler that never ends is stopped by the first failed write, not called on.
TEST(WriteFilledTest, AFailedWriteStopsTheFiller) {
    TempDir dir;
    const fs::path full = dir.Path() / "full";
    if (!MakeFullDevice(full))
        GTEST_SKIP() << "needs root to make a device node";
    // Atomic because the filler runs on another thread than the one that reads the count.
    std::atomic<int> calls = 0;
    const vcl::TFill endless = [&](char* Out, std::size_t Capacity) {
        ++calls;
        std::memset(Out, 'x', Capacity);
        return Capacity;
    };
    vcl::TextFile f;
    vcl::AssignFile(f, full);
    vcl::Rewrite(f);
    EXPECT_EQ(InOutErrorOf([&] { vcl::WriteFilled(f, endless); }), (Raised{ENOSPC, "Disk full"}));
    const int callsAfterFailure = calls;
    // One chunk may be on its way to the file while the next is already being made, so two calls
    // are allowed; a third would mean that filling went on after the failure.
    EXPECT_LE(callsAfterFailure, 2) << "filled on after the failure";
    EXPECT_EQ(InOutErrorOf([&] { vcl::CloseFile(f); }), FileNotOpen);
}

TEST_F(TextFileTest, ShortWriteIsContinuedAndItsFailureRaisesDiskFull) {
    // With its line end this makes 200 bytes, twice the limit set below.
    const std::string line(198, 'y');
    vcl::TextFile f;
    vcl::AssignFile(f, PathOf("limited.txt"));
    vcl::Rewrite(f);
    vcl::WriteLn(f, line);
    {
        FileSizeLimited limit(100);
        // The first write takes 100 of the 200 bytes and reports no error, only a smaller count.
        // The failure comes from the second write, for the rest, so a short count must lead to
        // that second try.
        EXPECT_EQ(InOutErrorOf([&] { vcl::CloseFile(f); }), (Raised{EFBIG, "Disk full"}));
    }
    // Rewrite has emptied the file on opening and cuts nothing back afterwards, unlike Append, so
    // the 100 bytes stay.
    EXPECT_EQ(FileBytes(PathOf("limited.txt")), line.substr(0, 100));
}

// A user that permission bits apply to: they deny root nothing.
constexpr uid_t Nobody = 65534;

// Lets this thread reach files with the file-system user id Id until it goes; only root may
// take any id.
class FileSystemUser {
public:
    // setfsuid returns the previous id whether or not it worked. The second call asks for -1,
    // which is no valid id and changes nothing, just to read back which id now holds.
    explicit FileSystemUser(uid_t Id)
        : FSaved(static_cast<uid_t>(::setfsuid(Id)))
        , FSwitched(static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == Id) {}
    // Puts the old id back, also when the change did not work, where it alters nothing.
    ~FileSystemUser() { ::setfsuid(FSaved); }
    FileSystemUser(const FileSystemUser&) = delete;
    FileSystemUser& operator=(const FileSystemUser&) = delete;
    bool Switched() const { return FSwitched; }

private:
    // Declared before FSwitched, since members are initialized in this order: the first call must
    // make the change that the second one checks.
    uid_t FSaved;
    bool FSwitched;
};

TEST_F(TextFileTest, DeniedFolderRaisesFileAccessDenied) {
    // A folder that even its owner may not write to. Permission bits deny root nothing, so root
    // tries as Nobody, who is not the owner either.
    const fs::path denied = PathOf("denied");
    fs::create_directory(denied);
    fs::permissions(denied, fs::perms(0500));
    Raised raised = NothingRaised;
    {
        // Filled only for root; an ordinary user is already stopped by mode 0500 on a folder of
        // his own. The end of the block switches back.
        std::optional<FileSystemUser> nobody;
        if (::geteuid() == 0) {
            nobody.emplace(Nobody);
            if (!nobody->Switched())
                GTEST_SKIP() << "cannot change the file-system user id";
        }
        vcl::TextFile f;
        vcl::AssignFile(f, denied / "denied.txt");
        // The result is kept and compared outside the block, because Nobody could not look into
        // the folder to see whether a file was made.
        raised = InOutErrorOf([&] { vcl::Rewrite(f); });
    }
    EXPECT_EQ(raised, (Raised{EACCES, "File access denied"}));
    EXPECT_FALSE(fs::exists(denied / "denied.txt"));
}

TEST_F(TextFileTest, WritingOrClosingAFileThatIsNotOpenRaisesIOError103) {
    vcl::TextFile f;
    // First a file that has neither a name nor been opened, further down one that was closed
    // properly: both are simply not open.
    EXPECT_EQ(InOutErrorOf([&] { vcl::WriteLn(f, "x"); }), FileNotOpen);
    EXPECT_EQ(InOutErrorOf([&] { WriteFilledWith(f, "x"); }), FileNotOpen);
    EXPECT_EQ(InOutErrorOf([&] { vcl::CloseFile(f); }), FileNotOpen);

    vcl::AssignFile(f, PathOf("closed.txt"));
    vcl::Rewrite(f);
    vcl::CloseFile(f);
    EXPECT_EQ(InOutErrorOf([&] { vcl::WriteLn(f, "x"); }), FileNotOpen);
    EXPECT_EQ(InOutErrorOf([&] { WriteFilledWith(f, "x"); }), FileNotOpen);
    EXPECT_EQ(InOutErrorOf([&] { vcl::CloseFile(f); }), FileNotOpen);
    // The refused writes after the close must not have reached the file, nor wait anywhere to be
    // written later.
    EXPECT_EQ(FileBytes(PathOf("closed.txt")), "");
}

TEST_F(TextFileTest, OpeningOrAssigningAnOpenFileClosesItWithItsLinesFirst) {
    vcl::TextFile f;
    vcl::AssignFile(f, PathOf("first.txt"));
    vcl::Rewrite(f);
    vcl::WriteLn(f, "a");
    // f is still open with "a" in its buffer. Append has to close it first, so that the line is in
    // the file before its end is looked up.
    vcl::Append(f);
    vcl::WriteLn(f, "b");
    // A new name for an open file closes it as well; otherwise "b" would be lost or end up in the
    // second file.
    vcl::AssignFile(f, PathOf("second.txt"));
    vcl::Rewrite(f);
    vcl::WriteLn(f, "c");
    vcl::CloseFile(f);
    EXPECT_EQ(FileBytes(PathOf("first.txt")), "a\r\nb\r\n");
    EXPECT_EQ(FileBytes(PathOf("second.txt")), "c\r\n");
}

TEST_F(TextFileTest, MovedFileKeepsItsLinesAndDestructorReleasesTheDescriptor) {
    const int freeBefore = LowestFreeDescriptor();
    {
        vcl::TextFile f;
        vcl::AssignFile(f, PathOf("moved.txt"));
        vcl::Rewrite(f);
        vcl::WriteLn(f, "kept");
        // The open file moves to g with the line that is still in its buffer, and f is left not
        // open, so a write through it raises 103.
        vcl::TextFile g(std::move(f));
        EXPECT_EQ(InOutErrorOf([&] { vcl::WriteLn(f, "x"); }), FileNotOpen);
        vcl::CloseFile(g);

        vcl::TextFile dropped;
        vcl::AssignFile(dropped, PathOf("dropped.txt"));
        vcl::Rewrite(dropped);
        vcl::WriteLn(dropped, "never closed");
        // f takes over the open file together with its unwritten line, and the end of the block
        // destroys f without a CloseFile.
        f = std::move(dropped);
    }
    EXPECT_EQ(LowestFreeDescriptor(), freeBefore);
    EXPECT_EQ(FileBytes(PathOf("moved.txt")), "kept\r\n");
    // Destroying is not closing: the descriptor is released, but lines still in the buffer are
    // dropped and no error can be reported for them.
    EXPECT_EQ(FileBytes(PathOf("dropped.txt")), "");
}

TEST_F(TextFileTest, ExistenceChecksTellFilesFoldersAndOtherNamesApart) {
    WriteBytes(PathOf("file.txt"), "");
    fs::create_directory(PathOf("folder"));
    fs::create_symlink("file.txt", PathOf("link"));
    fs::create_symlink("folder", PathOf("folder-link"));
    struct Case {
        std::string Name;
        bool File, Folder, Anything;
    };
    // A link counts as what it points to, and /dev/null exists without being a file or a folder.
    // The last name is that of an existing file with a zero byte and an x behind it: passed on as
    // a C string it would end early and be found.
    const Case cases[] = {
        {PathOf("file.txt"), true, false, true},
        {PathOf("link"), true, false, true},
        {PathOf("folder"), false, true, true},
        {PathOf("folder-link"), false, true, true},
        {"/dev/null", false, false, true},
        {PathOf("missing.txt"), false, false, false},
        {"", false, false, false},
        {PathOf("file.txt").string() + std::string("\0x", 2), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(vcl::FileExists(c.Name), c.File);
        EXPECT_EQ(vcl::DirectoryExists(c.Name), c.Folder);
        EXPECT_EQ(vcl::NameExists(c.Name), c.Anything);
    }
}

TEST_F(TextFileTest, NameLongerThanItsLimitIsAnInvalidFilename) {
    // The limit itself is allowed: 255 characters pass and 256 do not.
    EXPECT_EQ(InOutErrorOf([] { vcl::CheckNameLength(std::string(255, 'n'), 255); }),
              NothingRaised);
    EXPECT_EQ(InOutErrorOf([] { vcl::CheckNameLength(std::string(256, 'n'), 255); }),
              (Raised{ENAMETOOLONG, "Invalid filename"}));
}

} // namespace

namespace {

std::vector<std::string> NamesIn(const fs::path& Folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder))
        names.push_back(entry.path().filename().string());
    // A folder lists its entries in no fixed order, so they are sorted for the comparison.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(TextFileTest, ReplacingWriteTakesThePlaceOfTheOldFileAndKeepsItsPermissions) {
    WriteBytes(PathOf("saved.txt"), "old\r\n");
    fs::permissions(PathOf("saved.txt"), fs::perms(0640));
    vcl::TextFile f;
    vcl::AssignFile(f, PathOf("saved.txt"));
    vcl::RewriteReplacing(f);
    vcl::WriteLn(f, "new");
    // Until the close, the old content is what the file holds.
    EXPECT_EQ(FileBytes(PathOf("saved.txt")), "old\r\n");
    vcl::CloseFile(f);
    EXPECT_EQ(FileBytes(PathOf("saved.txt")), "new\r\n");
    // The mode 0640 has to be copied to the new file: the one it would get by itself depends on
    // the process and not on the old file.
    EXPECT_EQ(fs::status(PathOf("saved.txt")).permissions(), fs::perms(0640));
    EXPECT_EQ(NamesIn(Dir.Path()), std::vector<std::string>{"saved.txt"});
}

TEST_F(TextFileTest, ReplacingWriteOfANewFileGivesItTheModeTheMaskLeaves) {
    // A new file is asked for with 0666, and the mask 027 takes away the group's write bit and all
    // bits of others, which leaves 0640.
    const mode_t saved = ::umask(027);
    vcl::TextFile f;
    vcl::AssignFile(f, PathOf("new.txt"));
    vcl::RewriteReplacing(f);
    vcl::CloseFile(f);
    // The mask can be read only by setting another, so this one call restores the saved mask and
    // returns the one in force until now.
    EXPECT_EQ(::umask(saved), mode_t{027}) << "the mask changed";
    EXPECT_EQ(fs::status(PathOf("new.txt")).permissions(), fs::perms(0640));
}

TEST_F(TextFileTest, ReplacingWriteThatFailsLeavesTheOldFileAndNoTemporary) {
    WriteBytes(PathOf("saved.txt"), "old bytes\r\n");
    vcl::TextFile f;
    vcl::AssignFile(f, PathOf("saved.txt"));
    vcl::RewriteReplacing(f);
    // 302 bytes with the line end, against a limit of 100 that is in force only during the close,
    // where the waiting line is written.
    vcl::WriteLn(f, std::string(300, 'n'));
    {
        FileSizeLimited limit(100);
        EXPECT_EQ(InOutErrorOf([&] { vcl::CloseFile(f); }), (Raised{EFBIG, "Disk full"}));
    }
    EXPECT_EQ(FileBytes(PathOf("saved.txt")), "old bytes\r\n");
    // The failed close must also remove the temporary file, which would otherwise stay beside the
    // old one.
    EXPECT_EQ(NamesIn(Dir.Path()), std::vector<std::string>{"saved.txt"});
}

TEST_F(TextFileTest, ReplacingWriteOfANewFileAbandonedBeforeCloseLeavesNothing) {
    {
        vcl::TextFile f;
        vcl::AssignFile(f, PathOf("never.txt"));
        vcl::RewriteReplacing(f);
        // The file goes at the end of the block without a CloseFile. The name never existed, so
        // the folder must be empty again, with neither the file nor a temporary in it.
        vcl::WriteLn(f, "dropped");
    }
    EXPECT_TRUE(NamesIn(Dir.Path()).empty());
}

TEST_F(TextFileTest, ReplacingWriteFaults) {
    const fs::path full = PathOf("full");
    if (!MakeFullDevice(full))
        GTEST_SKIP() << "needs root to make a device node";
    struct Case {
        std::string Name;
        Raised Expected;
    };
    const Case cases[] = {
        {PathOf("missing/saved.txt").string(), {ENOENT, "File not found"}},
        {full, {ENOSPC, "Disk full"}},
        {PathOf(std::string(300, 'x')).string(), {ENAMETOOLONG, "Invalid filename"}},
    };
    for (const Case& c : cases) {
        vcl::TextFile f;
        // The fault may come from any of the four calls; which one raises it is left open, and
        // only the first error counts.
        Raised raised = InOutErrorOf([&] {
            vcl::AssignFile(f, c.Name);
            vcl::RewriteReplacing(f);
            vcl::WriteLn(f, "line");
            vcl::CloseFile(f);
        });
        EXPECT_EQ(raised, c.Expected) << c.Name;
    }
    // A device is written in place, never replaced.
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(full)));
    EXPECT_EQ(NamesIn(Dir.Path()), std::vector<std::string>{"full"});
}

// Writes Lines to Name through RewriteReplacing, checking with BeforeClose what the folders
// hold while the lines wait for CloseFile.
void SaveReplacing(
    const fs::path& Name, const std::vector<std::string>& Lines,
    const std::function<void()>& BeforeClose = [] {}) {
    vcl::TextFile f;
    vcl::AssignFile(f, Name);
    vcl::RewriteReplacing(f);
    for (const std::string& line : Lines)
        vcl::WriteLn(f, line);
    // All lines are written but not yet closed: this is the moment when a temporary file can be
    // seen.
    BeforeClose();
    vcl::CloseFile(f);
}

// The temporary files anywhere below Folder.
std::vector<fs::path> TemporariesUnder(const fs::path& Folder) {
    std::vector<fs::path> found;
    // A temporary is known by its name starting with ".~", so these tests depend on that prefix.
    // Links to folders are not followed, which keeps a file from being listed twice.
    for (const auto& entry : fs::recursive_directory_iterator(Folder))
        if (entry.path().filename().string().starts_with(".~"))
            found.push_back(entry.path());
    return found;
}

struct LinkCase {
    const char* Name;
    // Makes the links inside the folder; returns them, the saved name first.
    std::function<std::vector<fs::path>(const fs::path& Dir)> Prepare;
    // The file at the end of the links, relative to the folder.
    fs::path Final;
    // False for a link whose target is still missing; there is then no old mode to compare.
    bool FinalExists = true;
};

std::ostream& operator<<(std::ostream& Out, const LinkCase& C) {
    return Out << C.Name;
}

class ReplacingThroughLinksTest : public TextFileTest,
                                  public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ReplacingThroughLinksTest, TheFileAtTheEndIsReplacedAndTheLinksStay) {
    const LinkCase& c = GetParam();
    const fs::path final = PathOf(c.Final.string());
    // Made before the links, because a link may be placed in one of these folders: in the chain
    // case b exists only as the parent of b/c.
    fs::create_directories(final.parent_path());
    if (c.FinalExists) {
        WriteBytes(final, "old\r\n");
        fs::permissions(final, fs::perms(0640));
    }
    const std::vector<fs::path> links = c.Prepare(Dir.Path());
    // What the links point to is noted before the save, so that a link replaced by another link
    // would show as well.
    std::vector<fs::path> targets;
    for (const fs::path& link : links)
        targets.push_back(fs::read_symlink(link));

    SaveReplacing(links.front(), {"new"}, [&] {
        const std::vector<fs::path> temporaries = TemporariesUnder(Dir.Path());
        // One temporary, in the folder of the final file and not in that of the link: a rename
        // works only within one file system, and a link may lead out of it.
        ASSERT_EQ(temporaries.size(), 1u);
        EXPECT_EQ(temporaries.front().parent_path(), final.parent_path());
    });

    EXPECT_EQ(FileBytes(final), "new\r\n");
    // symlink_status does not follow links, so this looks at the name itself and sees whether a
    // link was put there.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(final)));
    if (c.FinalExists) {
        EXPECT_EQ(fs::status(final).permissions(), fs::perms(0640));
    }
    for (std::size_t i = 0; i < links.size(); ++i) {
        ASSERT_TRUE(fs::is_symlink(links[i])) << links[i];
        EXPECT_EQ(fs::read_symlink(links[i]), targets[i]) << links[i];
    }
    EXPECT_TRUE(TemporariesUnder(Dir.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    TextFileTest, ReplacingThroughLinksTest,
    ::testing::Values(LinkCase{"LinkBesideItsFile",
                               [](const fs::path& Dir) {
                                   fs::create_symlink("saved.txt", Dir / "link");
                                   return std::vector<fs::path>{Dir / "link"};
                               },
                               "saved.txt"},
                      // Each relative target counts from the folder of the link that holds it.
                      LinkCase{
                          "ChainOfRelativeLinksAcrossFolders",
                          [](const fs::path& Dir) {
                              fs::create_directories(Dir / "a");
                              // Counted from the folder a, "../b/next" is b/next, and that link's
                              // "c/saved.txt", counted from b, is b/c/saved.txt. Counted from the
                              // first link's folder, the second step would look for a/c/saved.txt.
                              fs::create_symlink("../b/next", Dir / "a" / "link");
                              fs::create_symlink("c/saved.txt", Dir / "b" / "next");
                              return std::vector<fs::path>{Dir / "a" / "link", Dir / "b" / "next"};
                          },
                          "b/c/saved.txt"},
                      LinkCase{"AbsoluteLink",
                               [](const fs::path& Dir) {
                                   fs::create_symlink(Dir / "b" / "saved.txt", Dir / "link");
                                   return std::vector<fs::path>{Dir / "link"};
                               },
                               "b/saved.txt"},
                      LinkCase{"DanglingLinkCreatesItsFile",
                               [](const fs::path& Dir) {
                                   fs::create_directories(Dir / "a");
                                   fs::create_symlink("../b/new.txt", Dir / "a" / "link");
                                   return std::vector<fs::path>{Dir / "a" / "link"};
                               },
                               "b/new.txt", false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TextFileTest, ReplacingWriteThroughALinkLoopRaisesFileAccessDeniedAndChangesNothing) {
    fs::create_symlink("second", PathOf("first"));
    fs::create_symlink("first", PathOf("second"));
    // The two links point at each other, so following them never reaches a file. The system's
    // ELOOP is what must come out, before anything is created.
    EXPECT_EQ(InOutErrorOf([&] { SaveReplacing(PathOf("first"), {"new"}); }),
              (Raised{ELOOP, "File access denied"}));
    EXPECT_EQ(fs::read_symlink(PathOf("first")), "second");
    EXPECT_EQ(fs::read_symlink(PathOf("second")), "first");
    EXPECT_EQ(NamesIn(Dir.Path()), (std::vector<std::string>{"first", "second"}));
}

// In a folder that takes no new file, replacing is impossible; writing in place is what is left.
TEST_F(TextFileTest, ReplacingWriteInAFolderThatTakesNoNewFileWritesTheFileInPlace) {
    struct Case {
        const char* Name;
        fs::perms Mode;
        Raised Expected;
        const char* After;
    };
    const std::vector<Case> cases{
        {"writable.txt", fs::perms(0600), NothingRaised, "new\r\n"},
        {"read-only.txt", fs::perms(0400), Raised{EACCES, "File access denied"}, "old\r\n"},
    };
    // Nobody owns the folder and the files, and may write the folder's files but make none.
    for (const Case& c : cases) {
        WriteBytes(PathOf(c.Name), "old\r\n");
        fs::permissions(PathOf(c.Name), c.Mode);
        // A group of -1 leaves the group as it is. Giving a file away takes root, so other users
        // skip here.
        if (::chown(PathOf(c.Name).c_str(), Nobody, static_cast<gid_t>(-1)) != 0)
            GTEST_SKIP() << "cannot give files to another user";
    }
    ASSERT_EQ(::chown(Dir.Path().c_str(), Nobody, static_cast<gid_t>(-1)), 0);
    // Mode 0500 lets the owner list and enter the folder but add no name to it. Set only after the
    // files have been made and given away.
    fs::permissions(Dir.Path(), fs::perms(0500));
    std::vector<Raised> raised;
    {
        FileSystemUser nobody(Nobody);
        if (!nobody.Switched())
            GTEST_SKIP() << "cannot change the file-system user id";
        // The errors are collected under the other user id and compared afterwards, so that the
        // checks themselves run with the test's own rights.
        for (const Case& c : cases)
            raised.push_back(InOutErrorOf([&] { SaveReplacing(PathOf(c.Name), {"new"}); }));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(raised[i], cases[i].Expected) << cases[i].Name;
        // Writing in place is possible for the file with mode 0600. The one with 0400 refuses, and
        // its old bytes must then be untouched.
        EXPECT_EQ(FileBytes(PathOf(cases[i].Name)), cases[i].After) << cases[i].Name;
        EXPECT_EQ(fs::status(PathOf(cases[i].Name)).permissions(), cases[i].Mode);
    }
    EXPECT_EQ(NamesIn(Dir.Path()), (std::vector<std::string>{"read-only.txt", "writable.txt"}));
}

// The folder would let a file take its place, but the file itself may not be written.
TEST_F(TextFileTest, ReplacingWriteRefusesAFileThatMayNotBeWritten) {
    WriteBytes(PathOf("read-only.txt"), "old\r\n");
    fs::permissions(PathOf("read-only.txt"), fs::perms(0400));
    if (::chown(PathOf("read-only.txt").c_str(), Nobody, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "cannot give files to another user";
    // The folder has kept mode 0700 from mkdtemp, so its new owner may add and rename files in it.
    // A rename asks for rights on the folder only and would succeed, so the file's own mode 0400
    // has to be checked separately.
    ASSERT_EQ(::chown(Dir.Path().c_str(), Nobody, static_cast<gid_t>(-1)), 0);
    Raised raised = NothingRaised;
    {
        FileSystemUser nobody(Nobody);
        if (!nobody.Switched())
            GTEST_SKIP() << "cannot change the file-system user id";
        raised = InOutErrorOf([&] { SaveReplacing(PathOf("read-only.txt"), {"new"}); });
    }
    EXPECT_EQ(raised, (Raised{EACCES, "File access denied"}));
    EXPECT_EQ(FileBytes(PathOf("read-only.txt")), "old\r\n");
    EXPECT_EQ(NamesIn(Dir.Path()), std::vector<std::string>{"read-only.txt"});
}

// What Save As keeps of a file that a new file could not take over: each case prepares the old
// file and names what must be the same after.
struct KeptCase {
    const char* Name;
    // Makes the old file Name other in one way; false when this process may not.
    std::function<bool(const fs::path& Name)> Prepare;
    // Describes the property as text; the test takes it before and after the save and compares the
    // two.
    std::function<std::string(const fs::path& Name)> Kept;
};

std::ostream& operator<<(std::ostream& Out, const KeptCase& C) {
    return Out << C.Name;
}

std::string OwnerAndGroupOf(const fs::path& Name) {
    struct stat info;
    ::stat(Name.c_str(), &info);
    return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid);
}

std::string AccessListOf(const fs::path& Name) {
    char value[256];
    // The raw bytes of the attribute are enough, since they are only compared. A file with nothing
    // beyond its mode bits has no such attribute, and the call then returns a negative size.
    const ssize_t size = ::getxattr(Name.c_str(), "system.posix_acl_access", value, sizeof value);
    return size < 0 ? "none" : std::string(value, static_cast<std::size_t>(size));
}

// Whether Name and its second name share one file and what both show.
std::string LinkedNamesOf(const fs::path& Name) {
    const fs::path other = Name.parent_path() / "other-name.txt";
    // equivalent compares device and inode, so two files with the same content do not pass for
    // one.
    return std::string(fs::equivalent(Name, other) ? "one file: " : "two files: ") +
           FileBytes(Name) + " / " + FileBytes(other);
}

class SaveKeepsTest : public TextFileTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(SaveKeepsTest, WhatTheOldFileHad) {
    const KeptCase& c = GetParam();
    const fs::path saved = PathOf("saved.txt");
    WriteBytes(saved, "old\r\n");
    fs::permissions(saved, fs::perms(0640));
    if (!c.Prepare(saved))
        GTEST_SKIP() << "needs root (or the acl package) to prepare the old file";
    // Taken after Prepare, which may itself change the mode, as the set-id case and the access
    // list do.
    const std::string before = c.Kept(saved);
    // An access list's mask shows in the group's bits.
    const fs::perms mode = fs::status(saved).permissions();

    SaveReplacing(saved, {"new"});

    EXPECT_EQ(FileBytes(saved), "new\r\n");
    EXPECT_EQ(fs::status(saved).permissions(), mode);
    // This description contains the file's content, which the save changes: it read "old" before
    // and must read "new" under both names, still as one file. If the file had been replaced, the
    // other name would have kept the old one.
    if (std::string(c.Name) == "SecondHardLink")
        EXPECT_EQ(c.Kept(saved), "one file: new\r\n / new\r\n");
    else
        EXPECT_EQ(c.Kept(saved), before);
    EXPECT_TRUE(TemporariesUnder(Dir.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    TextFileTest, SaveKeepsTest,
    ::testing::Values(
        KeptCase{"OtherOwnerAndGroup",
                 [](const fs::path& Name) { return ::chown(Name.c_str(), Nobody, Nobody) == 0; },
                 OwnerAndGroupOf},
        KeptCase{"OtherGroup",
                 [](const fs::path& Name) {
                     return ::chown(Name.c_str(), static_cast<uid_t>(-1), Nobody) == 0;
                 },
                 OwnerAndGroupOf},
        KeptCase{"SecondHardLink",
                 [](const fs::path& Name) {
                     fs::create_hard_link(Name, Name.parent_path() / "other-name.txt");
                     return true;
                 },
                 LinkedNamesOf},
        KeptCase{"SetIdAndStickyBits",
                 [](const fs::path& Name) { return ::chmod(Name.c_str(), 07640) == 0; },
                 [](const fs::path& Name) {
                     struct stat info;
                     ::stat(Name.c_str(), &info);
                     return std::to_string(info.st_mode);
                 }},
        KeptCase{"AccessListEntry",
                 [](const fs::path& Name) {
                     const std::string command = "setfacl -m u:65534:rw '" + Name.string() + "'";
                     // Both must hold: a command that ends with 0, and an access list that can
                     // then be read back.
                     return std::system(command.c_str()) == 0 && AccessListOf(Name) != "none";
                 },
                 AccessListOf}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Runs Work in a child process that has become the user Nobody; its exit status.
int AsNobodyInAChild(const std::function<int()>& Work) {
    // A child is used because a process that has given up root cannot take it back.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user id is no longer root's, the group could not be
        // changed. 100 reports that switching failed, and 101 below that a signal ended the child.
        // _exit leaves out the exit handlers and stream buffers the child shares with its parent.
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(100);
        ::_exit(Work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// In a folder such as /tmp, a file of another user may not be replaced, only written.
TEST_F(TextFileTest, SaveInAStickyFolderWritesAnotherUsersOpenFileInPlace) {
    const fs::path sticky = PathOf("sticky");
    fs::create_directory(sticky);
    // mkdtemp made this folder with 0700; without more rights the other user could not even reach
    // the folder inside it.
    fs::permissions(Dir.Path(), fs::perms(0755));
    // Everyone may add files here, but the sticky bit lets only a file's owner, the folder's owner
    // or root rename or delete it.
    fs::permissions(sticky, fs::perms(01777));
    const fs::path saved = sticky / "shared.txt";
    WriteBytes(saved, "old\r\n");
    // Anyone may write the file, so writing in place is open to the child while replacing is not.
    fs::permissions(saved, fs::perms(0666));
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to another user";
    const std::string owner = OwnerAndGroupOf(saved);

    const int status = AsNobodyInAChild([&] {
        const Raised raised = InOutErrorOf([&] { SaveReplacing(saved, {"new"}); });
        // The error code becomes the exit status, so that the failure message below can name it.
        return raised == NothingRaised ? 0 : raised.Code;
    });

    EXPECT_EQ(status, 0) << "the child's error code";
    EXPECT_EQ(FileBytes(saved), "new\r\n");
    // Had a new file taken the place, it would belong to Nobody.
    EXPECT_EQ(OwnerAndGroupOf(saved), owner);
    EXPECT_EQ(fs::status(saved).permissions(), fs::perms(0666));
    EXPECT_EQ(NamesIn(sticky), std::vector<std::string>{"shared.txt"});
}

TEST_F(TextFileTest, SaveInPlaceThatFailsPartWayPutsTheOldBytesBackAndLeavesNoCopy) {
    const fs::path saved = PathOf("saved.txt");
    WriteBytes(saved, "old bytes\r\n");
    // A file of another owner is written in place.
    if (::chown(saved.c_str(), Nobody, Nobody) != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    vcl::TextFile f;
    vcl::AssignFile(f, saved);
    vcl::RewriteReplacing(f);
    vcl::WriteLn(f, std::string(300, 'n'));
    {
        FileSizeLimited limit(100);
        // 302 bytes must go into a file limited to 100, so the write in place breaks off with the
        // old content already overwritten.
        EXPECT_EQ(InOutErrorOf([&] { vcl::CloseFile(f); }), (Raised{EFBIG, "Disk full"}));
    }
    EXPECT_EQ(FileBytes(saved), "old bytes\r\n");
    EXPECT_EQ(OwnerAndGroupOf(saved), "65534:65534");
    // What was set aside of the old bytes for putting them back must be gone as well.
    EXPECT_EQ(NamesIn(Dir.Path()), std::vector<std::string>{"saved.txt"});
}

// A file written in place, dropped before CloseFile, gets its old bytes back.
TEST_F(TextFileTest, SaveInPlaceAbandonedBeforeCloseLeavesTheOldBytes) {
    const fs::path saved = PathOf("saved.txt");
    WriteBytes(saved, "old bytes\r\n");
    // A second name keeps the save from replacing the file, since that would part the two names;
    // it has to write in place. Unlike a change of owner, this needs no root.
    fs::create_hard_link(saved, PathOf("other-name.txt"));
    {
        vcl::TextFile f;
        vcl::AssignFile(f, saved);
        vcl::RewriteReplacing(f);
        // A line this long may reach the file before the close, so the destructor may have to put
        // old bytes back and not merely drop a buffer.
        vcl::WriteLn(f, std::string(100000, 'n'));
    }
    EXPECT_EQ(FileBytes(saved), "old bytes\r\n");
    EXPECT_EQ(NamesIn(Dir.Path()), (std::vector<std::string>{"other-name.txt", "saved.txt"}));
}

// What getfacl shows of Name's access list, its name left out.
std::string AccessListShown(const fs::path& Name) {
    const std::string command = "getfacl --omit-header --absolute-names '" + Name.string() + "'";
    std::string shown;
    // If the command cannot be started, the result stays empty, which the caller has to tell from
    // a real list.
    if (FILE* output = ::popen(command.c_str(), "r")) {
        char chunk[256];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, output)) > 0;)
            shown.append(chunk, got);
        ::pclose(output);
    }
    return shown;
}

// A folder's default access list is for new files: the new file that takes an old one's place
// must not bring an entry the old file did not have.
TEST_F(TextFileTest, SaveInAFolderWithADefaultAccessListKeepsTheOldFilesList) {
    const fs::path saved = PathOf("saved.txt");
    WriteBytes(saved, "old\r\n");
    fs::permissions(saved, fs::perms(0600));
    // Set on the folder after the old file was made, so that file has no entry for daemon, while
    // each file made there from now on starts with one.
    const std::string command = "setfacl -d -m u:daemon:rwx '" + Dir.Path().string() + "'";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "needs the acl package and a file system with access lists";
    const std::string before = AccessListShown(saved);
    // Without getfacl both readings would be empty and the comparison below would pass without
    // having compared anything.
    ASSERT_NE(before, "");

    SaveReplacing(saved, {"new"});

    EXPECT_EQ(FileBytes(saved), "new\r\n");
    EXPECT_EQ(AccessListShown(saved), before);
    EXPECT_EQ(fs::status(saved).permissions(), fs::perms(0600));
    EXPECT_EQ(NamesIn(Dir.Path()), std::vector<std::string>{"saved.txt"});
}

// Runs Work in a child process; its exit status, or 128 and the signal that ended it.
int ExitOfChild(const std::function<int()>& Work) {
    // The work may end its process by a signal, which must not take the test program along. On x86
    // Linux SIGXFSZ is 25, so such an end gives 128 + 25 = 153.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(Work());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The kernel signals a write past the file-size limit, and by default the signal ends the
// process: the files must take it for an error, without changing how the process handles it.
TEST_F(TextFileTest, AFileSizeLimitIsDiskFullNotTheEndOfTheProcess) {
    const fs::path journal = PathOf("journal.txt");
    const fs::path saved = PathOf("saved.txt");
    WriteBytes(journal, "one\r\n");
    WriteBytes(saved, "old\r\n");
    const Raised diskFull{EFBIG, "Disk full"};
    const int status = ExitOfChild([&] {
        // The default handling is set on purpose: under it a signal that gets through ends the
        // child and shows in the status.
        std::signal(SIGXFSZ, SIG_DFL);
        FileSizeLimited limit(100);
        vcl::TextFile f;
        vcl::AssignFile(f, journal);
        const Raised journalled = InOutErrorOf([&] {
            vcl::Append(f);
            vcl::WriteLn(f, std::string(200, 'j'));
            vcl::CloseFile(f);
        });
        const Raised replaced =
            InOutErrorOf([&] { SaveReplacing(saved, {std::string(200, 's')}); });
        // signal returns the handling that was in force until this call, so SIG_DFL means that the
        // saves have left it as it was set above.
        const bool handlingKept = std::signal(SIGXFSZ, SIG_DFL) == SIG_DFL;
        // Each check has a bit of its own, so a status of 3 means that both the journal and the
        // replacing save failed to raise the error.
        return (journalled == diskFull ? 0 : 1) | (replaced == diskFull ? 0 : 2) |
               (handlingKept ? 0 : 4);
    });
    EXPECT_EQ(status, 0) << "1: the journal, 2: Save As raised no Disk full; 4: the signal's "
                            "handling changed; 128 and more: ended by that signal";
    // The journal's 202 new bytes are cut back off, and the replaced file was never touched.
    EXPECT_EQ(FileBytes(journal), "one\r\n");
    EXPECT_EQ(FileBytes(saved), "old\r\n");
    EXPECT_EQ(NamesIn(Dir.Path()), (std::vector<std::string>{"journal.txt", "saved.txt"}));
}

} // namespace
