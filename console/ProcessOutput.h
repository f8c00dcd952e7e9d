#pragma once

#include "LineChunk.h"

#include <console/LineKind.h>

#include <QObject>
#include <QPointer>
#include <QProcess>

#include <string>

namespace console {

class TConsole;

// Shows what a process writes in a console: its standard output as plain lines and its standard
// error as lkError lines, in the order they are read, and once it ends, each channel's last line
// without a line break and an lkInfo line that says how it ended (or that it failed to start).
// It never owns the process. It is a child of the console's signals object, so it goes with the
// console; a process destroyed first leaves it to go by itself, its unfinished lines shown.
class ProcessOutput : public QObject {
public:
    ProcessOutput(TConsole& Console, QProcess& Process, QObject* Parent);

    // The words of the line that says how a process ended.
    static std::string EndWords(int ExitCode, QProcess::ExitStatus Status);

private:
    struct TChannel {
        QProcess::ProcessChannel Channel;
        TLineKind Kind;
        std::string Partial; // the text after the last line break read
    };
    // Shows the whole lines that the channel has to read.
    void Read(TChannel& Channel);
    // Shows what is left of each channel, its last line whole or not.
    void ShowRest();
    // Shows Lines of Kind; false when the console went meanwhile (an error box was open).
    bool Show(const LineChunk& Lines, TLineKind Kind);
    void Finished(int ExitCode, QProcess::ExitStatus Status);
    void Failed(QProcess::ProcessError Error);

    TConsole& FConsole;
    QPointer<QProcess> FProcess;
    TChannel FOutput{QProcess::StandardOutput, lkPlain, {}};
    TChannel FError{QProcess::StandardError, lkError, {}};
    // An error box about its lines is open: reading waits for it to close.
    bool FReporting = false;
};

} // namespace console
