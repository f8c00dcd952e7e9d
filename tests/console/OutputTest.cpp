/*
 * Checks what becomes of text written to a console: how it is composed into lines, shown in the
 * output pane and appended to the journal, and what is left when one of these steps fails. Write
 * gathers pending text, and WriteLn first echoes any unsent input and then finishes the line, pane
 * before journal. The failure tests set up a ModalAnswerer before they write, then write inside
 * RunAsEvent, so that the error's message box finds an answer. Faults are made with real files,
 * size limits and small mounts, and the limits and mounts last as long as the object that holds
 * them.
 */
#include "HostedConsole.h"
#include "ModalAnswerer.h"
#include "StoredConsole.h"
#include "TestEvents.h"
#include "TestFiles.h"

#include "LineViewWidget.h"
#include <console/Console.h>
#include <vcl/Application.h>
#include <vcl/Buttons.h>
#include <vcl/Guard.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace console;
using namespace vcl;
namespace fs = std::filesystem;

// The logical lines of a pane, however it wraps them.
std::vector<std::string> ShownLines(const TMemo& Pane) {
    std::vector<std::string> lines;
    const std::string text = Pane.Text();
    // Expects a CR LF after each line, the last one included: "a\r\nb\r\n" gives two lines, a lone
    // "\r\n" gives one empty line, and an empty pane gives none.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// A shown console on a host form, and a folder for its journal.
class OutputFixture : public HostedConsole {
protected:
    // The console is shown first because a hidden one drops the text written to it.
    OutputFixture() { Console->Show(); }
    TMemo& Pane() const { return *Window().Memo_Out; }
    std::string InFolder(const char* Leaf) const { return Folder.filePath(Leaf).toStdString(); }
    void StartLogging(const std::string& Journal) {
        Console->SetJournal(Journal);
        Console->SetLogging(true);
        // A failed assertion leaves this helper only; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(Console->Logging());
    }

    QTemporaryDir Folder;
};

// "<time> " in an expected line stands for a time stamp prefix.
struct LineCase {
    const char* Name;
    bool TimeStamp;
    // What stands in the input field, typed but not entered, when the line is written.
    std::string Unsent;
    std::vector<std::string> Writes;
    std::string WriteLnText;
    // Regular expressions, each of which has to match its whole line.
    std::vector<std::string> Expected;
};

class LineComposition : public OutputFixture, public ::testing::WithParamInterface<LineCase> {};

// Writes the parts, finishes the line, and compares the pane with the expected lines and the
// journal with the pane. The input field must end up empty without the unsent text having been
// treated as entered: no OnInputLine call and no new item in the field's list.
TEST_P(LineComposition, ShowsAndJournalsTheLinesAsComposed) {
    const LineCase& c = GetParam();
    const std::string journal = InFolder("journal.txt");
    StartLogging(journal);
    int inputLines = 0;
    Console->SetOnInputLine([&](TObject*, ConsoleString) { ++inputLines; });
    Console->SetTimeStamp(c.TimeStamp);
    Window().Edit_In->SetText(c.Unsent);

    for (const std::string& part : c.Writes)
        Console->Write(part);
    Console->WriteLn(c.WriteLnText);

    const std::vector<std::string> shown = ShownLines(Pane());
    // Asserted, since the loop below indexes Expected by the lines shown.
    ASSERT_EQ(shown.size(), c.Expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        std::string pattern = c.Expected[i];
        if (pattern.starts_with("<time> "))
            pattern.replace(0, 7, TimeStampPattern());
        EXPECT_TRUE(std::regex_match(shown[i], std::regex(pattern))) << shown[i];
        EXPECT_LE(shown[i].size(), ConsoleString::MaxLength);
    }
    // The bytes are the same in both places, time stamps, echoed input and CR LF line ends
    // included.
    EXPECT_EQ(FileBytes(journal), Pane().Text());
    EXPECT_TRUE(Console->PendingText().empty());
    // Flushed input is only shown and journalled.
    EXPECT_EQ(Window().Edit_In->Text(), "");
    EXPECT_EQ(inputLines, 0);
    EXPECT_EQ(Window().Edit_In->Items().Count(), 0);
}

const std::string A250(250, 'a');
const std::string C255(255, 'c');
const std::string D255(255, 'd');

// A line keeps 255 characters, prefixes included. So 250 a's leave room for five of the ten b's; a
// stamp takes 9 and leaves 246 c's, with the final e cut off; a stamp and "==>" together take 12
// and leave 243 d's. Echoed input is a line of its own, so there the e is not lost but follows on
// the next line, without a stamp.
INSTANTIATE_TEST_SUITE_P(
    Output, LineComposition,
    ::testing::Values(
        LineCase{"WrittenPartsMakeOneLine", false, "", {"abc", "def"}, "g", {"abcdefg"}},
        LineCase{"EmptyLine", false, "", {}, "", {""}},
        LineCase{"PendingTextKeepsItsFirst255", false, "", {A250}, "bbbbbbbbbb", {A250 + "bbbbb"}},
        LineCase{"StampedLine", true, "", {}, "coffee", {"<time> coffee"}},
        LineCase{"UnsentInputGoesFirstAndTakesTheStamp",
                 true,
                 "ab",
                 {},
                 "coffee",
                 {"<time> ==>ab", "coffee"}},
        LineCase{"UnsentInputWithoutStamps", false, "x", {}, "tea", {"==>x", "tea"}},
        LineCase{
            "StampedLineKeepsItsFirst255", true, "", {C255}, "e", {"<time> " + C255.substr(9)}},
        LineCase{"EchoedInputKeepsItsFirst255",
                 true,
                 D255,
                 {},
                 "e",
                 {"<time> ==>" + D255.substr(12), "e"}}),
    [](const ::testing::TestParamInfo<LineCase>& Info) { return std::string(Info.param.Name); });

// Without KeepInput, WriteLn would echo the unsent "pa" and empty the field, as the cases above
// show. Here two lines arrive in the middle of a word, and the word is echoed once, whole, when
// Return enters it.
TEST_F(OutputFixture, WithKeepInputLinesOfTheGuiThreadLeaveTheWordBeingTypedWhole) {
    Console->SetKeepInput(true);
    Console->SetTimeStamp(true);
    QLineEdit* field = Window().Edit_In->ComboBox()->lineEdit();
    QTest::keyClicks(field, "pa");
    Console->WriteLn("built");
    QTest::keyClicks(field, "rt");
    Console->WriteLn("started");
    EXPECT_EQ(field->text(), "part");
    QTest::keyClick(field, Qt::Key_Return);
    const std::vector<std::string> shown = ShownLines(Pane());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(std::regex_match(shown[0], std::regex(TimeStampPattern() + "built"))) << shown[0];
    EXPECT_TRUE(std::regex_match(shown[1], std::regex(TimeStampPattern() + "started"))) << shown[1];
    EXPECT_TRUE(std::regex_match(shown[2], std::regex(TimeStampPattern() + "==>part"))) << shown[2];
}

TEST(ConsoleKeepInput, IsStoredOnlyWhenTrueAndLoadsBack) {
    const StoredConsole stored([](TConsole& Made) { Made.SetKeepInput(true); });
    EXPECT_EQ(stored.Before.find("KeepInput"), std::string::npos);
    // Stored text names the property only once it is set, so a console left at its default adds
    // nothing to the form.
    EXPECT_NE(stored.After.find("    KeepInput = True\n"), std::string::npos) << stored.After;
    ASSERT_NE(stored.Read, nullptr);
    EXPECT_TRUE(stored.Read->KeepInput());
}

TEST_F(OutputFixture, AnInactiveConsoleDropsTheTextAndKeepsWhatWasPending) {
    Console->Hide();
    Console->Write("lost");
    Console->WriteLn("dropped");
    EXPECT_TRUE(Console->PendingText().empty());
    Console->Show();
    Console->Write("kept");
    Console->Hide();
    Console->WriteLn("dropped");
    // While hidden, WriteLn neither adds to the pending text nor finishes it, so "kept" is still
    // there for the next line written after Show.
    EXPECT_EQ(Console->PendingText(), ConsoleString("kept"));
    EXPECT_TRUE(ShownLines(Pane()).empty());

    Console->Show();
    Console->WriteLn("!");
    EXPECT_EQ(ShownLines(Pane()), std::vector<std::string>{"kept!"});
}

TEST_F(OutputFixture, TheJournalIsAppendedToAndCompleteAfterEveryLine) {
    const std::string journal = InFolder("journal.txt");
    // An end-of-file mark padding the old end is overwritten by the new lines.
    WriteBytes(journal, "old\r\n\x1a\x1a");
    StartLogging(journal);
    Console->WriteLn("one");
    // Read while logging is still on: the line must be in the file by the time WriteLn returns,
    // not when the journal is closed.
    EXPECT_EQ(FileBytes(journal), "old\r\none\r\n");
    Window().Edit_In->SetText("typed");
    Console->WriteLn("two");
    EXPECT_EQ(FileBytes(journal), "old\r\none\r\n==>typed\r\ntwo\r\n");
}

TEST_F(OutputFixture, WithLoggingOffNothingTouchesTheJournal) {
    const std::string journal = InFolder("journal.txt");
    StartLogging(journal);
    Console->WriteLn("logged");
    Console->SetLogging(false);
    // With the file gone, a later journal write could not pass unnoticed: it would have to fail or
    // make the file anew.
    fs::remove(journal);

    Window().Edit_In->SetText("typed");
    Console->WriteLn("not logged");
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(ShownLines(Pane()), (std::vector<std::string>{"logged", "==>typed", "not logged"}));
}

struct ScrollBarCase {
    const char* Name;
    bool Wrap;
    std::string Line;
    TScrollStyle Expected;
};

class ScrollBarAdjustment : public OutputFixture,
                            public ::testing::WithParamInterface<ScrollBarCase> {};

// The wrap is set on the pane and not through the console, which is why the console's LineWrap and
// its menu item are expected to stay on. Starting from ssVertical, ssBoth can only come from the
// line just written.
TEST_P(ScrollBarAdjustment, FollowsTheWidthOfTheLastDisplayLine) {
    const ScrollBarCase& c = GetParam();
    Pane().SetWordWrap(c.Wrap);
    Pane().SetScrollBars(ssVertical);
    Console->WriteLn(c.Line);
    EXPECT_EQ(Pane().ScrollBars(), c.Expected);
    // The console's own setting stays as it was.
    EXPECT_TRUE(Console->LineWrap());
    EXPECT_TRUE(Window().MainMenu_Options_LineWrap->Checked());
}

INSTANTIATE_TEST_SUITE_P(
    Output, ScrollBarAdjustment,
    ::testing::Values(ScrollBarCase{"NarrowLine", false, "ok", ssVertical},
                      ScrollBarCase{"WideLine", false, std::string(100, 'W'), ssBoth},
                      // Wrapped, the last display line fits.
                      ScrollBarCase{"WideLineWrapped", true, std::string(100, 'W'), ssVertical}),
    [](const ::testing::TestParamInfo<ScrollBarCase>& Info) {
        return std::string(Info.param.Name);
    });

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        // Returning false lets the event go on to the widget, so counting does not change what is
        // painted.
        return false;
    }
};

struct FollowCase {
    const char* Name;
    // A change that is expected to send the pane back to its first line.
    std::function<void(TConsole&)> Change;
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const FollowCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class PaneFollowing : public OutputFixture, public testing::WithParamInterface<FollowCase> {};

// Moves the view away from the end by a change of style or wrap and checks that the lines written
// next bring it back there.
TEST_P(PaneFollowing, ShowsTheLastLineAgainWithTheNextLineAfterAChangeReturnedToTheStart) {
    TMemo& pane = Pane();
    for (int i = 1; i <= 100; ++i)
        Console->WriteLn(("line " + std::to_string(i)).c_str());
    GetParam().Change(*Console);
    // Were the pane still at its end, the rest of the test would prove nothing.
    ASSERT_EQ(pane.TopLine(), 0) << "a style or wrap change returns to the start";
    for (int i = 101; i <= 150; ++i)
        Console->WriteLn(("line " + std::to_string(i)).c_str());
    const auto* view = static_cast<const QAbstractScrollArea*>(pane.Widget());
    const int rows = view->viewport()->height() / pane.Widget()->fontMetrics().lineSpacing();
    EXPECT_EQ(pane.TopLine(), pane.Lines()->Count() - rows);
    EXPECT_EQ(pane.Lines()->Strings(pane.Lines()->Count() - 1), "line 150");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PaneFollowing,
    testing::Values(FollowCase{"StayOnTop", [](TConsole& C) { C.SetStayOnTop(false); }},
                    FollowCase{
                        "LineWrapFromTheMenu",
                        [](TConsole& C) { C.ConsoleForm()->MainMenu_Options_LineWrap->Click(); }},
                    FollowCase{"LineWrapFromTheToolButton",
                               [](TConsole& C) { C.ConsoleForm()->SpeedButton_LineWrap->Click(); }},
                    FollowCase{"LineWrapFromTheHost", [](TConsole& C) { C.SetLineWrap(false); }}));

TEST_F(OutputFixture, AdjustingRepaintsThePaneAndKeepsItsViewAndSelection) {
    // Laid out first, so that the pane follows the lines that come.
    QCoreApplication::processEvents();
    for (int i = 0; i < 100; ++i)
        Console->WriteLn("line " + std::to_string(i));
    Pane().SetSelStart(12);
    Pane().SetSelLength(5);
    const int top = Pane().TopLine();
    ASSERT_GT(top, 0);
    // Paints still pending from the lines are done before the counter goes in, so they are not
    // counted.
    QCoreApplication::processEvents();
    QWidget* viewport = static_cast<QAbstractScrollArea*>(Pane().Widget())->viewport();
    PaintCounter counter;
    viewport->installEventFilter(&counter);

    Window().AdjustOutput();
    // Has the pending frame painted now instead of waiting for it to come by itself.
    static_cast<vcl::LineViewWidget*>(Pane().Widget())->PaintPendingFrame();
    QCoreApplication::processEvents();
    viewport->removeEventFilter(&counter);
    EXPECT_GE(counter.Paints, 1);
    EXPECT_EQ(Pane().TopLine(), top);
    EXPECT_EQ(Pane().SelStart(), 12);
    EXPECT_EQ(Pane().SelLength(), 5);
}

// A small file system of its own, unmounted when it goes.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& Folder)
        : FFolder(Folder) {
        fs::create_directory(Folder);
        // Mounting needs privileges; when it is refused, FMounted stays false and the tests that
        // need the mount skip themselves. The size of 8 KiB makes two pages of 4 KiB.
        FMounted = ::mount("tmpfs", Folder.c_str(), "tmpfs", 0, "size=8k") == 0;
    }
    ~SmallFileSystem() {
        // MNT_DETACH takes the mount out of the tree even while a file on it is still open, so the
        // folder can be removed afterwards.
        if (FMounted)
            ::umount2(FFolder.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return FMounted; }

private:
    std::string FFolder;
    bool FMounted = false;
};

// Breaks a journal that logged its first line for good: what it returns holds the fault
// until it goes.
struct JournalFault {
    const char* Name;
    // A null result means that the fault cannot be made here. The shared_ptr<void> remembers how
    // to destroy what it was made from, so one type can hold a size limit, a mount or nothing of
    // interest.
    std::function<std::shared_ptr<void>(TConsole&, const std::string& Journal)> Break;
    const char* Message;
};
void PrintTo(const JournalFault& C, std::ostream* Out) {
    *Out << C.Name;
}

class JournalFaults : public OutputFixture, public ::testing::WithParamInterface<JournalFault> {};

// The line that meets the fault has already reached the pane, so it counts as written: it is
// shown, its pending text is gone, and only the steps after the journal are left out. Logging
// turns itself off, which is why the next lines raise nothing although the journal is still
// broken.
TEST_P(JournalFaults, RaiseOnceAndStopLoggingWhileThePaneShowsEachLineOnce) {
    const JournalFault& c = GetParam();
    const std::string journal = InFolder("journal.txt");
    StartLogging(journal);
    Console->WriteLn("one");
    // Held to the end of the test, so the fault also lasts through the lines written after the
    // message.
    const std::shared_ptr<void> fault = c.Break(*Console, journal);
    if (!fault)
        GTEST_SKIP() << "cannot make the fault here (needs root)";
    // A wide line that would bring the horizontal scroll bar, were the line finished.
    Pane().SetWordWrap(false);
    Pane().SetScrollBars(ssVertical);
    const std::string wide(100, 'W');

    ModalAnswerer answerer;
    // Set up before the line is written, since the message box is modal and has to be answered
    // while the event is still running.
    auto seen = answerer.AcceptMessageBox();
    RunAsEvent([&] { Console->WriteLn(wide); });
    ASSERT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Text.toStdString(), c.Message);
    EXPECT_EQ(seen->Icon, QMessageBox::Critical);
    EXPECT_EQ(seen->Title.toStdString(), Application->Title());
    // The wide line did not bring the horizontal bar as it does in ScrollBarAdjustment: the error
    // left WriteLn before it adjusted the pane.
    EXPECT_EQ(Pane().ScrollBars(), ssVertical);
    EXPECT_TRUE(Console->PendingText().empty());
    EXPECT_FALSE(Console->Logging());
    // The logging button offers to start again, just as it does before logging begins.
    EXPECT_EQ(Window().SpeedButton_File_Logging->Hint(), Window().SpeedButton_StartLogging->Hint());
    Window().MainMenu_FileClick(nullptr);
    EXPECT_TRUE(Window().MainMenu_File_StartLogging->Enabled());
    EXPECT_FALSE(Window().MainMenu_File_StopLogging->Enabled());

    // The lines after it raise nothing, and each line is shown once.
    auto next = answerer.AcceptMessageBox();
    RunAsEvent([&] {
        Console->WriteLn("three");
        Console->WriteLn("four");
    });
    EXPECT_FALSE(next->Shown) << next->Text.toStdString();
    EXPECT_EQ(ShownLines(Pane()), (std::vector<std::string>{"one", wide, "three", "four"}));
}

INSTANTIATE_TEST_SUITE_P(
    Output, JournalFaults,
    ::testing::Values(
        JournalFault{"FileRemoved",
                     [](TConsole&, const std::string& Journal) -> std::shared_ptr<void> {
                         fs::remove(Journal);
                         // There is nothing to undo; any pointer that is not null says that the
                         // fault was made.
                         return std::make_shared<int>();
                     },
                     "File not found."},
        JournalFault{"FolderInItsPlace",
                     [](TConsole&, const std::string& Journal) -> std::shared_ptr<void> {
                         fs::remove(Journal);
                         // A folder cannot be opened for writing, which is reported as a denied
                         // access and not as a missing file.
                         fs::create_directory(Journal);
                         return std::make_shared<int>();
                     },
                     "File access denied."},
        JournalFault{"FileSizeLimit",
                     [](TConsole&, const std::string& Journal) -> std::shared_ptr<void> {
                         // The limit equals the present size, so not one more byte fits.
                         return std::make_shared<FileSizeLimited>(fs::file_size(Journal));
                     },
                     "Disk full."},
        JournalFault{"SmallFileSystemFull",
                     [](TConsole& C, const std::string& Journal) -> std::shared_ptr<void> {
                         const std::string folder = fs::path(Journal).parent_path() / "small";
                         auto small = std::make_shared<SmallFileSystem>(folder);
                         if (!small->Mounted())
                             return nullptr;
                         // The journal moves to the small file system before the filler takes the
                         // space there. The filler is larger than the whole file system, so its
                         // write runs until nothing is left.
                         C.SetJournal(folder + "/journal.txt");
                         // Takes every page the file system has left.
                         std::ofstream(folder + "/filler") << std::string(64 * 1024, 'f');
                         // Keeps the file system mounted until the test lets go of the fault.
                         return small;
                     },
                     "Disk full."}),
    [](const ::testing::TestParamInfo<JournalFault>& Info) {
        return std::string(Info.param.Name);
    });

// WriteLn handles two lines here, the echo and then its own, and the fault strikes at the first.
// The echo counts as shown and is not repeated, while the text of the second never reached the
// pane and stays pending.
TEST_F(OutputFixture,
       AJournalFaultWhileFlushingInputEndsTheLineBeforeItsTextAndEchoesTheInputOnce) {
    const std::string journal = InFolder("journal.txt");
    StartLogging(journal);
    fs::remove(journal);
    Window().Edit_In->SetText("ab");

    ModalAnswerer answerer;
    auto seen = answerer.AcceptMessageBox();
    RunAsEvent([&] { Console->WriteLn("x"); });
    ASSERT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Text.toStdString(), "File not found.");
    // The echo is in the pane, so the input line is emptied; the line never got there.
    EXPECT_EQ(ShownLines(Pane()), std::vector<std::string>{"==>ab"});
    EXPECT_EQ(Window().Edit_In->Text(), "");
    // Unlike in JournalFaults, where the failing line was itself in the pane and so left nothing
    // pending.
    EXPECT_EQ(Console->PendingText(), ConsoleString("x"));
    EXPECT_FALSE(Console->Logging());

    // The file has to exist again before logging can go on. It then gets the pending x joined to
    // the y, but not the echo, which belonged to the line that failed.
    WriteBytes(journal, "");
    Console->SetLogging(true);
    Console->WriteLn("y");
    EXPECT_EQ(ShownLines(Pane()), (std::vector<std::string>{"==>ab", "xy"}));
    EXPECT_EQ(FileBytes(journal), "xy\r\n");
}

// The pane comes before the journal, so a line that the pane refuses must not turn up in the
// journal either. Its text stays pending and opens the next line.
TEST_F(OutputFixture, AFullPaneStopsTheLineBeforeTheJournal) {
    const std::string journal = InFolder("journal.txt");
    StartLogging(journal);
    Console->WriteLn("one");
    const std::size_t capacity = Pane().Capacity();
    // Three characters are enough for "two" but not for its CR LF as well.
    Pane().SetCapacity(static_cast<std::size_t>(Pane().GetTextLen()) + 3);

    ModalAnswerer answerer;
    auto seen = answerer.AcceptMessageBox();
    RunAsEvent([&] { Console->WriteLn("two"); });
    ASSERT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Text.toStdString(), "Unable to insert a line.");
    EXPECT_EQ(seen->Icon, QMessageBox::Critical);
    EXPECT_EQ(seen->Title.toStdString(), Application->Title());
    EXPECT_EQ(ShownLines(Pane()), std::vector<std::string>{"one"});
    EXPECT_EQ(FileBytes(journal), "one\r\n");
    EXPECT_EQ(Console->PendingText(), ConsoleString("two"));

    Pane().SetCapacity(capacity);
    Console->WriteLn("three");
    EXPECT_EQ(ShownLines(Pane()), (std::vector<std::string>{"one", "twothree"}));
    EXPECT_EQ(FileBytes(journal), "one\r\ntwothree\r\n");
}

TEST_F(OutputFixture, ADeviceBoundAsJournalIsNotRecreated) {
    // Binding a pipe would wait for a reader if it were opened to be created.
    const std::string pipe = InFolder("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    Console->SetJournal(pipe);
    EXPECT_TRUE(Console->JournalAssigned());
    EXPECT_EQ(Console->Journal(), ConsoleString(pipe));
    // Still a pipe, so binding did not put a plain file in its place.
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// Leaves a journal room for RoomLeft more bytes only; returns what gives it room again.
using FillUp = std::function<std::function<void()>(const std::string& Journal, int RoomLeft)>;

struct PartWayFault {
    const char* Name;
    // Whether the journal's folder is a mounted SmallFileSystem or a plain folder.
    bool OnSmallFileSystem;
    FillUp Fill;
};

void PrintTo(const PartWayFault& C, std::ostream* Out) {
    *Out << C.Name;
}

class JournalFullPartWay : public OutputFixture,
                           public ::testing::WithParamInterface<PartWayFault> {
protected:
    // Members of this class are destroyed before those of its base, so the mount is gone by the
    // time Folder removes its directory.
    std::unique_ptr<SmallFileSystem> Small;
};

// The journal holds whole lines only: the one cut short is taken back off before the error.
TEST_P(JournalFullPartWay, LeavesOnlyWholeLinesAndTheNextLineWhole) {
    const PartWayFault& c = GetParam();
    const std::string folder = InFolder("journal");
    if (c.OnSmallFileSystem) {
        Small = std::make_unique<SmallFileSystem>(folder);
        if (!Small->Mounted())
            GTEST_SKIP() << "mounting a tmpfs is not permitted here (needs root)";
    } else {
        fs::create_directory(folder);
    }
    const std::string journal = folder + "/journal.txt";
    // Earlier lines that bring the journal, with one more line, to 40 bytes short of 4 KiB,
    // the size of a page of the small file system.
    constexpr int RoomLeft = 40;
    // That is 4096 - 40 - 5 = 4051 bytes. The loop adds lines of 40 bytes up to 4000, and the last
    // line fills the other 51 with 49 e's and a CR LF. Stopping while at least 40 bytes are
    // missing keeps the length of that last line from going below zero.
    const std::size_t earlierSize = 4096 - RoomLeft - std::string("one\r\n").size();
    std::string earlier;
    while (earlier.size() + 80 <= earlierSize)
        earlier += std::string(38, 'e') + "\r\n";
    earlier += std::string(earlierSize - earlier.size() - 2, 'e') + "\r\n";
    WriteBytes(journal, earlier);
    StartLogging(journal);
    Console->WriteLn("one");
    // With its CR LF this line takes 102 bytes, of which 40 fit, so the write starts well and
    // fails part way.
    const std::string wide(100, 'W');
    const std::function<void()> repair = c.Fill(journal, RoomLeft);

    ModalAnswerer answerer;
    auto seen = answerer.AcceptMessageBox();
    RunAsEvent([&] { Console->WriteLn(wide); });
    ASSERT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Text.toStdString(), "Disk full.");
    // Not even the 40 bytes that did fit remain.
    EXPECT_EQ(FileBytes(journal), earlier + "one\r\n");
    EXPECT_TRUE(Console->PendingText().empty());

    // Logging stopped at the fault; once started again, the next line goes in whole.
    repair();
    Console->SetLogging(true);
    Console->WriteLn("three");
    // The wide line is in the pane, which took it before the journal failed, but it is not written
    // to the journal later.
    EXPECT_EQ(ShownLines(Pane()), (std::vector<std::string>{"one", wide, "three"}));
    EXPECT_EQ(FileBytes(journal), earlier + "one\r\nthree\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Output, JournalFullPartWay,
    ::testing::Values(
        PartWayFault{"FileSizeLimit", false,
                     [](const std::string& Journal, int RoomLeft) -> std::function<void()> {
                         // The journal has 4056 bytes by now, so the limit comes to 4096. A
                         // shared_ptr is used because std::function needs a callable that can be
                         // copied.
                         auto limit = std::make_shared<FileSizeLimited>(
                             static_cast<rlim_t>(fs::file_size(Journal)) + RoomLeft);
                         // The returned function owns the limit, which therefore holds until the
                         // test calls it; mutable allows the reset.
                         return [limit]() mutable { limit.reset(); };
                     }},
        // The journal's last page has RoomLeft bytes free; another file takes the other page.
        PartWayFault{"FullFileSystem", true,
                     [](const std::string& Journal, int) -> std::function<void()> {
                         const std::string filler = fs::path(Journal).parent_path() / "filler";
                         // Asks for two pages where only one is free, so the journal is left with
                         // the rest of its own page.
                         WriteBytes(filler, std::string(8192, 'f'));
                         // Removing the filler frees its page, and the journal can grow past 4 KiB
                         // again.
                         return [filler] { fs::remove(filler); };
                     }}),
    [](const ::testing::TestParamInfo<PartWayFault>& Info) {
        return std::string(Info.param.Name);
    });

} // namespace
