#include "HostWindow.h"

#include <vcl/Guard.h>

#include <QDockWidget>
#include <QLabel>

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
    // so the answer follows the echo.
    connect(&FConsole->Signals(), &console::TConsoleSignals::inputLine, this,
            [this](const QString& Line) {
                vcl::Guarded([&] { FConsole->WriteLn("You typed: " + Line); });
            });
    // From now on every line shown is appended to the journal file.
    FConsole->SetJournal(JournalName);
    FConsole->SetLogging(true);
    // The console's menu, tool bar, pane and input line live in a dock of this window; the
    // dock may float and come back, the console stays this window's to destroy.
    auto* dock = new QDockWidget("Console", this);
    dock->setWidget(FConsole->Embed(dock));
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    FConsole->Show();
    FConsole->WriteLn(QStringLiteral("Grüße aus Köln, déjà vu"));
    FConsole->WriteLn(QStringLiteral("日本語のテキスト, 中文"));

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
}
