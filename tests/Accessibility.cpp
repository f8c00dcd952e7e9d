/*
 * Goes through Qt's private platform integration to the platform's own accessibility object, and
 * changes nothing where that pointer is null.
 */
#include "Accessibility.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

bool SetAccessibilityActive(bool Active) {
    QPlatformAccessibility* accessibility =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!accessibility)
        return false;
    accessibility->setActive(Active);
    return true;
}
