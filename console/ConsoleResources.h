#pragma once

namespace console {

// Registers the console's form definition and pictures with Qt's resource system, once. The
// resources live in the console's library; a static link keeps them only because this
// registration refers to them.
void RegisterConsoleResources();

} // namespace console
