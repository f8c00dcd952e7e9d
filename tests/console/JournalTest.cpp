/*
 * Exercises a console's journal, the text file that shown lines are appended to: binding it,
 * logging to it, stopping, and refusing bad names. The tests act through properties, menu items,
 * speed buttons, typed input or a loaded form definition, then compare the journal's bytes with
 * the console's state and its controls. Modal windows block the call that opens them, so their
 * answers are queued on Answerer beforehand, and a Pending count of zero afterwards proves that
 * they were used. Journals lie in a temporary folder belonging to the fixture, so tests share no
 * files.
 */
#include "HostedConsole.h"
#include "ModalAnswerer.h"
#include "TestEvents.h"
#include "TestFiles.h"

#include <console/Console.h>
#include <vcl/Application.h>
#include <vcl/Buttons.h>
#include <vcl/FormReader.h>
#include <vcl/Guard.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>
#include <vcl/SysUtils.h>
#include <vcl/TimeOfDay.h>
#include <vcl/TypInfo.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

namespace {

using namespace console;
using namespace vcl;

// A host form owning one console, and a folder for its journals.
class JournalFixture : public HostedConsole {
protected:
    // The file dialog's title ends with this caption, so the title test depends on it.
    JournalFixture() { Console->SetCaption("Journal Console"); }
    // A fatal assertion cannot stand in a constructor; failing here also keeps the test body from
    // running.
    void SetUp() override { ASSERT_TRUE(Folder.isValid()); }

    // Only composes the path and creates nothing, so it also serves for names that must not exist
    // yet or whose folder is missing.
    std::string FileIn(const std::string& Name) const {
        return Folder.filePath(QString::fromStdString(Name)).toStdString();
    }
    // Binds the journal to Name and starts logging, as a host does.
    void LogTo(const std::string& Name) {
        // The journal must come first: turning logging on with none bound opens the file dialog,
        // and no answer is queued for it here.
        Console->SetJournal(Name);
        Console->SetLogging(true);
        ASSERT_TRUE(Console->Logging());
    }
    // The toggle wears the look of the action its next click performs, so Source is the Stop
    // button while logging and the Start button otherwise.
    void ExpectLoggingButton(bool Enabled, const TSpeedButton& Source) const {
        const TSpeedButton& button = *Window().SpeedButton_File_Logging;
        EXPECT_EQ(button.Enabled(), Enabled);
        EXPECT_TRUE(button.Glyph() == Source.Glyph());
        EXPECT_EQ(button.Hint(), Source.Hint());
    }
    // Types Text into the input line and presses Enter.
    void Submit(const char* Text) const {
        // The keys go to the combo box's inner line edit, so text and Enter arrive as real key
        // events instead of a call to the echoing method.
        QLineEdit* edit = Window().Edit_In->ComboBox()->lineEdit();
        QTest::keyClicks(edit, Text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Deletes the folder and the journals in it when the fixture is destroyed.
    QTemporaryDir Folder;
    ModalAnswerer Answerer;
};

// Content is what the file must hold after binding. It is written beforehand only if Exists is
// set, so a case without a file needs an empty Content.
struct AssignCase {
    const char* Name;
    bool Exists;
    const char* Content;
};
// GoogleTest finds this by argument-dependent lookup and prints a failing case by its name.
void PrintTo(const AssignCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class AssignJournalCommand : public JournalFixture,
                             public ::testing::WithParamInterface<AssignCase> {};

TEST_P(AssignJournalCommand, BindsTheChosenFileKeepingWhatItHoldsAndLeavesLoggingOff) {
    const AssignCase& c = GetParam();
    const std::string name = FileIn("journal.log");
    // Without an existing file, the assignment itself has to create it, which the FileExists check
    // below relies on.
    if (c.Exists)
        WriteBytes(name, c.Content);
    Answerer.AcceptFileDialog(QString::fromStdString(name));
    Window().MainMenu_File_AssignJournal->Click();
    EXPECT_EQ(Answerer.Pending(), 0);
    EXPECT_EQ(Console->Journal().str(), name);
    EXPECT_TRUE(Console->JournalAssigned());
    EXPECT_FALSE(Console->Logging());
    ASSERT_TRUE(FileExists(name));
    // Binding neither truncates the file nor completes its last line.
    EXPECT_EQ(FileBytes(name), c.Content);
    EXPECT_TRUE(Window().MainMenu_File_StartLogging->Enabled());
    EXPECT_FALSE(Window().MainMenu_File_StopLogging->Enabled());
    ExpectLoggingButton(true, *Window().SpeedButton_StartLogging);

    // Lines go after what the file held.
    Console->Show();
    Window().MainMenu_File_StartLogging->Click();
    Console->WriteLn("next");
    // No line break is put in between: the second case ends as "old line\r\nno line endnext\r\n".
    EXPECT_EQ(FileBytes(name), std::string(c.Content) + "next\r\n");
}

// The generator turns Name into part of the test's name, so it may hold only letters, digits and
// underscores and must differ between cases.
INSTANTIATE_TEST_SUITE_P(Journal, AssignJournalCommand,
                         ::testing::Values(AssignCase{"NewFileIsCreatedEmpty", false, ""},
                                           AssignCase{"ExistingFileKeepsItsContent", true,
                                                      "old line\r\nno line end"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(JournalFixture, TheQuestionIsTheTitledModalFileDialogWithTheWindowHiddenMeanwhile) {
    for (bool shownBefore : {false, true}) {
        SCOPED_TRACE(shownBefore ? "window shown before" : "window hidden before");
        if (shownBefore)
            Console->Show();
        QString title;
        // These three start as the opposite of what is expected, so a callback that never ran
        // fails the checks.
        bool fileDialog = false;
        bool applicationModal = false;
        bool windowVisible = true;
        // Runs while the dialog is open and Click has not yet returned, the only moment when its
        // title, its modality and the hidden window can be seen. The results are copied out and
        // checked after the click.
        Answerer.Then([&](QWidget* Modal) {
            auto* dialog = qobject_cast<QFileDialog*>(Modal);
            fileDialog = dialog != nullptr;
            title = Modal->windowTitle();
            applicationModal = Modal->windowModality() == Qt::ApplicationModal;
            windowVisible = Window().Widget()->isVisible();
            // Closing counts as cancelling, and it lets the blocked Click return.
            Modal->close();
        });
        Window().SpeedButton_File_AssignJournal->Click();
        EXPECT_EQ(Answerer.Pending(), 0);
        EXPECT_TRUE(fileDialog);
        EXPECT_EQ(title, "Assign Journal for Journal Console");
        EXPECT_TRUE(applicationModal);
        EXPECT_FALSE(windowVisible);
        // The window's own show: visible afterwards, Active as it was.
        EXPECT_TRUE(Window().Visible());
        EXPECT_EQ(Console->Active(), shownBefore);
        // Cancelling changes nothing.
        EXPECT_FALSE(Console->JournalAssigned());
        EXPECT_TRUE(Console->Journal().empty());
        EXPECT_TRUE(QDir(Folder.path()).isEmpty());
        // The question leaves the window visible even if it was hidden before, so it is put away
        // again after each pass.
        Console->Hide();
    }
}

TEST_F(JournalFixture, TheQuestionsTitleKeepsTheFirst255CharactersOfTitleAndCaption) {
    const std::string caption(250, 'c');
    Console->SetCaption(caption);
    QString title;
    Answerer.Then([&](QWidget* Modal) {
        title = Modal->windowTitle();
        Modal->close();
    });
    Window().SpeedButton_File_AssignJournal->Click();
    EXPECT_EQ(Answerer.Pending(), 0);
    // The fixed part has 19 characters and the caption 250, 269 in all, so the last 14 are cut and
    // 236 of the caption's remain.
    EXPECT_EQ(title.toStdString(), ("Assign Journal for " + caption).substr(0, 255));
}

TEST_F(JournalFixture, WhileLoggingEveryShownLineIsAppendedExactlyAsShown) {
    const std::string name = FileIn("journal.log");
    Console->Show();
    Console->SetJournal(name);
    // Binding alone logs nothing: this line must be missing from the file.
    Console->WriteLn("before logging");
    Window().MainMenu_File_StartLogging->Click();
    EXPECT_TRUE(Console->Logging());
    ExpectLoggingButton(true, *Window().SpeedButton_StopLogging);

    Console->WriteLn("first");
    // Complete on disk after each line.
    EXPECT_EQ(FileBytes(name), "first\r\n");
    // Write leaves the line open, so the journal gets "abcd" as a single line once WriteLn ends
    // it.
    Console->Write("ab");
    Console->WriteLn("cd");
    Submit("typed");
    // Input typed but not sent is echoed before the next output line.
    QTest::keyClicks(Window().Edit_In->ComboBox()->lineEdit(), "unsent");
    Console->WriteLn("out");
    Console->WriteLn("");
    Console->SetInputMark("> ");
    // Even an empty input is echoed and logged, as the bare mark with a line end.
    Submit("");
    // The first two inputs carry the mark "==>" in force when they were echoed; only the last one
    // has the new "> ". The lone "\r\n" after "out" is the empty WriteLn.
    const std::string logged = "first\r\nabcd\r\n==>typed\r\n==>unsent\r\nout\r\n\r\n> \r\n";
    EXPECT_EQ(FileBytes(name), logged);

    Window().SpeedButton_File_Logging->Click();
    EXPECT_FALSE(Console->Logging());
    ExpectLoggingButton(true, *Window().SpeedButton_StartLogging);
    Console->WriteLn("not logged");
    // Echoed input is held back as well as output while logging is off.
    Submit("not logged either");
    EXPECT_EQ(FileBytes(name), logged);

    // The journal stayed bound while logging was off, so the toggle resumes without a question,
    // and "again" goes after the earlier lines.
    Window().SpeedButton_File_Logging->Click();
    EXPECT_TRUE(Console->Logging());
    Console->WriteLn("again");
    Window().MainMenu_File_StopLogging->Click();
    EXPECT_FALSE(Console->Logging());
    Console->WriteLn("stopped");
    EXPECT_EQ(FileBytes(name), logged + "again\r\n");
}

TEST_F(JournalFixture, TimeStampedLinesAreJournalledWithTheirStamps) {
    const std::string name = FileIn("stamped.log");
    Console->Show();
    Console->SetTimeStamp(true);
    LogTo(name);
    // The stamp is known when the clock shows the same second before and after the lines.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Empties the bound file, so that lines from an attempt that crossed a second do not count
        // in this one.
        WriteBytes(name, "");
        const std::string before = CurrentTimeOfDay();
        Console->WriteLn("coffee");
        Window().Edit_In->SetText("ab");
        Window().EchoInput();
        // Text left in the input line would be echoed again before the next attempt's WriteLn.
        Window().Edit_In->SetText("");
        if (CurrentTimeOfDay() != before)
            continue;
        EXPECT_EQ(FileBytes(name), before + " coffee\r\n" + before + " ==>ab\r\n");
        return;
    }
    // Fails instead of passing without ever having compared the file.
    FAIL() << "the clock moved on during every attempt";
}

TEST_F(JournalFixture, LoggingWithoutAJournalAsksAndStartsOnTheChosenName) {
    const std::string name = FileIn("asked.log");
    Console->Show();
    Answerer.AcceptFileDialog(QString::fromStdString(name));
    // One call does it all: it opens the file dialog, binds the chosen name and starts logging
    // before it returns.
    Console->SetLogging(true);
    EXPECT_EQ(Answerer.Pending(), 0);
    EXPECT_TRUE(Console->Logging());
    EXPECT_TRUE(Console->JournalAssigned());
    EXPECT_EQ(Console->Journal().str(), name);
    ExpectLoggingButton(true, *Window().SpeedButton_StopLogging);
    Console->WriteLn("logged at once");
    EXPECT_EQ(FileBytes(name), "logged at once\r\n");
}

TEST_F(JournalFixture, LoggingWithoutAJournalCancelledShowsTheMessageAndStaysOff) {
    // Two modal windows follow each other within the one SetLogging call, so the cancelled file
    // dialog is queued before the message box.
    Answerer.CancelDialog();
    auto seen = Answerer.AcceptMessageBox();
    Console->SetLogging(true);
    EXPECT_EQ(Answerer.Pending(), 0);
    EXPECT_TRUE(seen->Shown);
    EXPECT_EQ(seen->Text, "Journal not assigned, logging isn't activated");
    EXPECT_EQ(seen->Title, QString::fromStdString(Application->ExeFileName()));
    EXPECT_EQ(seen->Icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen->ButtonCount, 1);
    EXPECT_FALSE(Console->Logging());
    EXPECT_FALSE(Console->JournalAssigned());
    // With no journal bound the toggle is disabled, though it still has the Start look.
    ExpectLoggingButton(false, *Window().SpeedButton_StartLogging);
}

TEST_F(JournalFixture, JournalWrittenEmptyAtRunTimeAsksForAName) {
    const std::string first = FileIn("first.log");
    const std::string second = FileIn("second.log");
    LogTo(first);

    Answerer.AcceptFileDialog(QString::fromStdString(second));
    // Writing an empty name at run time does not unbind; it asks for a new name, and logging
    // carries over to the chosen file.
    Console->SetJournal("");
    EXPECT_EQ(Answerer.Pending(), 0);
    EXPECT_EQ(Console->Journal().str(), second);
    EXPECT_TRUE(Console->Logging());
    EXPECT_TRUE(FileExists(second));

    // Cancelled while logging: logging stops and the journal is gone.
    Answerer.CancelDialog();
    Console->SetJournal("");
    EXPECT_EQ(Answerer.Pending(), 0);
    EXPECT_TRUE(Console->Journal().empty());
    EXPECT_FALSE(Console->JournalAssigned());
    EXPECT_FALSE(Console->Logging());
    ExpectLoggingButton(false, *Window().SpeedButton_StartLogging);
    EXPECT_FALSE(Window().MainMenu_File_StartLogging->Enabled());
    EXPECT_FALSE(Window().MainMenu_File_StopLogging->Enabled());
}

TEST_F(JournalFixture, OpeningTheFileMenuEnablesTheLoggingItemsForTheState) {
    // Enter moves the console into the state from the one before it, so the order of the entries
    // below matters.
    struct State {
        const char* Name;
        std::function<void()> Enter;
        bool StartEnabled;
        bool StopEnabled;
    };
    const std::string name = FileIn("menu.log");
    // The name bound by "assigned" serves the two states after it; "logging" would otherwise open
    // the file dialog.
    const State states[] = {
        {"no journal", [] {}, false, false},
        {"assigned", [&] { Console->SetJournal(name); }, true, false},
        {"logging", [&] { Console->SetLogging(true); }, false, true},
        {"assigned again", [&] { Console->SetLogging(false); }, true, false},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.Name);
        state.Enter();
        // Set both the wrong way, so that only opening the menu can put them right.
        Window().MainMenu_File_StartLogging->SetEnabled(!state.StartEnabled);
        Window().MainMenu_File_StopLogging->SetEnabled(!state.StopEnabled);
        // Clicking the parent item stands for opening the menu, which is when both items are
        // brought up to date.
        Window().MainMenu_File->Click();
        EXPECT_EQ(Window().MainMenu_File_StartLogging->Enabled(), state.StartEnabled);
        EXPECT_EQ(Window().MainMenu_File_StopLogging->Enabled(), state.StopEnabled);
        // The toggle depends only on a bound journal, so it stays enabled whether logging is on or
        // off.
        EXPECT_EQ(Window().SpeedButton_File_Logging->Enabled(), Console->JournalAssigned());
    }
}

// A host form loaded from a definition holding Console1.
class LoadedHost : public TForm {
public:
    explicit LoadedHost(const std::string& Definition)
        : TForm(nullptr) {
        TPublished published;
        // Ties the name in the definition to the member, and has to be done before reading so that
        // the reader can fill it in.
        published.Field("Console1", Console1);
        ReadComponentFromText(*this, Definition, published);
    }
    // Null until the reader has set it, which is why the tests check it before use.
    TConsole* Console1 = nullptr;
};

TEST_F(JournalFixture, AStoredJournalBindsAndAStoredLoggingAfterItStarts) {
    const std::string name = FileIn("stored.log");
    // Journal stands before Logging, so a name is bound by the time logging is switched on. The
    // path goes between single quotes as it is and must not contain one itself.
    LoadedHost host("object Host: TForm\n"
                    "  object Console1: TConsole\n"
                    "    Journal = '" +
                    name +
                    "'\n"
                    "    Logging = True\n"
                    "  end\n"
                    "end\n");
    ASSERT_NE(host.Console1, nullptr);
    TConsole& console = *host.Console1;
    EXPECT_EQ(console.Journal().str(), name);
    EXPECT_TRUE(console.JournalAssigned());
    EXPECT_TRUE(console.Logging());
    const TConsoleForm& w = *console.ConsoleForm();
    EXPECT_TRUE(w.SpeedButton_File_Logging->Enabled());
    EXPECT_EQ(w.SpeedButton_File_Logging->Hint(), "Stop Logging to Journal");
    // Loading has already created the file, still empty because no line has been shown.
    EXPECT_EQ(FileBytes(name), "");
    console.Show();
    console.WriteLn("loaded");
    EXPECT_EQ(FileBytes(name), "loaded\r\n");
}

TEST_F(JournalFixture, AnEmptyStoredJournalAsksNothingWhileLoading) {
    // Should the loader ask, this answer would be taken.
    Answerer.CancelDialog();
    LoadedHost host("object Host: TForm\n"
                    "  object Console1: TConsole\n"
                    "    Journal = ''\n"
                    "    Logging = False\n"
                    "  end\n"
                    "end\n");
    // Gives a question put off until the event loop runs its chance to appear before the count is
    // checked.
    QCoreApplication::processEvents();
    // Here the unused answer is the proof: one still pending means that no dialog opened.
    EXPECT_EQ(Answerer.Pending(), 1);
    ASSERT_NE(host.Console1, nullptr);
    EXPECT_FALSE(host.Console1->JournalAssigned());
    EXPECT_TRUE(host.Console1->Journal().empty());
}

// Journal is relative to the test's folder, and Message is the exact text of the exception.
struct CreationFault {
    const char* Name;
    const char* Journal;
    const char* Message;
};
void PrintTo(const CreationFault& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class JournalCreationFault : public JournalFixture,
                             public ::testing::WithParamInterface<CreationFault> {};

TEST_P(JournalCreationFault, RaisesItsMessageAndKeepsTheEarlierJournal) {
    const CreationFault& c = GetParam();
    // Provides the directory for the case that names one as its journal; the folder "missing" is
    // deliberately never made.
    ASSERT_TRUE(QDir(Folder.path()).mkdir("folder"));
    const std::string first = FileIn("first.log");
    Console->Show();
    LogTo(first);
    try {
        Console->SetJournal(FileIn(c.Journal));
        // Not fatal, so the checks after the try block still run and show what state the console
        // was left in.
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), c.Message);
    }
    // A failed binding leaves name, assignment and logging as they were, unlike a cancelled
    // question, which clears them.
    EXPECT_EQ(Console->Journal().str(), first);
    EXPECT_TRUE(Console->JournalAssigned());
    EXPECT_TRUE(Console->Logging());
    // The earlier binding is still the one written to.
    Console->WriteLn("still here");
    EXPECT_EQ(FileBytes(first), "still here\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Journal, JournalCreationFault,
    ::testing::Values(CreationFault{"MissingFolder", "missing/journal.log", "File not found"},
                      CreationFault{"AFolderStandsThere", "folder", "File access denied"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(JournalFixture, AFailedCreationFromTheMenuIsShownAndAssignsNothing) {
    const std::string name = FileIn("missing/journal.log");
    Answerer.AcceptFileDialog(QString::fromStdString(name));
    auto seen = Answerer.AcceptMessageBox();
    // Run as an event, the click's error ends in a message box instead of reaching the test as an
    // exception.
    RunAsEvent([this] { Window().MainMenu_File_AssignJournal->Click(); });
    EXPECT_EQ(Answerer.Pending(), 0);
    EXPECT_TRUE(seen->Shown);
    // The box adds a full stop to the exception's own text, "File not found".
    EXPECT_EQ(seen->Text, "File not found.");
    EXPECT_EQ(seen->Icon, QMessageBox::Critical);
    EXPECT_TRUE(Console->Journal().empty());
    EXPECT_FALSE(Console->JournalAssigned());
    ExpectLoggingButton(false, *Window().SpeedButton_StartLogging);
}

TEST_F(JournalFixture, AChosenNameLongerThanAJournalNameIsRefusedWhole) {
    const std::string first = FileIn("first.log");
    Console->SetJournal(first);
    // Every part fits the file system; only the whole is longer than 255 characters.
    const QString longFolder(200, 'd');
    ASSERT_TRUE(QDir(Folder.path()).mkdir(longFolder));
    // The part below the test's folder alone has 200 + 1 + 100 = 301 characters, while neither
    // component exceeds 200.
    const std::string name = FileIn(longFolder.toStdString() + "/" + std::string(100, 'f'));
    ASSERT_GT(name.size(), ConsoleString::MaxLength);
    Answerer.AcceptFileDialog(QString::fromStdString(name));
    auto seen = Answerer.AcceptMessageBox();
    RunAsEvent([this] { Window().MainMenu_File_AssignJournal->Click(); });
    EXPECT_EQ(Answerer.Pending(), 0);
    EXPECT_EQ(seen->Text, "Invalid filename.");
    EXPECT_EQ(Console->Journal().str(), first);
    EXPECT_TRUE(Console->JournalAssigned());
    // Nothing was created there, neither under the whole name nor under a shortened one.
    EXPECT_TRUE(QDir(QString::fromStdString(FileIn(longFolder.toStdString()))).isEmpty());

    // Asked for by writing Journal empty: the error reaches the writer, the name stays.
    Answerer.AcceptFileDialog(QString::fromStdString(name));
    try {
        // Called directly and not as an event, so the exception arrives here, without the full
        // stop that the message box adds.
        Console->SetJournal("");
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "Invalid filename");
    }
    // Cancelling this question would have cleared the journal; a refused name keeps the earlier
    // one.
    EXPECT_EQ(Console->Journal().str(), first);
    EXPECT_TRUE(Console->JournalAssigned());
}

// A host's name is used whole too: cutting it to 255 characters would bind another file.
TEST_F(JournalFixture, AHostsNameLongerThanAJournalNameIsRefusedWhole) {
    // Each entry is another way for a host to hand over a name, and all must refuse it alike.
    struct Case {
        const char* Name;
        std::function<void(TConsole&, const std::string& Journal)> Bind;
    };
    const Case cases[] = {
        {"SetJournal", [](TConsole& c, const std::string& j) { c.SetJournal(j); }},
        {"AssignJournal", [](TConsole& c, const std::string& j) { c.AssignJournal(j); }},
        {"StoredJournal",
         [](TConsole& c, const std::string& j) {
             // Sets the property by name through its type information instead of calling the
             // setter.
             TConsole::StaticClassInfo().FindProperty("Journal")->Set(c, TPropValue(j));
         }},
    };
    const std::string first = FileIn("first.log");
    LogTo(first);
    const std::string folder = Folder.path().toStdString() + "/";
    // Pads the full path to 300 characters: a prefix of 60 gets 240 letters. The prefix must be
    // shorter than 300, as the unsigned subtraction would wrap.
    const std::string name = folder + std::string(300 - folder.size(), 'n');
    for (const Case& c : cases) {
        try {
            c.Bind(*Console, name);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EInOutError& e) {
            EXPECT_STREQ(e.what(), "Invalid filename") << c.Name;
        }
        EXPECT_EQ(Console->Journal().str(), first) << c.Name;
        EXPECT_TRUE(Console->Logging()) << c.Name;
        // The exact list also rules out a file created under a cut name.
        EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList{"first.log"}) << c.Name;
    }
    Console->Show();
    Console->WriteLn("still here");
    EXPECT_EQ(FileBytes(first), "still here\r\n");
}

TEST_F(JournalFixture, AChosenNameOfAHundredCharactersBindsThatExactFile) {
    const std::string folder = Folder.path().toStdString() + "/";
    // Fills the path up to exactly 100 characters, well within the journal name's limit, so it has
    // to be taken whole.
    const std::string name = folder + std::string(100 - folder.size(), 'n');
    ASSERT_EQ(name.size(), 100u);
    Answerer.AcceptFileDialog(QString::fromStdString(name));
    Window().MainMenu_File_AssignJournal->Click();
    EXPECT_EQ(Console->Journal().str(), name);
    EXPECT_TRUE(FileExists(name));
    // A name cut to its first 79 characters would denote a different file, which must not appear.
    EXPECT_FALSE(FileExists(name.substr(0, 79)));
    Console->Show();
    Console->SetLogging(true);
    Console->WriteLn("whole name");
    EXPECT_EQ(FileBytes(name), "whole name\r\n");
}

} // namespace
