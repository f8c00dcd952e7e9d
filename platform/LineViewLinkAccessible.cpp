/*
 * Answers accessibility queries about one link by asking the view each time, so that its name,
 * place and visibility follow scrolling and layout. FView becomes null when the view is destroyed,
 * and isValid guards the queries that need it.
 */
#include "LineViewLinkAccessible.h"

#include "LineViewCharacters.h"

#include <QAccessible>

#include <utility>

namespace vcl {

LineViewLinkAccessible::LineViewLinkAccessible(LineViewWidget* View,
                                               LineViewWidget::TPlacedLink Link)
    : FView(View)
    , FLink(std::move(Link)) {}

bool LineViewLinkAccessible::isValid() const {
    return FView && FView->Links();
}

QAccessibleInterface* LineViewLinkAccessible::parent() const {
    return FView ? QAccessible::queryAccessibleInterface(FView.data()) : nullptr;
}

QString LineViewLinkAccessible::text(QAccessible::Text Type) const {
    if (!isValid())
        return {};
    if (Type == QAccessible::Name) {
        const LineViewCharacters& characters = FView->Characters();
        // The link holds positions in the text, while the pane's text interface counts in
        // characters, hence OffsetOf.
        QAccessibleInterface* pane = parent();
        return pane->textInterface()->text(static_cast<int>(characters.OffsetOf(FLink.Start)),
                                           static_cast<int>(characters.OffsetOf(FLink.End)));
    }
    if (Type == QAccessible::Description)
        return QString::fromStdString(FLink.Link.Target);
    return {};
}

QRect LineViewLinkAccessible::rect() const {
    if (!isValid())
        return {};
    QRect united;
    // A link that wraps takes several rows; one rectangle around them all is reported.
    for (const QRect& row : FView->LinkRects(FLink.Start, FLink.End))
        united |= row;
    return united.isNull() ? QRect()
                           : QRect(FView->viewport()->mapToGlobal(united.topLeft()), united.size());
}

QAccessible::State LineViewLinkAccessible::state() const {
    QAccessible::State state;
    state.linked = true;
    state.readOnly = true;
    // A link scrolled out of view has no rectangles, which is what makes it invisible here.
    state.invisible = rect().isNull();
    return state;
}

void* LineViewLinkAccessible::interface_cast(QAccessible::InterfaceType Type) {
    if (Type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList LineViewLinkAccessible::actionNames() const {
    return {pressAction()};
}

void LineViewLinkAccessible::doAction(const QString& ActionName) {
    // The view is checked before its callback is read, as the link may outlive it.
    if (ActionName == pressAction() && isValid() && FView->LinkActivated)
        FView->LinkActivated(FLink.Link);
}

} // namespace vcl
