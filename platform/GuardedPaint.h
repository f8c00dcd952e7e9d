#pragma once

#include <vcl/Guard.h>

#include <QCoreApplication>
#include <QTimer>

#include <exception>

namespace vcl {

// The guard for a paint event. Paint runs as under Guarded, but an exception it raises is
// handed to HandleCurrentException from the event loop once the paint has returned: a box
// opened inside paintEvent would run its modal loop while Qt is still painting.
template <class Fn> void GuardedPaint(Fn&& Paint) noexcept {
    try {
        Paint();
    } catch (...) {
        Guarded([error = std::current_exception()] {
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [error] { Guarded([&] { std::rethrow_exception(error); }); });
        });
    }
}

} // namespace vcl
