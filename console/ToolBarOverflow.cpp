/*
 * Each resize of the panel's widget, seen through an event filter, makes Arrange work out anew
 * which buttons go into FHidden. FillMenu reads that list only when the chevron's menu is about to
 * open, so the items show the buttons' hints, icons and enabled state of that moment.
 */
#include "ToolBarOverflow.h"

#include <vcl/Buttons.h>
#include <vcl/DesktopFont.h>
#include <vcl/ExtCtrls.h>
#include <vcl/Guard.h>
#include <vcl/TextCodec.h>

#include <QEvent>
#include <QMenu>
#include <QToolButton>

namespace console {

namespace {
constexpr int ChevronWidth = 16;
}

ToolBarOverflow::ToolBarOverflow(vcl::TPanel& Panel, std::vector<vcl::TSpeedButton*> Buttons)
    : FPanel(Panel)
    , FButtons(std::move(Buttons))
    , FMenu(std::make_unique<QMenu>())
    , FChevron(new QToolButton(Panel.Widget())) {
    FChevron->setText(QStringLiteral("\u00bb"));
    FChevron->setAutoRaise(true);
    FChevron->setToolTip(QStringLiteral("More tools"));
    FChevron->setAccessibleName(QStringLiteral("More tools"));
    FChevron->setFocusPolicy(Qt::NoFocus);
    FChevron->setPopupMode(QToolButton::InstantPopup);
    FChevron->setMenu(FMenu.get());
    FChevron->hide();
    vcl::UseDesktopFont(*FChevron);
    QObject::connect(FMenu.get(), &QMenu::aboutToShow, FMenu.get(),
                     [this] { vcl::Guarded([this] { FillMenu(); }); });
    Panel.Widget()->installEventFilter(this);
    Arrange();
}

ToolBarOverflow::~ToolBarOverflow() {
    FPanel.Widget()->removeEventFilter(this);
    // The chevron belongs to the panel's widget and can outlive FMenu, so it must let go of the
    // menu first.
    FChevron->setMenu(nullptr);
}

bool ToolBarOverflow::eventFilter(QObject*, QEvent* Event) {
    if (Event->type() == QEvent::Resize)
        vcl::Guarded([this] { Arrange(); });
    // The event is only watched: the panel still handles its own resize.
    return false;
}

void ToolBarOverflow::Arrange() {
    const int width = FPanel.Widget()->width();
    const auto fits = [](const vcl::TSpeedButton* Button, int Right) {
        return Button->Left() + Button->Width() <= Right;
    };
    // The last button is tested against the full width, as no chevron is needed when it fits. With
    // a width of 100, a last button ending at 101 overflows, and then buttons ending past 84 are
    // hidden.
    const bool overflows = !FButtons.empty() && !fits(FButtons.back(), width);
    const int right = overflows ? width - ChevronWidth : width;
    // Shown again before the test below, so that isHidden there finds only buttons hidden
    // elsewhere, which stay out of the menu.
    for (vcl::TSpeedButton* button : FHidden)
        button->Widget()->show();
    FHidden.clear();
    for (vcl::TSpeedButton* button : FButtons)
        if (!fits(button, right) && !button->Widget()->isHidden()) {
            button->Widget()->hide();
            FHidden.push_back(button);
        }
    FChevron->setVisible(overflows);
    FChevron->setGeometry(right, 0, ChevronWidth, FPanel.Widget()->height());
    FChevron->raise();
}

void ToolBarOverflow::FillMenu() {
    FMenu->clear();
    for (vcl::TSpeedButton* button : FHidden) {
        QAction* item = FMenu->addAction(button->Button()->icon(), vcl::Latin1(button->Hint()));
        item->setEnabled(button->Enabled());
        QObject::connect(item, &QAction::triggered, FMenu.get(),
                         [button] { vcl::Guarded([button] { button->Click(); }); });
    }
}

} // namespace console
