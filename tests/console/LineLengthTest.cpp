/*
 * Checks how MaxLineLength limits a console line: 0 lets a line of a megabyte through whole, other
 * values cut it by bytes, and the setting survives being stored and loaded. The writing tests run
 * once from the GUI thread and once from a worker. WriteLine returns only when the line is in the
 * pane, so the tests can read the pane and the files straight away. Limit, encoding and time stamp
 * are set before writing, since they shape the line as it is written.
 */
#include "HostedConsole.h"
#include "StoredConsole.h"
#include "TestFiles.h"

#include <console/Console.h>
#include <vcl/LineView.h>
#include <vcl/SysUtils.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace console;
using namespace vcl;

enum class Writer { Gui, Worker };

// A shown console, and a folder for its journal and saved files.
class LineLengthFixture : public HostedConsole {
protected:
    // Console is already used here, so the base class has to create it in its own constructor, not
    // in SetUp.
    LineLengthFixture() { Console->Show(); }
    TMemo& Pane() const { return *Window().Memo_Out; }
    std::string InFolder(const char* Leaf) const { return Folder.filePath(Leaf).toStdString(); }

    // Writes each of Writes, then WriteLn(Last), from By's thread; the line is shown once done.
    void WriteLine(Writer By, const std::vector<std::string>& Writes, const std::string& Last) {
        // Captures by reference, which is sound because the worker is joined before this function
        // returns. Each Write leaves the line open; the final WriteLn ends it.
        auto write = [&] {
            for (const std::string& text : Writes)
                Console->Write(text);
            Console->WriteLn(Last);
        };
        if (By == Writer::Gui)
            return write();
        std::thread worker(write);
        worker.join();
        // Called after the join, when every piece has been written, to bring the worker's text
        // into the pane.
        Console->Flush();
    }

    QTemporaryDir Folder;
};

class WholeLongLine : public LineLengthFixture, public ::testing::WithParamInterface<Writer> {};

TEST_P(WholeLongLine, ReachesPaneJournalSaveAsAndFindWhole) {
    Console->SetMaxLineLength(0);
    // Save As writes display lines: unwrapped, the line is one.
    Console->SetLineWrap(false);
    Console->SetJournal(InFolder("journal.txt"));
    Console->SetLogging(true);
    // The line is 1 MiB in two halves, one through Write and one through WriteLn, so joining the
    // pieces is tested too. "needle" takes the last 6 bytes, where any cut would lose it.
    const std::string head(512 * 1024, 'a');
    const std::string tail = std::string(512 * 1024 - 6, 'b') + "needle";
    WriteLine(GetParam(), {head}, tail);

    const std::string saved = head + tail + "\r\n";
    EXPECT_EQ(Pane().Text().size(), saved.size());
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of a megabyte.
    EXPECT_TRUE(Pane().Text() == saved);
    EXPECT_TRUE(FileBytes(InFolder("journal.txt")) == saved);
    Window().SaveContents(InFolder("saved.txt"));
    EXPECT_TRUE(FileBytes(InFolder("saved.txt")) == saved);
    ASSERT_TRUE(Console->Find("needle"));
    // The match starts at 1048576 - 6 = 1048570.
    EXPECT_EQ(Pane().SelStart(), static_cast<int>(head.size() + tail.size() - 6));
}

INSTANTIATE_TEST_SUITE_P(ThreadsAndGui, WholeLongLine,
                         ::testing::Values(Writer::Gui, Writer::Worker), [](const auto& Info) {
                             return Info.param == Writer::Gui ? "Gui" : "Worker";
                         });

// One line to write and what must remain of it. Writes and Last form a single line, and
// MaxLineLength counts the bytes of the whole, time stamp included.
struct CutCase {
    const char* Name;
    TTextEncoding Encoding;
    int MaxLineLength;
    bool TimeStamp;
    std::vector<std::string> Writes;
    std::string Last;
    std::string Expected; // after the time stamp, when there is one
};

// Two bytes here and three in Euro, so "a" + Eacute + Euro is 6 bytes long.
const std::string Eacute = "\xC3\xA9";
const std::string Euro = "\xE2\x82\xAC";

// With a limit of 5, Latin-1 keeps exactly 5 bytes, two of them from the euro sign, while UTF-8
// drops the whole sign and keeps 3. A cut in a Write does not close the line: at limit 4, "ab" +
// Euro shrinks to "ab" and "c" still fits, but "a" + Euro fills all 4 bytes and "b" is lost. In
// the stamped case 11 of 20 bytes are left for text, so the stamp takes 9.
const CutCase CutCases[] = {
    {"DefaultCutsAt255", teLatin1, 255, false, {}, std::string(300, 'x'), std::string(255, 'x')},
    {"DefaultCutsTheJoinedLine",
     teLatin1,
     255,
     false,
     {std::string(200, 'w')},
     std::string(100, 'x'),
     std::string(200, 'w') + std::string(55, 'x')},
    {"ShortLineWhole", teLatin1, 255, false, {"ab"}, "cd", "abcd"},
    {"StampCountsInTheLength", teLatin1, 20, true, {}, std::string(30, 'x'), std::string(11, 'x')},
    {"Latin1CutsMidSequence",
     teLatin1,
     5,
     false,
     {},
     "a" + Eacute + Euro,
     "a" + Eacute + "\xE2\x82"},
    {"Utf8KeepsWholeCharacters", teUtf8, 5, false, {}, "a" + Eacute + Euro, "a" + Eacute},
    {"Utf8ExactFitWhole", teUtf8, 6, false, {}, "a" + Eacute + Euro, "a" + Eacute + Euro},
    {"Utf8CutInTheWriteText", teUtf8, 4, false, {"a" + Euro}, "b", "a" + Euro},
    {"Utf8WriteCutLeavesRoomForMore", teUtf8, 4, false, {"ab" + Euro}, "c", "abc"},
    {"Utf8DefaultAt255",
     teUtf8,
     255,
     false,
     {},
     std::string(254, 'a') + Eacute,
     std::string(254, 'a')},
};

class CutLines : public LineLengthFixture,
                 public ::testing::WithParamInterface<std::tuple<CutCase, Writer>> {};

TEST_P(CutLines, KeepAtMostMaxLineLengthBytes) {
    const auto& [c, by] = GetParam();
    Console->SetTextEncoding(c.Encoding);
    Console->SetTimeStamp(c.TimeStamp);
    Console->SetMaxLineLength(c.MaxLineLength);
    WriteLine(by, c.Writes, c.Last);
    const std::string shown = Pane().Text();
    // Shorter text would make the unsigned size() - 2 wrap around to a huge length.
    ASSERT_GE(shown.size(), 2u);
    // Takes off the CR LF, which does not count towards the limit: 255 kept bytes show as 257.
    const std::string line = shown.substr(0, shown.size() - 2);
    // Expected becomes part of a regular expression here, so a stamped case must not contain
    // characters special to one.
    if (c.TimeStamp)
        EXPECT_TRUE(std::regex_match(line, std::regex(TimeStampPattern() + c.Expected))) << line;
    else
        EXPECT_EQ(line, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(ThreadsAndGui, CutLines,
                         ::testing::Combine(::testing::ValuesIn(CutCases),
                                            ::testing::Values(Writer::Gui, Writer::Worker)),
                         [](const auto& Info) {
                             // Joins case and thread into one unique test name, such as
                             // ShortLineWholeWorker.
                             return std::string(std::get<0>(Info.param).Name) +
                                    (std::get<1>(Info.param) == Writer::Gui ? "Gui" : "Worker");
                         });

TEST(ConsoleMaxLineLength, IsStoredOnlyAwayFrom255AndLoadsBack) {
    const StoredConsole stored([](TConsole& Made) { Made.SetMaxLineLength(0); });
    EXPECT_EQ(stored.Before.find("MaxLineLength"), std::string::npos);
    EXPECT_NE(stored.After.find("    MaxLineLength = 0\n"), std::string::npos) << stored.After;
    TConsole* read = stored.Read;
    // Stops the test here if nothing was loaded, as read is dereferenced below.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->MaxLineLength(), 0);
    EXPECT_THROW(read->SetMaxLineLength(-1), Exception);
    // The refused -1 must leave the loaded 0 in place.
    EXPECT_EQ(read->MaxLineLength(), 0);
}

} // namespace
