#pragma once

#include <console/Console.h>

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <memory>

// The host program's main window. It makes a console in code and docks it, writes a line to it
// on every tick of a timer, answers the lines typed into it and keeps a journal of them in
// JournalName.
class HostWindow : public QMainWindow {
public:
    explicit HostWindow(const QString& JournalName);

private:
    std::unique_ptr<console::TConsole> FConsole;
    QTimer FTicker;
    int FTicks = 0;
};
