#include <vcl/Guard.h>

#include <vcl/ExceptionHandler.h>
#include <vcl/MessageBoxes.h>

#include <QApplication>

#include <cstdio>

namespace vcl {

namespace {
// Showing the error failed too, or it was no std::exception: nothing more can be done without
// letting it into Qt.
void NoteUnhandled() noexcept {
    std::fputs("Unhandled exception.\n", stderr);
}
} // namespace

void ReportException(const std::exception& E) noexcept {
    try {
        if (TExceptionHandler* handler = ExceptionHandler())
            handler->HandleException(E);
        else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            ShowException(E);
        else
            std::fprintf(stderr, "%s.\n", E.what());
    } catch (...) {
        NoteUnhandled();
    }
}

void HandleCurrentException() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        ReportException(e);
    } catch (...) {
        NoteUnhandled();
    }
}

} // namespace vcl
