#pragma once

#include <utility>

namespace vcl {

// Calls Handler with Arguments when it is set. It runs from a copy, so that it may replace or
// clear itself while it runs.
template <class Event, class... Args> void RaiseEvent(const Event& Handler, Args&&... Arguments) {
    if (Handler) {
        const Event running = Handler;
        running(std::forward<Args>(Arguments)...);
    }
}

} // namespace vcl
