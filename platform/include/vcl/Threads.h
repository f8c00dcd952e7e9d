#pragma once

#include <source_location>

namespace vcl {

// Whether the calling thread is the one that runs the application's event loop; false before
// the application object exists.
bool InGuiThread();

// Raises vcl::Exception "<Class>::<member> must be called on the GUI thread" unless
// InGuiThread(); the name is the calling member function's, without its namespaces.
void CheckGuiThread(std::source_location Caller = std::source_location::current());

} // namespace vcl
