#pragma once

#include <vcl/Threads.h>

namespace console {

// TConsole's members but Write and WriteLn raise vcl::Exception "TConsole::<Member> must be
// called on the GUI thread" when called from another thread; Member is the caller's own name.
inline void CheckConsoleThread(const char* Member = __builtin_FUNCTION()) {
    vcl::CheckGuiThread("TConsole", Member);
}

} // namespace console
