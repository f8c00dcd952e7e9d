#pragma once

#include <vcl/Export.h>

#include <string_view>

namespace vcl {

// Whether the calling thread is the one that runs the application's event loop; false before
// the application object exists.
TEXTCONSOLEKIT_EXPORT bool InGuiThread();

// Raises vcl::Exception "<Class>::<Member> must be called on the GUI thread" unless
// InGuiThread(). Member defaults to the name of the calling function, so that a member names
// itself without spelling its name again.
TEXTCONSOLEKIT_EXPORT void CheckGuiThread(std::string_view Class,
                                          const char* Member = __builtin_FUNCTION());

} // namespace vcl
