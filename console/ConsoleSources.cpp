/*
 * Connects the console to other sources of output: a process, Qt's messages and the standard
 * streams. The two captures are switched by properties that start or stop them only on a real
 * change.
 */
#include <console/Console.h>

#include "ConsoleThread.h"
#include "ProcessOutput.h"
#include "QtMessageCapture.h"
#include "StreamCapture.h"

#include <vcl/SysUtils.h>

using namespace vcl;

namespace console {

void TConsole::AttachProcess(QProcess* Process) {
    CheckConsoleThread();
    // Tested before the reference is made from the pointer below.
    if (!Process)
        throw Exception("AttachProcess needs a process");
    // A child of the signals object, which lives as long as the console.
    new ProcessOutput(*this, *Process, FSignals.get());
}

bool TConsole::CaptureQtMessages() const {
    CheckConsoleThread();
    return FCaptureQtMessages;
}

void TConsole::SetCaptureQtMessages(bool Value) {
    CheckConsoleThread();
    if (Value == FCaptureQtMessages)
        return;
    if (Value)
        QtMessageCapture::Start(*this);
    else
        QtMessageCapture::Stop(*this);
    // Stored last, so that a Start or Stop that throws leaves the property at its earlier value.
    FCaptureQtMessages = Value;
}

bool TConsole::CaptureStandardStreams() const {
    CheckConsoleThread();
    return FCaptureStandardStreams;
}

void TConsole::SetCaptureStandardStreams(bool Value) {
    CheckConsoleThread();
    if (Value == FCaptureStandardStreams)
        return;
    if (Value)
        StreamCapture::Start(*this);
    else
        StreamCapture::Stop(*this);
    FCaptureStandardStreams = Value;
}

// All the lines share one Kind; they are dropped while the console is inactive or has no form.
void TConsole::WriteLines(const LineChunk& Lines, TLineKind Kind) {
    CheckConsoleThread();
    if (FActive && FConsoleForm)
        FConsoleForm->AddLines(Lines, Kind);
}

} // namespace console
