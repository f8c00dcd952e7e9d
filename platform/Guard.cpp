#include <vcl/Guard.h>

#include <vcl/Application.h>
#include <vcl/MessageBoxes.h>

#include <QApplication>

#include <cstdio>

namespace vcl {

void HandleCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            if (Application)
                Application->HandleException(e);
            else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
                ShowException(e);
            else
                std::fprintf(stderr, "%s.\n", e.what());
        }
    } catch (...) {
        // Showing the error failed too, or it was no std::exception: nothing more can be done
        // without letting it into Qt.
        std::fputs("Unhandled exception.\n", stderr);
    }
}

} // namespace vcl
