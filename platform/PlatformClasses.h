#pragma once

namespace vcl {

// Registers every class of the layer that a form definition may create. Calling it again does
// nothing.
void RegisterPlatformClasses();

} // namespace vcl
