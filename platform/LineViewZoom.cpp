/*
 * Turns Ctrl with a key or the wheel into a zoom in percent, and derives the font the text is
 * drawn in from that zoom. Keys and wheel only ask: they go through RequestZoom to the
 * ZoomRequested callback, and FZoom itself changes in SetZoom alone.
 */
#include "LineViewWidget.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace vcl {

namespace {

// The zooms that the keys and the wheel step through.
constexpr std::array<int, 15> ZoomSteps = {50,  67,  75,  80,  90,  100, 110, 125,
                                           150, 175, 200, 250, 300, 350, 400};

// Only the sign of Steps counts, for one step each call. A zoom between two steps goes to its
// neighbour: 105 becomes 110 or 100. At either end the result stays at 50 or 400.
int NextZoom(int Percent, int Steps) {
    if (Steps > 0) {
        const auto* next = std::upper_bound(ZoomSteps.begin(), ZoomSteps.end(), Percent);
        return next == ZoomSteps.end() ? ZoomSteps.back() : *next;
    }
    const auto* below = std::lower_bound(ZoomSteps.begin(), ZoomSteps.end(), Percent);
    return below == ZoomSteps.begin() ? ZoomSteps.front() : *(below - 1);
}

} // namespace

void LineViewWidget::SetZoom(int Percent) {
    Percent = std::clamp(Percent, MinZoom, MaxZoom);
    if (Percent == FZoom)
        return;
    FZoom = Percent;
    FFontPending = true;
    // As a font change: measured at once while shown, else when next shown or laid out.
    if (isVisible())
        MeasurePendingFont();
}

QFont LineViewWidget::ZoomedFont() const {
    QFont zoomed = font();
    if (FZoom == 100)
        return zoomed;
    // Qt gives a pixel size of -1 for a font set in points. Pixel sizes are whole: 13 at 150
    // percent is 19.5, rounded to 20.
    if (zoomed.pixelSize() > 0)
        zoomed.setPixelSize(
            std::max(1, static_cast<int>(std::lround(zoomed.pixelSize() * FZoom / 100.0))));
    else
        zoomed.setPointSizeF(zoomed.pointSizeF() * FZoom / 100.0);
    return zoomed;
}

void LineViewWidget::RequestZoom(int Percent) {
    Percent = std::clamp(Percent, MinZoom, MaxZoom);
    if (ZoomRequested)
        ZoomRequested(Percent);
}

bool LineViewWidget::HandleZoomKey(QKeyEvent* Event) {
    if (!(Event->modifiers() & Qt::ControlModifier) || (Event->modifiers() & Qt::AltModifier))
        return false;
    switch (Event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        RequestZoom(NextZoom(FZoom, 1));
        return true;
    case Qt::Key_Minus:
        RequestZoom(NextZoom(FZoom, -1));
        return true;
    case Qt::Key_0:
        RequestZoom(100);
        return true;
    default:
        return false;
    }
}

bool LineViewWidget::HandleZoomWheel(QWheelEvent* Event) {
    if (!(Event->modifiers() & Qt::ControlModifier))
        return false;
    constexpr int notch = QWheelEvent::DefaultDeltasPerStep;
    FZoomWheelRest += Event->angleDelta().y();
    const int steps = FZoomWheelRest / notch;
    // The remainder keeps its sign, as the division truncates towards zero: three turns of 50 make
    // one step of 120 and leave 30.
    FZoomWheelRest -= steps * notch;
    int zoom = FZoom;
    for (int step = 0; step < std::abs(steps); ++step)
        zoom = NextZoom(zoom, steps);
    if (zoom != FZoom)
        RequestZoom(zoom);
    Event->accept();
    return true;
}

} // namespace vcl
