#include "HostWindow.h"

#include <vcl/Guard.h>

#include <QDockWidget>
#include <QLabel>
#include <QStringList>

#include <string>

HostWindow::HostWindow(const QString& JournalName) {
    setWindowTitle("Console host");
    setCentralWidget(new QLabel("This program writes to its console, docked below.", this));

    // [readme]
    // The console's window exists from here on; it goes with the console.
    FConsole = std::make_unique<console::TConsole>(nullptr);
    // Text is UTF-8: QString texts are converted to it, and the pane shows its characters.
    FConsole->SetTextEncoding(vcl::teUtf8);
    FConsole->SetCaption(QStringLiteral("Host console"));
    FConsole->SetInputMark(QStringLiteral("» "));
    FConsole->SetTimeStamp(true);
    // ToolBar reads true already, but the tool bar shows only once it is written.
    FConsole->SetToolBar(true);
    // A host that runs for days keeps the newest lines only: at 100 bytes a line, some 11 MB.
    FConsole->SetMaxLines(100000);
    // The signal comes once the console has echoed the typed line and put it into the history,
    // so the answer follows the echo. A line that starts with "!" runs as a command.
    connect(&FConsole->Signals(), &console::TConsoleSignals::inputLine, this,
            [this](const QString& Line) {
                vcl::Guarded([&] {
                    if (Line.startsWith('!'))
                        RunCommand(Line.mid(1));
                    else
                        FConsole->WriteLn("You typed: " + Line);
                });
            });
    // The ticks and the commands' output leave what the user is typing alone.
    FConsole->SetKeepInput(true);
    // qDebug, qInfo, qWarning and qCritical become lines of their kind, and still reach stderr.
    FConsole->SetCaptureQtMessages(true);
    // From now on every line shown is appended to the journal file.
    FConsole->SetJournal(JournalName);
    FConsole->SetLogging(true);
    // The window's size is the room that the dock asks for at first.
    FConsole->SetHeight(420);
    // The console's menu, tool bar, pane and input line live in a dock of this window; the
    // dock may float and come back, the console stays this window's to destroy.
    auto* dock = new QDockWidget("Console", this);
    dock->setWidget(FConsole->Embed(dock));
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    FConsole->Show();
    FConsole->WriteLn(QStringLiteral("Grüße aus Köln, déjà vu"));
    FConsole->WriteLn(QStringLiteral("日本語のテキスト, 中文"));
    qInfo("The host has started; type !uname -a to run a command");
    FConsole->WriteLn("Lines may have a kind of their own:", console::lkInfo);
    FConsole->WriteLn("warning: the disk is 90% full", console::lkWarning);
    FConsole->WriteLn("error: the build failed", console::lkError);

    // A journal write can fail; the guard shows the error in a message box.
    connect(&FTicker, &QTimer::timeout, this, [this] {
        vcl::Guarded([this] { FConsole->WriteLn("tick " + std::to_string(++FTicks)); });
    });
    FTicker.start(200);
    // [readme]
    // A find bar above the input line; Ctrl+F, F3 and Shift+F3 in the Edit menu.
    FConsole->SetFindBar(true);
    // Escape sequences colour the text after them; the journal keeps the line as written.
    FConsole->SetAnsiColors(true);
    FConsole->WriteLn(
        "\x1b[32mpassed\x1b[0m 12, \x1b[1;31mfailed\x1b[0m 1, \x1b[33mskipped\x1b[0m 2");
    // Places and addresses are links: a click on a place says where it points.
    FConsole->SetLinks(true);
    connect(&FConsole->Signals(), &console::TConsoleSignals::linkActivated, this,
            [this](const QString& Target, int Line, int Column) {
                if (Line > 0)
                    FConsole->WriteLn(
                        QString("Open %1 at line %2, column %3").arg(Target).arg(Line).arg(Column));
            });
    FConsole->WriteLn("src/parser.cpp:42:7: warning: see https://example.org/parser");
}

void HostWindow::RunCommand(const QString& Command) {
    if (FCommand && FCommand->state() != QProcess::NotRunning) {
        FConsole->WriteLn("A command is still running", console::lkWarning);
        return;
    }
    // No shell: the words are the program and its arguments, as a user typed them to run.
    const QStringList words = QProcess::splitCommand(Command);
    if (words.isEmpty())
        return;
    FCommand = std::make_unique<QProcess>();
    // Its output and error become lines, and a line says how it ended.
    FConsole->AttachProcess(FCommand.get());
    FCommand->start(words.front(), words.mid(1));
}
