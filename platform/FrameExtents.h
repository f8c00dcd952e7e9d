#pragma once

#include <QEvent>
#include <QMargins>

#include <optional>

class QWidget;

namespace vcl {

// How thick the window manager draws the frame around a top-level window. Qt learns it only
// after the window is shown, from the window manager, and tells no one; these helpers keep the
// extents last reported and announce new ones.

// The event a top-level widget receives soon after a property of its native window changed,
// once Qt has taken the change in: the frame extents may be new.
inline const QEvent::Type FrameExtentsEvent = static_cast<QEvent::Type>(QEvent::User + 0x0f5);

// Starts sending FrameExtentsEvent; safe to call more than once.
void WatchFrameExtents();

// The extents the platform reports for Window now; none while it has not reported them (a
// window not shown, or a window manager that has not framed it yet).
std::optional<QMargins> ReportedFrameExtents(const QWidget& Window);

// The extents last reported for any window; zero before the first report.
QMargins LastFrameExtents();
void SetLastFrameExtents(QMargins Value);

} // namespace vcl
