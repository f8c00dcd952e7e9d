/*
 * Makes the component classes known by handing the class info of each to RegisterClass, in one
 * pass that runs once however often it is asked for.
 */
#include "PlatformClasses.h"

#include <vcl/Buttons.h>
#include <vcl/Dialogs.h>
#include <vcl/ExtCtrls.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>
#include <vcl/TypInfo.h>

namespace vcl {

void RegisterPlatformClasses() {
    // The initialiser of a local static runs once even when threads race; if it throws, the next
    // call tries again.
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
