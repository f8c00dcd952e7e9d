#include "QtMessageCapture.h"

#include <console/Console.h>

#include <QtGlobal>

#include <algorithm>
#include <mutex>
#include <vector>

namespace console {

namespace {

struct TCapture {
    // Recursive: a message that a console raises while it shows one comes back on this thread.
    std::recursive_mutex Lock;
    std::vector<TConsole*> Consoles; // in the order they began
    QtMessageHandler Earlier = nullptr;
    bool Installed = false;
};

TCapture& Capture() {
    static TCapture capture;
    return capture;
}

// Set while this thread shows a message, so that one raised meanwhile is not shown again.
thread_local bool Showing = false;

TLineKind KindOf(QtMsgType Type) {
    switch (Type) {
    case QtDebugMsg:
        return lkDebug;
    case QtInfoMsg:
        return lkInfo;
    case QtWarningMsg:
        return lkWarning;
    case QtCriticalMsg:
    case QtFatalMsg:
        return lkError;
    }
    return lkPlain;
}

void Handler(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    TCapture& capture = Capture();
    QtMessageHandler earlier = nullptr;
    {
        const std::lock_guard lock(capture.Lock);
        earlier = capture.Earlier;
        if (!Showing) {
            Showing = true;
            for (TConsole* console : capture.Consoles) {
                try {
                    console->WriteLn(Message, KindOf(Type));
                } catch (...) {
                    // Nothing may leave a message handler; the earlier handler still has it.
                }
            }
            Showing = false;
        }
    }
    if (earlier)
        earlier(Type, Context, Message);
}

} // namespace

void QtMessageCapture::Start(TConsole& Console) {
    TCapture& capture = Capture();
    const std::lock_guard lock(capture.Lock);
    capture.Consoles.push_back(&Console);
    if (!capture.Installed) {
        capture.Earlier = qInstallMessageHandler(Handler);
        capture.Installed = true;
    }
}

void QtMessageCapture::Stop(TConsole& Console) {
    TCapture& capture = Capture();
    const std::lock_guard lock(capture.Lock);
    std::erase(capture.Consoles, &Console);
    if (!capture.Consoles.empty() || !capture.Installed)
        return;
    const QtMessageHandler now = qInstallMessageHandler(capture.Earlier);
    if (now != Handler) {
        // The host's handler came after ours and may call it: it stays, and ours passes on.
        qInstallMessageHandler(now);
        return;
    }
    capture.Installed = false;
    capture.Earlier = nullptr;
}

} // namespace console
