#pragma once

#include <vcl/Export.h>

#include <exception>

namespace vcl {

// Hands E to the installed TExceptionHandler (the TApplication); without one to the layer's
// default handler ShowException, which shows the same box; without any QApplication it writes
// the message to standard error. Never throws.
TEXTCONSOLEKIT_EXPORT void ReportException(const std::exception& E) noexcept;

// Reports the exception being handled as ReportException does. Never throws.
TEXTCONSOLEKIT_EXPORT void HandleCurrentException() noexcept;

// Every call from Qt into our code goes through here, so that no exception crosses Qt.
template <class Fn> void Guarded(Fn&& Call) noexcept {
    try {
        Call();
    } catch (...) {
        HandleCurrentException();
    }
}

} // namespace vcl
