/*
 * Wraps Qt's actions, menus and menu bar as components linked into a tree. An item owns its
 * QAction and, from its first child on, a QMenu, while parents and main menus keep plain pointers
 * to their items. Both ends of a link change together: Add takes the item from its old place,
 * Remove clears its back pointer, and the destructors undo the links that would dangle. A user's
 * choice, the opening of a submenu and a call from code all go through Click, which raises
 * OnClick.
 */
#include <vcl/Menus.h>

#include <vcl/DesktopFont.h>
#include <vcl/Events.h>
#include <vcl/Guard.h>
#include <vcl/TextCodec.h>
#include <vcl/TypInfo.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <memory>
#include <vector>

namespace vcl {

TMenuItem::TMenuItem(TComponent* AOwner)
    : TComponent(AOwner)
    , FAction(std::make_unique<QAction>()) {
    QObject::connect(FAction.get(), &QAction::triggered, [this] {
        Guarded([this] {
            // A checkable action was just toggled by Qt; the check mark is the handler's to set.
            if (FAction->isCheckable() && !FAction->isChecked())
                FAction->setChecked(true);
            Click();
        });
    });
}

// Children are cut loose, not deleted. Their parent pointers must be cleared, or their own
// destructors would call Remove on a dead item.
TMenuItem::~TMenuItem() {
    for (TMenuItem* item : FItems)
        item->FParent = nullptr;
    if (FParent)
        FParent->Remove(this);
    if (FMainMenu)
        FMainMenu->Remove(this);
}

const TClassInfo& TMenuItem::StaticClassInfo() {
    static const TClassInfo info{
        "TMenuItem",
        &TComponent::StaticClassInfo(),
        {StringProperty<TMenuItem>("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption),
         BooleanProperty<TMenuItem>("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked),
         BooleanProperty<TMenuItem>("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled),
         BooleanProperty<TMenuItem>("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible),
         EventProperty<TMenuItem, TNotifyEvent>("OnClick", &TMenuItem::OnClick,
                                                &TMenuItem::SetOnClick)},
        Creator<TMenuItem>()};
    return info;
}

const TClassInfo& TMenuItem::ClassInfo() const {
    return StaticClassInfo();
}

// SetCaption turns "-" into a separator with an empty text, so the dash has to be given back here.
std::string TMenuItem::Caption() const {
    if (FAction->isSeparator())
        return "-";
    return Latin1Bytes(FAction->text());
}

void TMenuItem::SetCaption(const std::string& Value) {
    FAction->setSeparator(Value == "-");
    FAction->setText(Value == "-" ? QString() : Latin1(Value));
}

bool TMenuItem::Checked() const {
    return FAction->isChecked();
}

void TMenuItem::SetChecked(bool Value) {
    // Only a checked item is checkable, so that an unchecked one shows no check box.
    FAction->setCheckable(Value);
    FAction->setChecked(Value);
}

bool TMenuItem::Enabled() const {
    return FEnabled;
}
// Enabled returns the value last set here, whatever state the action itself reports.
void TMenuItem::SetEnabled(bool Value) {
    FEnabled = Value;
    FAction->setEnabled(Value);
}
bool TMenuItem::Visible() const {
    return FAction->isVisible();
}
void TMenuItem::SetVisible(bool Value) {
    FAction->setVisible(Value);
}

// Portable text spells the keys the same in every locale, such as "Ctrl+S".
std::string TMenuItem::ShortCut() const {
    return FAction->shortcut().toString(QKeySequence::PortableText).toStdString();
}

void TMenuItem::SetShortCut(const std::string& Value) {
    FAction->setShortcut(QKeySequence(QString::fromStdString(Value), QKeySequence::PortableText));
}

void TMenuItem::Click() {
    RaiseEvent(FOnClick, this);
}

void TMenuItem::Add(TMenuItem* Item) {
    if (Item->FParent)
        Item->FParent->Remove(Item);
    // The submenu is made with the first child, since an action that has a menu opens it instead
    // of triggering. aboutToShow takes the trigger's place and comes before the menu is seen, so
    // an OnClick handler can still update the children.
    if (!FMenu) {
        FMenu = std::make_unique<QMenu>();
        FAction->setMenu(FMenu.get());
        QObject::connect(FMenu.get(), &QMenu::aboutToShow,
                         [this] { Guarded([this] { Click(); }); });
    }
    FItems.push_back(Item);
    Item->FParent = this;
    FMenu->addAction(Item->FAction.get());
}

void TMenuItem::Remove(TMenuItem* Item) {
    // An item that is not in the list is left alone; this also keeps FMenu from being used before
    // an Add has made it.
    if (std::erase(FItems, Item) == 0)
        return;
    Item->FParent = nullptr;
    FMenu->removeAction(Item->FAction.get());
}

TMainMenu::TMainMenu(TComponent* AOwner)
    : TComponent(AOwner)
    , FMenuBar(std::make_unique<QMenuBar>()) {
    FMenuBar->hide();
    UseDesktopFont(*FMenuBar);
}

TMainMenu::~TMainMenu() {
    // An item that outlives the menu must forget it, or its destructor would call Remove on a dead
    // menu.
    for (TMenuItem* item : FItems)
        item->FMainMenu = nullptr;
}

const TClassInfo& TMainMenu::StaticClassInfo() {
    static const TClassInfo info{
        "TMainMenu", &TComponent::StaticClassInfo(), {}, Creator<TMainMenu>()};
    return info;
}

const TClassInfo& TMainMenu::ClassInfo() const {
    return StaticClassInfo();
}

void TMainMenu::Add(TMenuItem* Item) {
    if (Item->FMainMenu)
        Item->FMainMenu->Remove(Item);
    FItems.push_back(Item);
    Item->FMainMenu = this;
    FMenuBar->addAction(Item->FAction.get());
}

void TMainMenu::Remove(TMenuItem* Item) {
    if (std::erase(FItems, Item) == 0)
        return;
    Item->FMainMenu = nullptr;
    FMenuBar->removeAction(Item->FAction.get());
}

} // namespace vcl
