#include "ContentsKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace console {

namespace {
// The actions under Actions that have a key, their menus' items included.
void CollectKeyedActions(const QList<QAction*>& Actions, std::vector<QAction*>& Keyed) {
    for (QAction* action : Actions) {
        if (!action->shortcut().isEmpty())
            Keyed.push_back(action);
        if (QMenu* menu = action->menu())
            CollectKeyedActions(menu->actions(), Keyed);
    }
}

// The actions of Contents and of its menu bar that have a key.
std::vector<QAction*> KeyedActions(const QWidget& Contents) {
    std::vector<QAction*> keyed;
    CollectKeyedActions(Contents.actions(), keyed);
    if (auto* bar = Contents.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        CollectKeyedActions(bar->actions(), keyed);
    return keyed;
}
} // namespace

ContentsKeys::ContentsKeys(QWidget& Contents)
    : FContents(&Contents) {
    Scope();
    qApp->installEventFilter(this);
}

ContentsKeys::~ContentsKeys() {
    if (!FContents)
        return;
    for (const QPointer<QAction>& added : FAdded)
        if (added)
            FContents->removeAction(added);
    for (QAction* action : KeyedActions(*FContents))
        action->setShortcutContext(Qt::WindowShortcut);
}

void ContentsKeys::Scope() {
    for (QAction* action : KeyedActions(*FContents)) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // An action known only to the menu bar would act only while the bar has the focus.
        if (!FContents->actions().contains(action)) {
            FContents->addAction(action);
            FAdded.emplace_back(action);
        }
    }
}

QAction* ContentsKeys::CommandFor(QObject* Watched, const QKeyEvent& Event) const {
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (!FContents || !widget || (widget != FContents && !FContents->isAncestorOf(widget)))
        return nullptr;
    const QKeySequence key(Event.keyCombination());
    for (QAction* action : FContents->actions())
        if (action->isEnabled() && action->shortcuts().contains(key))
            return action;
    return nullptr;
}

bool ContentsKeys::eventFilter(QObject* Watched, QEvent* Event) {
    const QEvent::Type type = Event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    QAction* command = CommandFor(Watched, *static_cast<QKeyEvent*>(Event));
    if (!command)
        return false;
    // Taking the override keeps the key from Qt's shortcuts, the host's among them; it then
    // comes as a key press to the focused widget, and runs the command here instead.
    Event->accept();
    if (type == QEvent::KeyPress)
        command->trigger();
    return true;
}

} // namespace console
