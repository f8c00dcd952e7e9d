#pragma once

#include <console/Console.h>

#include <QMainWindow>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <memory>

// The host program's main window. It makes a console in code and docks it, writes a line to it
// on every tick of a timer, answers the lines typed into it and keeps a journal of them in
// JournalName. A typed line that starts with "!" runs as a command whose output the console
// shows; Qt's messages are lines of the console too.
class HostWindow : public QMainWindow {
public:
    explicit HostWindow(const QString& JournalName);

private:
    // Runs Command, a program and its arguments, with its output shown in the console.
    void RunCommand(const QString& Command);

    std::unique_ptr<console::TConsole> FConsole;
    // The command run last; the console never owns it.
    std::unique_ptr<QProcess> FCommand;
    QTimer FTicker;
    int FTicks = 0;
};
