#include "PlatformClasses.h"

#include "Buttons.h"
#include "Menus.h"
#include "TypInfo.h"

namespace vcl {

void RegisterPlatformClasses() {
    static const bool registered = [] {
        // FIXME: add TPanel, TComboBox, TLabel, TBevel, TTimer, TOpenDialog and TMemo here once
        // they exist.
        for (const TClassInfo* info :
             {&TBitBtn::StaticClassInfo(), &TMainMenu::StaticClassInfo(),
              &TMenuItem::StaticClassInfo(), &TSpeedButton::StaticClassInfo()})
            RegisterClass(*info);
        return true;
    }();
    (void)registered;
}

} // namespace vcl
