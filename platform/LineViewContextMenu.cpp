#include "LineViewWidget.h"

#include <vcl/Guard.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>

#include <algorithm>

namespace vcl {

bool LineViewWidget::HandleContextMenuKey(QKeyEvent* Event) {
    const bool menuKey = Event->key() == Qt::Key_Menu && Event->modifiers() == Qt::NoModifier;
    const bool shiftF10 = Event->key() == Qt::Key_F10 && Event->modifiers() == Qt::ShiftModifier;
    if (!menuKey && !shiftF10)
        return false;
    // At the caret while its row is in view, else at the view's top left corner.
    const QRect caret = CharacterRect(FCaret);
    const QPoint at = caret.isNull() || !viewport()->rect().contains(caret.center())
                          ? QPoint(TextMargin, 0)
                          : caret.bottomLeft();
    OpenContextMenu(at);
    return true;
}

// The right button opens the menu when it is released (mouseReleaseEvent), the keys when they
// are pressed: Qt's own event for the Menu key only stands in where the key press did not come.
void LineViewWidget::contextMenuEvent(QContextMenuEvent* Event) {
    Event->accept();
    if (Event->reason() != QContextMenuEvent::Keyboard || QApplication::activePopupWidget())
        return;
    Guarded([&] { OpenContextMenu(viewport()->mapFrom(this, Event->pos())); });
}

void LineViewWidget::OpenContextMenu(QPoint At) {
    if (ContextMenu)
        ContextMenu(At);
}

} // namespace vcl
