#include "PlatformClasses.h"

#include "Buttons.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "LineView.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "TypInfo.h"

namespace vcl {

void RegisterPlatformClasses() {
    static const bool registered = [] {
        for (const TClassInfo* info :
             {&TBevel::StaticClassInfo(), &TBitBtn::StaticClassInfo(), &TButton::StaticClassInfo(),
              &TComboBox::StaticClassInfo(), &TLabel::StaticClassInfo(),
              &TMainMenu::StaticClassInfo(), &TMemo::StaticClassInfo(),
              &TMenuItem::StaticClassInfo(), &TOpenDialog::StaticClassInfo(),
              &TPanel::StaticClassInfo(), &TSpeedButton::StaticClassInfo(),
              &TTimer::StaticClassInfo()})
            RegisterClass(*info);
        return true;
    }();
    (void)registered;
}

} // namespace vcl
