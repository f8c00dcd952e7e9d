/*
 * Lets members bound to the GUI thread refuse other callers by throwing.
 */
#include <vcl/Threads.h>

#include <vcl/SysUtils.h>

#include <QCoreApplication>
#include <QThread>

#include <string>

namespace vcl {

bool InGuiThread() {
    // With no application object the answer is false, so CheckGuiThread throws then too.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

void CheckGuiThread(std::string_view Class, const char* Member) {
    if (!InGuiThread())
        throw Exception(std::string(Class) + "::" + Member + " must be called on the GUI thread");
}

} // namespace vcl
