#pragma once

#include <vcl/Classes.h>
#include <vcl/Controls.h>
#include <vcl/Export.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TMainMenu;

// One item of a menu. An item with sub-items is a drop-down menu (its OnClick runs when it
// opens); a caption of "-" makes a separator. The item's state lives in its QAction.
class TEXTCONSOLEKIT_EXPORT TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    // With the & accelerator marker, as "&File".
    std::string Caption() const;
    void SetCaption(const std::string& Value);
    bool Checked() const;
    void SetChecked(bool Value);
    bool Enabled() const;
    void SetEnabled(bool Value);
    bool Visible() const;
    void SetVisible(bool Value);
    // The key that chooses the item while its menu bar is shown, in Qt's portable text
    // ("Ctrl+F", "Shift+F3"); empty for none. The default is empty.
    std::string ShortCut() const;
    void SetShortCut(const std::string& Value);

    TNotifyEvent OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    // Does what choosing the item does: runs OnClick.
    void Click();

    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int Index) const { return FItems.at(Index); }
    TMenuItem* Parent() const { return FParent; }
    // Appends Item as the last sub-item.
    void Add(TMenuItem* Item);
    void Remove(TMenuItem* Item);

    QAction* Action() const { return FAction.get(); }
    // The drop-down of an item that has sub-items, else nullptr.
    QMenu* SubMenu() const { return FMenu.get(); }

private:
    friend class TMainMenu;

    std::unique_ptr<QAction> FAction;
    // After FAction, so that the drop-down goes before the action that shows it.
    std::unique_ptr<QMenu> FMenu;
    TMenuItem* FParent = nullptr;
    TMainMenu* FMainMenu = nullptr;
    // Qt reports a hidden action as disabled, so the item keeps its own enabled flag.
    bool FEnabled = true;
    std::vector<TMenuItem*> FItems;
    TNotifyEvent FOnClick;
};

// A form's menu bar: its top-level items are the menus of the bar.
class TEXTCONSOLEKIT_EXPORT TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int Index) const { return FItems.at(Index); }
    void Add(TMenuItem* Item);
    void Remove(TMenuItem* Item);

    QMenuBar* MenuBar() const { return FMenuBar.get(); }

private:
    // A form that shows the bar gives it back before the form goes.
    std::unique_ptr<QMenuBar> FMenuBar;
    std::vector<TMenuItem*> FItems;
};

} // namespace vcl
