/*
 * Runs a console inside a dock of a Qt main window on an X desktop, with keys and the close
 * command sent by xdotool and wmctrl. The fixture owns both the window and the console, and
 * ShowDocked joins them through Embed and setWidget. Since such input comes from other processes,
 * the tests activate the right window first and then wait for the effect to show. Two tests
 * destroy one side before the other and check what is left.
 */
#include <console/Console.h>
#include <console/ConsoleFindBar.h>

#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace console;
using namespace vcl;
using Lines = std::vector<std::string>;

// A console made in code by a Qt host, and that host's main window with a dock for it.
class ConsoleOnADesktop : public ::testing::Test {
protected:
    ConsoleOnADesktop() {
        Main->setCentralWidget(new QLabel("host", Main.get()));
        Main->addDockWidget(Qt::BottomDockWidgetArea, Dock);
        // The test that shows the console again after its host is gone expects exactly these four
        // values as the window's frame.
        Console->SetLeftEdge(40);
        Console->SetTopEdge(60);
        Console->SetWidth(360);
        Console->SetHeight(240);
    }

    TConsoleForm& Window() const { return *Console->ConsoleForm(); }
    // Reads the output lines anew on each call, so it can serve as a condition to wait on.
    Lines Pane() const { return Window().Memo_Out->Lines()->ToVector(); }
    QLineEdit* Field() const { return Window().Edit_In->ComboBox()->lineEdit(); }

    // Embeds the shown console in the dock and shows the main window.
    void ShowDocked() {
        // A failed ASSERT returns from this function, which therefore has to be void. The console
        // is shown before it is embedded.
        ASSERT_TRUE(Console->Show());
        Dock->setWidget(Console->Embed(Dock));
        Main->resize(700, 500);
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    }

    // Types Text and Enter through the X server into the focused input line.
    void TypeReally(const char* Text) {
        // The keys go to the window that has the X focus, so the caller has to activate it
        // beforehand. execute blocks until xdotool has ended; the text reaches the field when the
        // caller lets events run, as qWaitFor does.
        Field()->setFocus();
        QProcess::execute("xdotool", {"type", "--delay", "20", Text});
        QProcess::execute("xdotool", {"key", "Return"});
    }

    // Returns false if the dock does not get there in time. A floating dock is a window of its own
    // and is awaited itself, a docked one through the main window; the casts give both branches
    // one type.
    bool Floats(bool Floating) {
        Dock->setFloating(Floating);
        return QTest::qWaitFor(
                   [&] { return Dock->isFloating() == Floating && Dock->isVisible(); }) &&
               QTest::qWaitForWindowExposed(Floating ? static_cast<QWidget*>(Dock)
                                                     : static_cast<QWidget*>(Main.get()));
    }

    // Declared first because Dock's initializer needs it. Members are destroyed in reverse order,
    // so Console goes before Main unless a test resets Main earlier.
    std::unique_ptr<QMainWindow> Main = std::make_unique<QMainWindow>();
    // A child of Main and deleted with it, so the pointer must not be used after Main.reset().
    QDockWidget* Dock = new QDockWidget("Console", Main.get());
    std::unique_ptr<TConsole> Console = std::make_unique<TConsole>(nullptr);
};

TEST_F(ConsoleOnADesktop, TheWindowManagersCloseCommandTellsActiveChanged) {
    ASSERT_TRUE(Console->Show());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().Widget()));
    // Set up after Show, so the one change it counts is the close, with false as its argument.
    QSignalSpy changes(&Console->Signals(), &TConsoleSignals::activeChanged);
    // With -i the window is given by its numeric id, and -c asks the window manager to close it,
    // so the request arrives as an event that has to be awaited.
    QProcess::execute("wmctrl", {"-i", "-c", QString::number(Window().Widget()->winId())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Console->Active(); })) << "!Console->Active()";
    ASSERT_EQ(changes.size(), 1);
    EXPECT_FALSE(changes.at(0).at(0).toBool());
}

TEST_F(ConsoleOnADesktop, ADockedConsoleTakesLinesAndKeysFloatingAndDockedAgain) {
    ShowDocked();
    QApplication::setActiveWindow(Main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    Console->WriteLn("written");
    TypeReally("typed");
    // A typed line shows up in the output behind ==>, so one written and one typed line make two.
    // Waiting here fixes their order before the next line is written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pane().size() == 2; })) << "two lines";

    ASSERT_TRUE(Floats(true));
    EXPECT_TRUE(Console->Active());
    EXPECT_TRUE(Dock->isAncestorOf(Window().Widget()));
    Console->WriteLn("floating");
    // The floating dock is a separate window now and has to be active before keys are sent, or
    // they would go elsewhere.
    Dock->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Dock));
    TypeReally("afloat");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pane().size() == 4; })) << "four lines";

    ASSERT_TRUE(Floats(false));
    EXPECT_TRUE(Console->Active());
    Console->WriteLn("docked again");
    EXPECT_EQ(Pane(), (Lines{"written", "==>typed", "floating", "==>afloat", "docked again"}));
    EXPECT_TRUE(Window().Widget()->isVisible());
}

TEST_F(ConsoleOnADesktop, TheHostDestroyedFirstLeavesAConsoleThatShowsAsItsWindowAgain) {
    ShowDocked();
    Console->WriteLn("kept");
    // The dock goes too, but the console's lines have to survive: "kept" is still in the pane at
    // the end.
    Main.reset();
    EXPECT_FALSE(Console->Active());
    EXPECT_EQ(Console->Embedded(), nullptr);
    ASSERT_TRUE(Console->Show());
    const QRect placed(40, 60, 360, 240);
    // The window manager places the frame some time after Show, so the position is awaited rather
    // than read once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window().Widget()->frameGeometry() == placed; }))
        << "the frame where the properties put it";
    Console->WriteLn("again");
    EXPECT_EQ(Pane(), (Lines{"kept", "again"}));
}

TEST_F(ConsoleOnADesktop, TheConsoleDestroyedFirstLeavesTheDockEmpty) {
    ShowDocked();
    // A QPointer turns null when its widget is destroyed, which shows below that the embedded
    // widget goes with the console.
    QPointer<QWidget> holder = Console->Embedded();
    Console.reset();
    EXPECT_EQ(holder, nullptr);
    // Floating, docking and the short wait run the dock's layout and pending events without its
    // former child.
    Floats(true);
    Floats(false);
    QTest::qWait(50);
    EXPECT_EQ(Dock->widget(), nullptr);
}

TEST_F(ConsoleOnADesktop, TheHostsFindKeyWorksOutsideTheDockedConsoleAndTheConsolesInsideIt) {
    auto* hostField = new QLineEdit(Main.get());
    Main->setCentralWidget(hostField);
    auto* hostFind = new QAction("Find", Main.get());
    // Host and console both answer Ctrl+F within one window, so the focus has to decide which of
    // them gets it.
    hostFind->setShortcut(QKeySequence("Ctrl+F"));
    Main->addAction(hostFind);
    QSignalSpy hostFinds(hostFind, &QAction::triggered);
    Console->SetFindBar(true);
    ShowDocked();
    QApplication::setActiveWindow(Main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    const auto press = [](const char* Key) {
        QProcess::execute("xdotool", {"key", Key});
        // Gives Qt time to handle the key, so that a check that something did not happen comes
        // after it.
        QTest::qWait(100);
    };

    hostField->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hostField->hasFocus(); })) << "the host's field";
    press("ctrl+f");
    ASSERT_TRUE(QTest::qWaitFor([&] { return hostFinds.size() == 1; })) << "the host's Find";
    EXPECT_FALSE(Window().FindBar()->Opened());

    Field()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Field()->hasFocus(); })) << "the console's field";
    press("ctrl+f");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window().FindBar()->Opened(); }))
        << "the console's find bar";
    // Still the one from the first key press: the console's field kept the second from the host.
    EXPECT_EQ(hostFinds.size(), 1);

    // Back as a window, the console's keys act anywhere in it again.
    Window().FindBar()->Close();
    Console->Embed(nullptr);
    ASSERT_TRUE(Console->Show());
    Window().Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window().Widget()));
    // Focus goes to the output instead of the input field, as the key has to work from there too.
    Window().Memo_Out->Widget()->setFocus();
    press("ctrl+f");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window().FindBar()->Opened(); }))
        << "the find bar of the window";
}

} // namespace
