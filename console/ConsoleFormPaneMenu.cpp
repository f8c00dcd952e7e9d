#include <console/ConsoleForm.h>

#include <console/ConsoleFindBar.h>

#include <vcl/LineView.h>
#include <vcl/Menus.h>

#include <QMenu>

using namespace vcl;

namespace console {

void TConsoleForm::Memo_OutContextPopup(TObject*, int X, int Y) {
    // As the Edit menu does when it opens.
    Enable_Edit_Functions();
    if (!FPaneMenu)
        FPaneMenu = std::make_unique<QMenu>();
    QMenu& menu = *FPaneMenu;
    menu.clear();
    for (TMenuItem* item : {MainMenu_Edit_Copy, MainMenu_Edir_SelectAll, MainMenu_Edit_SelectToLine,
                            MainMenu_Edit_Delete})
        menu.addAction(item->Action());
    menu.addSeparator();
    if (FFindBar)
        menu.addAction(FFindBar->MainMenu_Edit_Find->Action());
    menu.addAction(MainMenu_File_SaveAs->Action());
    menu.addSeparator();
    menu.addAction(MainMenu_Options_LineWrap->Action());
    menu.addAction(MainMenu_Options_TimeStamp->Action());
    // Not modal: the host may take the console away while the menu is open.
    menu.popup(Memo_Out->ClientToScreen(X, Y));
}

} // namespace console
