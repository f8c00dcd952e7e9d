#pragma once

namespace vcl {

// Whether the calling thread is the one that runs the application's event loop; false before
// the application object exists.
bool InGuiThread();

// Raises vcl::Exception "<Call> must be called on the GUI thread" unless InGuiThread().
void CheckGuiThread(const char* Call);

} // namespace vcl
