#pragma once

#include <vcl/Export.h>

class QWidget;

namespace vcl {

// Widget and what it holds show in the desktop's font for their kind of widget, as dialogs and
// drop-down menus do, rather than in their window's font. A form sets it again on such widgets
// inside it when the desktop's font changes (FollowDesktopFont).
TEXTCONSOLEKIT_EXPORT void UseDesktopFont(QWidget& Widget);

// Sets the desktop's font again on the widgets inside Window that UseDesktopFont was given:
// a font set on a widget no longer follows the application's by itself.
TEXTCONSOLEKIT_EXPORT void FollowDesktopFont(QWidget& Window);

} // namespace vcl
