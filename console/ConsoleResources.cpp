#include "ConsoleResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the resource's registration function where it is used, so it is used
// outside any namespace.
static void InitConsoleResource() {
    Q_INIT_RESOURCE(textconsolekit_console);
}

namespace console {

void RegisterConsoleResources() {
    static const bool registered = (InitConsoleResource(), true);
    static_cast<void>(registered);
}

} // namespace console
