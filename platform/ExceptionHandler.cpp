/*
 * Holds one process-wide exception handler as a bare pointer, null until one is set.
 */
#include <vcl/ExceptionHandler.h>

namespace vcl {

namespace {
TExceptionHandler* Installed = nullptr;
} // namespace

TExceptionHandler* ExceptionHandler() {
    return Installed;
}

void SetExceptionHandler(TExceptionHandler* Handler) {
    Installed = Handler;
}

} // namespace vcl
