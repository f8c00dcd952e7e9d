#pragma once

namespace vcl {

// Hands the exception being handled to Application->HandleException (or, without an
// application object, writes it to standard error). Never throws.
void HandleCurrentException() noexcept;

// Every call from Qt into our code goes through here, so that no exception crosses Qt.
template <class Fn> void Guarded(Fn&& Call) noexcept {
    try {
        Call();
    } catch (...) {
        HandleCurrentException();
    }
}

} // namespace vcl
