#pragma once

#include <vcl/Export.h>

namespace vcl {

// Raises EInOutError with ErrorCode, an errno value, and its message: "File not found",
// "Disk full", ..., "File access denied" for a refused link, or "I/O error N" for a code
// without one.
[[noreturn]] TEXTCONSOLEKIT_EXPORT void RaiseInOutError(int ErrorCode);

} // namespace vcl
