/*
 * Marks widgets with a dynamic property so that a later pass can renew the font of those alone.
 */
#include <vcl/DesktopFont.h>

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace vcl {

namespace {

constexpr const char* DesktopFontProperty = "vclDesktopFont";

} // namespace

void UseDesktopFont(QWidget& Widget) {
    Widget.setProperty(DesktopFontProperty, true);
    Widget.setFont(QApplication::font(&Widget));
}

void FollowDesktopFont(QWidget& Window) {
    // Searches descendants at every depth, but not Window itself.
    for (QWidget* widget : Window.findChildren<QWidget*>())
        if (widget->property(DesktopFontProperty).toBool())
            widget->setFont(QApplication::font(widget));
}

} // namespace vcl
