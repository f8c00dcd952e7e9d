/*
 * Sets up the keys that move the focus between the input field and the output pane: F6 and
 * Shift+F6 go to the other one, and Escape leads from the pane back to the input.
 */
#include <console/ConsoleForm.h>

#include <vcl/Guard.h>
#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>

#include <QShortcut>
#include <QWidget>

using namespace vcl;

namespace console {

void TConsoleForm::InstallFocusKeys() {
    const auto guarded = [](auto Action) { return [Action] { Guarded(Action); }; };
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}) {
        // Owned by the window's widget, as its children are.
        auto* shortcut = new QShortcut(key, Widget());
        // Works while the focus is on the window's widget or on a child of it, so F6 pressed in
        // another window is left alone.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated,
                         guarded([this] { MoveFocusBetweenInputAndPane(); }));
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), Memo_Out->Widget());
    // Only while the pane itself has the focus, so Escape keeps its usual meaning in the input
    // field.
    escape->setContext(Qt::WidgetShortcut);
    QObject::connect(escape, &QShortcut::activated, guarded([this] { Edit_In->SetFocus(); }));
}

void TConsoleForm::MoveFocusBetweenInputAndPane() {
    // Two stops: forwards and backwards both lead to the other one.
    if (Memo_Out->Widget()->hasFocus())
        Edit_In->SetFocus();
    else
        Memo_Out->Widget()->setFocus(Qt::ShortcutFocusReason);
}

} // namespace console
