/*
 * Uses the console as a Qt program would: with QString and QByteArray arguments, through the
 * signals of TConsoleSignals, and embedded in a widget of the host. QtHost makes a console without
 * an owner, types into its input line with key events, and reads the result from the pane or from
 * a signal spy. QStringOverloads repeats its checks for a table of texts and encodings.
 * EmbeddedConsole shows and places the console's window first and embeds it afterwards, so its
 * tests can compare the state before, during and after embedding.
 */
#include <console/Console.h>

#include "TestFiles.h"

#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>
#include <vcl/SysUtils.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// These tests run with only a QApplication, as a Qt host program has.
namespace {

using namespace console;
using namespace vcl;
using Lines = std::vector<std::string>;

// A console that a Qt host made in code, owned by nobody but the host.
class QtHost : public ::testing::Test {
protected:
    TConsoleForm& Window() const { return *Console->ConsoleForm(); }
    Lines Pane() const { return Window().Memo_Out->Lines()->ToVector(); }
    QLineEdit* Field() const { return Window().Edit_In->ComboBox()->lineEdit(); }
    // Key events are delivered before keyClick returns, so the line's handlers and directly
    // connected slots have run by the end of Submit; queued ones have not.
    void Submit(const char* Typed) {
        QTest::keyClicks(Field(), Typed);
        QTest::keyClick(Field(), Qt::Key_Return);
    }

    // The owner is null, so this pointer alone destroys the console, and a test may reset it
    // early.
    std::unique_ptr<TConsole> Console = std::make_unique<TConsole>(nullptr);
};

// One row of the table: Text goes in as a QString, Bytes is what the console must hold after
// converting it, and ReadBack is what those bytes decode to. The last differs from Text where the
// encoding lost characters.
struct QStringCase {
    const char* Name;
    TTextEncoding Encoding;
    const char* Text; // UTF-8
    std::string Bytes;
    const char* ReadBack; // UTF-8: the bytes as the input line's text
    bool NameRefused;     // as a file name: a character the encoding cannot hold
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
// fields.
void PrintTo(const QStringCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class QStringOverloads : public QtHost, public testing::WithParamInterface<QStringCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        Console->SetTextEncoding(GetParam().Encoding);
    }
    // Qt cannot remove a name whose bytes are no UTF-8.
    void TearDown() override { std::filesystem::remove_all(Folder.path().toStdString()); }
    QString Text() const { return QString::fromUtf8(GetParam().Text); }
    QString NameOf(const QString& Base) const { return Folder.filePath(Base + ".txt"); }
    // What the file system holds under the bytes of Base.
    bool ExistsAsBytes(const std::string& Base) const {
        // Goes by bytes, since a Latin-1 name such as "K\xF6ln" is not valid UTF-8 and a QString
        // path could not reliably name it.
        return FileExists(Folder.path().toStdString() + "/" + Base + ".txt");
    }

    QTemporaryDir Folder;
};

TEST_P(QStringOverloads, CaptionAndInputMarkConvertByTheEncoding) {
    const QStringCase& c = GetParam();
    Console->SetCaption(Text());
    EXPECT_EQ(Console->GetCaption(), ConsoleString(c.Bytes));
    Console->SetInputMark(Text());
    EXPECT_EQ(Console->InputMark(), ConsoleString(c.Bytes));
    ASSERT_TRUE(Console->Show());
    Submit("x");
    // The echo is the input mark followed by the typed text, so the mark's converted bytes show up
    // in the pane as well: "K\xF6lnx" in the Latin-1 row.
    EXPECT_EQ(Pane(), Lines{c.Bytes + "x"});
}

TEST_P(QStringOverloads, JournalNamesConvertByTheEncodingOrAreRefusedWhole) {
    const QStringCase& c = GetParam();
    const std::string folder = Folder.path().toStdString() + "/";
    using Bind = void (*)(TConsole&, const QString&);
    // Lambdas without captures convert to the plain function pointer Bind, so both calls go
    // through the same checks. The name beside each one also becomes part of the file names, which
    // keeps the two rounds from sharing a file.
    const std::vector<std::pair<const char*, Bind>> binders{
        {"SetJournal", [](TConsole& Console, const QString& Name) { Console.SetJournal(Name); }},
        {"AssignJournal",
         [](TConsole& Console, const QString& Name) { Console.AssignJournal(Name); }}};
    for (const auto& [what, bind] : binders) {
        SCOPED_TRACE(what);
        const QString before = NameOf(QString("before-") + what);
        // A journal with a plain name is bound first, so that a refused name has something it
        // could wrongly replace.
        bind(*Console, before);
        const ConsoleString bound = Console->Journal();
        const QString name = NameOf(Text() + what);
        // Counted after the first bind and before the second, so an equal count later means that
        // the refused name created no file, not even one with question marks in its name.
        const auto files = QDir(Folder.path()).entryList(QDir::Files).size();
        if (c.NameRefused) {
            // Caught by hand because the message is checked too; an exception of another type
            // leaves the test and fails it.
            try {
                bind(*Console, name);
                ADD_FAILURE() << "no error";
            } catch (const EInOutError& e) {
                EXPECT_EQ(e.Message(), "Invalid filename");
            }
            EXPECT_EQ(Console->Journal(), bound);
            EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files).size(), files);
        } else {
            bind(*Console, name);
            EXPECT_EQ(Console->Journal().str(), folder + c.Bytes + what + ".txt");
            EXPECT_TRUE(ExistsAsBytes(c.Bytes + what));
        }
    }
}

TEST_P(QStringOverloads, TheInputLineSignalCarriesTheLineDecoded) {
    const QStringCase& c = GetParam();
    QSignalSpy lines(&Console->Signals(), &TConsoleSignals::inputLine);
    ConsoleString handed;
    // The handler gets the line as the console's bytes while the signal carries it as a QString,
    // so the two are captured separately and compared with different columns of the row.
    Console->SetOnInputLine([&](TObject*, ConsoleString Line) { handed = Line; });
    ASSERT_TRUE(Console->Show());
    // Sets the bytes directly, so the conversion of typed characters plays no part in this test.
    Window().Edit_In->SetText(c.Bytes);
    QTest::keyClick(Field(), Qt::Key_Return);
    EXPECT_EQ(handed, ConsoleString(c.Bytes));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.at(0).at(0).toString(), QString::fromUtf8(c.ReadBack));
    EXPECT_EQ(Console->Decode(handed), QString::fromUtf8(c.ReadBack));
}

// In the second row the six UTF-8 bytes are two characters that Latin-1 lacks, hence two question
// marks, and they stay question marks when read back. The row names become part of the test names,
// so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, QStringOverloads,
    testing::Values(QStringCase{"Latin1", teLatin1, "K\xC3\xB6ln", "K\xF6ln", "K\xC3\xB6ln", false},
                    QStringCase{"Latin1WithoutItsCharacters", teLatin1, "\xE6\x97\xA5\xE6\x9C\xAC",
                                "??", "??", true},
                    QStringCase{"Utf8", teUtf8, "K\xC3\xB6ln \xE6\x97\xA5\xE6\x9C\xAC",
                                "K\xC3\xB6ln \xE6\x97\xA5\xE6\x9C\xAC",
                                "K\xC3\xB6ln \xE6\x97\xA5\xE6\x9C\xAC", false}),
    [](const testing::TestParamInfo<QStringCase>& Info) { return std::string(Info.param.Name); });

TEST_F(QtHost, KeyPressedTellsEachKeyAsOnKeyPressLeftItAndNotTheDroppedOnes) {
    // A handler changes a key through the reference, and setting it to 0 drops the key. Of "abx",
    // a passes, b becomes c and x is dropped, which leaves two signals and "ac" in the field.
    Console->SetOnKeyPress([](TObject*, char& Key) {
        if (Key == 'b')
            Key = 'c';
        else if (Key == 'x')
            Key = 0;
    });
    QSignalSpy keys(&Console->Signals(), &TConsoleSignals::keyPressed);
    ASSERT_TRUE(Console->Show());
    QTest::keyClicks(Field(), "abx");
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.at(0).at(0).value<QChar>(), QChar('a'));
    EXPECT_EQ(keys.at(1).at(0).value<QChar>(), QChar('c'));
    EXPECT_EQ(Field()->text(), "ac");
}

TEST_F(QtHost, ALineAnsweredThroughAQueuedConnectionFollowsItsEchoAndLeavesTheHistoryWhole) {
    // A queued slot runs only when events are processed, which happens after both submits, so both
    // echoes come before the first answer. The history lists the newest line first.
    QObject::connect(
        &Console->Signals(), &TConsoleSignals::inputLine, &Console->Signals(),
        [this](const QString& Line) { Console->WriteLn("You typed: " + Line); },
        Qt::QueuedConnection);
    ASSERT_TRUE(Console->Show());
    Submit("abc");
    Submit("def");
    QCoreApplication::processEvents();
    EXPECT_EQ(Pane(), (Lines{"==>abc", "==>def", "You typed: abc", "You typed: def"}));
    EXPECT_EQ(Window().Edit_In->Items().ToVector(), (Lines{"def", "abc"}));
}

TEST_F(QtHost, ALineAnsweredFromADirectConnectionFollowsItsEcho) {
    QObject::connect(&Console->Signals(), &TConsoleSignals::inputLine, &Console->Signals(),
                     [this](const QString& Line) {
                         // This slot runs inside the Return key event, with the echo already in
                         // the pane and the field already empty, so text the host writes here
                         // cannot mix with the typed line.
                         EXPECT_EQ(Field()->text(), "") << "the field is cleared first";
                         Console->WriteLn("You typed: " + Line);
                     });
    ASSERT_TRUE(Console->Show());
    Submit("abc");
    Submit("def");
    EXPECT_EQ(Pane(), (Lines{"==>abc", "You typed: abc", "==>def", "You typed: def"}));
    EXPECT_EQ(Window().Edit_In->Items().ToVector(), (Lines{"def", "abc"}));
}

TEST_F(QtHost, ByteArraysAreWrittenAsTheirBytes) {
    // Under UTF-8 a QString would turn the lone byte into a replacement character.
    Console->SetTextEncoding(teUtf8);
    ASSERT_TRUE(Console->Show());
    Console->Write(QByteArray("K\xF6"));
    // The length is given because the array holds a zero byte, at which a plain C string would
    // end. Write leaves its line open, so its two bytes and these four make one line of six.
    Console->WriteLn(QByteArray("ln\0!", 4));
    EXPECT_EQ(Console->ConsoleForm()->Memo_Out->Lines()->Strings(0), std::string("K\xF6ln\0!", 6));
}

TEST_F(QtHost, ActiveChangedTellsEveryChangeOfActiveOnce) {
    QSignalSpy changes(&Console->Signals(), &TConsoleSignals::activeChanged);
    // Collects the first argument of every emission so far, in order.
    const auto told = [&] {
        std::vector<bool> values;
        for (const QList<QVariant>& arguments : changes)
            values.push_back(arguments.at(0).toBool());
        return values;
    };
    // Only real changes are told: the first Show gives true, the next two calls nothing, the first
    // Hide false, the second nothing, SetActive true, and the user's close false.
    Console->Show();
    Console->Show();
    Console->SetActive(true);
    Console->Hide();
    Console->Hide();
    Console->SetActive(true);
    // The user's close, as the window manager's close box asks for it.
    Window().Close();
    EXPECT_FALSE(Console->Active());
    EXPECT_EQ(told(), (std::vector<bool>{true, false, true, false}));
}

// A host's widget with a layout, and the console's window placed and styled before it is
// embedded there.
class EmbeddedConsole : public QtHost {
protected:
    void SetUp() override {
        Console->SetWidth(400);
        Console->SetHeight(300);
        Console->SetLeftEdge(10);
        Console->SetTopEdge(20);
        ASSERT_TRUE(Console->StayOnTop());
        ASSERT_TRUE(Console->Show());
        // Taken while the console is still a top-level window, since embedding turns it into a
        // child widget; a later test compares the flags after it has become a window again.
        WindowFlags = Window().Widget()->windowFlags();
        ASSERT_TRUE(WindowFlags.testFlag(Qt::WindowStaysOnTopHint));
        Holder = Console->Embed(Host.get());
        ASSERT_NE(Holder, nullptr);
        // Embed returns the holder but does not place it, so the host adds it to its own layout.
        Host->layout()->addWidget(Holder);
        Host->resize(600, 500);
        Host->show();
        // Waits until the host is really on screen, so that visibility and laid-out sizes can be
        // compared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
    }

    static std::unique_ptr<QWidget> MakeHost() {
        auto host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
        return host;
    }

    // Declared in the derived fixture, so it is destroyed before the console of QtHost unless a
    // test resets the console first.
    std::unique_ptr<QWidget> Host = MakeHost();
    // Turns null by itself when the holder is deleted, which is how the tests see that it is gone.
    QPointer<QWidget> Holder;
    Qt::WindowFlags WindowFlags;
};

TEST_F(EmbeddedConsole, TheContentsWorkInsideTheHostsWidget) {
    QWidget* contents = Window().Widget();
    EXPECT_FALSE(contents->isWindow());
    EXPECT_TRUE(Host->isAncestorOf(contents));
    EXPECT_EQ(Console->Embedded(), Holder);
    EXPECT_TRUE(contents->isVisible());
    EXPECT_TRUE(Console->Active());
    EXPECT_NE(Holder->findChild<QMenuBar*>(), nullptr);
    EXPECT_EQ(contents->size(), Holder->size()) << "the contents fill the holder";

    Console->WriteLn("written");
    Submit("typed");
    EXPECT_EQ(Pane(), (Lines{"written", "==>typed"}));
    // Created after the window was shown in SetUp, so it counts just the Hide and the Show below.
    QSignalSpy changes(&Console->Signals(), &TConsoleSignals::activeChanged);
    Console->Hide();
    EXPECT_FALSE(contents->isVisible());
    EXPECT_FALSE(Console->Active());
    Console->WriteLn("dropped");
    Console->Show();
    EXPECT_TRUE(contents->isVisible());
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(Pane().size(), 2u);
}

TEST_F(EmbeddedConsole, HidingTheHostsWidgetLeavesTheConsoleActive) {
    // Only the host's widget is hidden here, not the console through its own Hide, so output must
    // still be taken.
    Host->hide();
    EXPECT_TRUE(Console->Active());
    Console->WriteLn("kept");
    EXPECT_EQ(Pane(), Lines{"kept"});
}

TEST_F(EmbeddedConsole, WindowPropertiesKeepTheirValuesAndApplyOnceItIsAWindowAgain) {
    const QSize hostSize = Host->size();
    Console->SetWidth(320);
    Console->SetHeight(240);
    Console->SetLeftEdge(30);
    Console->SetTopEdge(40);
    Console->SetStayOnTop(false);
    // Lets pending layout and resize events run first; otherwise a change to the host's size could
    // come after the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(Host->size(), hostSize);
    EXPECT_FALSE(Window().MainMenu_Options_StayOnTop->Checked());
    EXPECT_EQ(Console->Width(), 320);

    EXPECT_EQ(Console->Embed(nullptr), nullptr);
    EXPECT_EQ(Holder, nullptr) << "the holder goes with the contents";
    EXPECT_EQ(Console->Embedded(), nullptr);
    QWidget* window = Window().Widget();
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Console->Active());
    EXPECT_EQ(Window().FormStyle(), fsNormal);
    // Stay-on-top was switched off while embedded, so that flag is the one difference: adding it
    // back must give exactly the flags recorded in SetUp.
    EXPECT_EQ(window->windowFlags() | Qt::WindowStaysOnTopHint, WindowFlags);
    EXPECT_EQ(QRect(Window().Left(), Window().Top(), Window().Width(), Window().Height()),
              QRect(30, 40, 320, 240));
}

TEST_F(EmbeddedConsole, AnotherEmbedMovesTheContentsAndDropsTheOldHolder) {
    std::unique_ptr<QWidget> other = MakeHost();
    QWidget* holder = Console->Embed(other.get());
    other->layout()->addWidget(holder);
    // No events have been processed since Embed, so the old holder is deleted within the call and
    // not later from the event loop.
    EXPECT_EQ(Holder, nullptr);
    EXPECT_TRUE(other->isAncestorOf(Window().Widget()));
    EXPECT_TRUE(Console->Active());
}

TEST_F(EmbeddedConsole, TheHostsWidgetDestroyedFirstLeavesAHiddenWindowAndAnInactiveConsole) {
    QSignalSpy changes(&Console->Signals(), &TConsoleSignals::activeChanged);
    Console->WriteLn("kept");
    // The holder is a child of the host's widget and is destroyed with it, but the console's
    // contents must come out alive as a hidden window of their own.
    Host.reset();
    EXPECT_EQ(Console->Embedded(), nullptr);
    EXPECT_FALSE(Console->Active());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_FALSE(changes.at(0).at(0).toBool());
    EXPECT_TRUE(Window().Widget()->isWindow());
    EXPECT_EQ(Window().FormStyle(), fsStayOnTop);

    ASSERT_TRUE(Console->Show());
    Console->WriteLn("again");
    EXPECT_EQ(Pane(), (Lines{"kept", "again"}));
    // The left edge set in SetUp before embedding, still in force after the host has gone.
    EXPECT_EQ(Window().Left(), 10);
}

TEST_F(EmbeddedConsole, TheConsoleDestroyedFirstTakesItsHolderAlong) {
    Console.reset();
    EXPECT_EQ(Holder, nullptr);
    // Deleting the holder also takes its item out of the host's layout, so no empty place stays
    // behind.
    EXPECT_EQ(Host->layout()->count(), 0);
}

} // namespace
