#pragma once

#include <QObject>

#include <memory>
#include <vector>

class QMenu;
class QToolButton;

namespace vcl {
class TPanel;
class TSpeedButton;
} // namespace vcl

namespace console {

// The tool bar's overflow: when its panel is narrower than its buttons, the buttons that do
// not fit whole are hidden and a chevron at the right end opens a menu of them, each item
// with its button's hint as text, picture and enabled state, choosing it clicking the button.
// The buttons are the panel's, left to right; they and the panel outlive this.
class ToolBarOverflow : public QObject {
public:
    ToolBarOverflow(vcl::TPanel& Panel, std::vector<vcl::TSpeedButton*> Buttons);
    ~ToolBarOverflow() override;
    ToolBarOverflow(const ToolBarOverflow&) = delete;
    ToolBarOverflow& operator=(const ToolBarOverflow&) = delete;

    QToolButton& Chevron() const { return *FChevron; }
    QMenu& Menu() const { return *FMenu; }
    // The buttons in the menu, left to right.
    const std::vector<vcl::TSpeedButton*>& Hidden() const { return FHidden; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Arrange();
    void FillMenu();

    vcl::TPanel& FPanel;
    std::vector<vcl::TSpeedButton*> FButtons;
    std::vector<vcl::TSpeedButton*> FHidden;
    std::unique_ptr<QMenu> FMenu;
    // A child of the panel's widget, which deletes it.
    QToolButton* FChevron;
};

} // namespace console
