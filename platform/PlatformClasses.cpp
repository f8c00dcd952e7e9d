#include "PlatformClasses.h"

#include "Menus.h"
#include "TypInfo.h"

// Menus.h holds QPointers to these, which need the full classes.
#include <QMenu>
#include <QMenuBar>

namespace vcl {

void RegisterPlatformClasses() {
    static const bool registered = [] {
        // FIXME: add TPanel, TComboBox, TLabel, TBevel, TTimer, TOpenDialog, TSpeedButton,
        // TBitBtn and TMemo here once they exist.
        for (const TClassInfo* info :
             {&TMainMenu::StaticClassInfo(), &TMenuItem::StaticClassInfo()})
            RegisterClass(*info);
        return true;
    }();
    (void)registered;
}

} // namespace vcl
