#include "FrameExtents.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xproto.h>

namespace vcl {

namespace {

QMargins LastExtents;

// A window manager sets _NET_FRAME_EXTENTS on the window it frames. The event is posted, so
// that it arrives after Qt has marked its own idea of the frame out of date.
class PropertyWatch : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*) override {
        if (EventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(Message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(Message);
        if (QWidget* window = QWidget::find(change->window); window && window->isWindow())
            QCoreApplication::postEvent(window, new QEvent(FrameExtentsEvent));
        return false;
    }
};

} // namespace

void WatchFrameExtents() {
    static QCoreApplication* watched = nullptr;
    if (watched == QCoreApplication::instance())
        return;
    watched = QCoreApplication::instance();
    static PropertyWatch watch;
    watched->installNativeEventFilter(&watch);
}

std::optional<QMargins> ReportedFrameExtents(const QWidget& Window) {
    const QWindow* handle = Window.windowHandle();
    if (!Window.isVisible() || !handle || !handle->handle())
        return std::nullopt;
    const QMargins margins = handle->frameMargins();
    // Until a window manager has framed the window, Qt reports no frame at all.
    if (margins.isNull())
        return std::nullopt;
    return margins;
}

QMargins LastFrameExtents() {
    return LastExtents;
}

void SetLastFrameExtents(QMargins Value) {
    LastExtents = Value;
}

} // namespace vcl
