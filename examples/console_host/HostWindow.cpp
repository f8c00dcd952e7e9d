#include "HostWindow.h"

#include <vcl/Guard.h>

#include <QLabel>

#include <string>

HostWindow::HostWindow(const QString& JournalName) {
    setWindowTitle("Console host");
    setCentralWidget(new QLabel("This program writes to its console window.", this));

    // [readme]
    // The console's window exists from here on; it goes with the console.
    FConsole = std::make_unique<TConsole>(nullptr);
    FConsole->SetCaption("Host console");
    FConsole->SetTimeStamp(true);
    // Text is UTF-8: QString writes are converted to it, and the pane shows its characters.
    FConsole->SetTextEncoding(vcl::teUtf8);
    // ToolBar reads true already, but the tool bar shows only once it is written.
    FConsole->SetToolBar(true);
    // A host that runs for days keeps the newest lines only: at 100 bytes a line, some 11 MB.
    FConsole->SetMaxLines(100000);
    // Sender is the console's owner: nullptr here, as nobody owns it but this window. Decode
    // reads the typed line as a QString.
    FConsole->SetOnInputLine([this](vcl::TObject*, ConsoleString Line) {
        FConsole->WriteLn("You typed: " + FConsole->Decode(Line));
    });
    // From now on every line shown is appended to the journal file.
    FConsole->SetJournal(JournalName.toLocal8Bit().toStdString());
    FConsole->SetLogging(true);
    FConsole->Show();
    FConsole->WriteLn(QStringLiteral("Grüße aus Köln, déjà vu"));
    FConsole->WriteLn(QStringLiteral("日本語のテキスト, 中文"));

    // A journal write can fail; the guard shows the error in a message box.
    connect(&FTicker, &QTimer::timeout, this, [this] {
        vcl::Guarded([this] { FConsole->WriteLn("tick " + std::to_string(++FTicks)); });
    });
    FTicker.start(200);
    // [readme]
}
