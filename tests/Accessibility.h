#pragma once

// Switches the platform's accessibility on or off, as an assistive technology that connects or
// leaves does: QAccessible::isActive() follows, and QAccessible::updateAccessibility delivers
// events to an update handler only while it is on. (QAccessible::setActive alone only tells
// the activation observers.) Returns false where the platform has no accessibility.
bool SetAccessibilityActive(bool Active);
