#pragma once

#include "LineViewWidget.h"

#include <QAccessibleInterface>
#include <QPointer>

namespace vcl {

// A link in the rows of the pane in view, as assistive technology sees it: a child of the
// pane's interface with the link role, named by its text, described by its target, with a
// press action that activates it as a click does. The pane's interface makes them while Links
// is on and registers them with Qt, which owns them from then on.
class LineViewLinkAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    LineViewLinkAccessible(LineViewWidget* View, LineViewWidget::TPlacedLink Link);

    const LineViewWidget::TPlacedLink& Link() const { return FLink; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text Type) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType Type) override;

    QStringList actionNames() const override;
    void doAction(const QString& ActionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<LineViewWidget> FView;
    LineViewWidget::TPlacedLink FLink;
};

} // namespace vcl
