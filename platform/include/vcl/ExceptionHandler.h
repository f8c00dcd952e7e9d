#pragma once

#include <vcl/Export.h>

#include <exception>
#include <string>

namespace vcl {

// What the layer's guard hands the exceptions that reach it to, and whose title captions the
// error boxes. TApplication installs itself while it lives; a plain Qt host has none, and the
// layer's defaults apply (see ReportException and ApplicationTitle).
class TEXTCONSOLEKIT_EXPORT TExceptionHandler {
public:
    virtual void HandleException(const std::exception& E) = 0;
    virtual std::string Title() const = 0;

protected:
    ~TExceptionHandler() = default;
};

// The handler installed, nullptr when there is none.
TEXTCONSOLEKIT_EXPORT TExceptionHandler* ExceptionHandler();
// Installs Handler, or none with nullptr. The handler stays installed until it removes itself,
// which it does before it goes.
TEXTCONSOLEKIT_EXPORT void SetExceptionHandler(TExceptionHandler* Handler);

} // namespace vcl
