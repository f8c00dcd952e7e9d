/*
 * Provides a captioned panel, a decorative bevel and a timer. The two visual components keep their
 * look in a private widget class: setters store a value there and ask for a repaint, and getters
 * read it back. The timer wraps a QTimer, and its setters go through UpdateTimer, which alone
 * decides whether it runs.
 */
#include <vcl/ExtCtrls.h>

#include "GuardedPaint.h"
#include <vcl/Events.h>
#include <vcl/Guard.h>
#include <vcl/TextCodec.h>
#include <vcl/TypInfo.h>

#include <QFrame>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace vcl {

// Draws the frame through QFrame and the caption centred inside it.
class PanelWidget : public QFrame {
public:
    QString Caption;

protected:
    void paintEvent(QPaintEvent* Event) override {
        // The frame is painted first and the caption on top of it, within contentsRect and so
        // clear of the frame.
        QFrame::paintEvent(Event);
        GuardedPaint([this] {
            if (Caption.isEmpty())
                return;
            QPainter painter(this);
            painter.drawText(contentsRect(), Qt::AlignCenter, Caption);
        });
    }
};

TPanel::TPanel(TComponent* AOwner)
    : TWinControl(AOwner, new PanelWidget)
    , FPanelWidget(static_cast<PanelWidget*>(Widget())) {
    // One pixel of frame on each side: a 100 x 50 panel with a raised or lowered bevel leaves 98 x
    // 48 for its children, and with bvNone the full 100 x 50.
    FPanelWidget->setLineWidth(1);
    SetBevelOuter(bvRaised);
}

const TClassInfo& TPanel::StaticClassInfo() {
    static const TClassInfo info{
        "TPanel",
        &TWinControl::StaticClassInfo(),
        {StringProperty<TPanel>("Caption", &TPanel::Caption, &TPanel::SetCaption),
         EnumProperty<TPanel>("BevelOuter", {"bvNone", "bvRaised", "bvLowered"},
                              &TPanel::BevelOuter, &TPanel::SetBevelOuter),
         EventProperty<TPanel, TNotifyEvent>("OnResize", &TPanel::OnResize, &TPanel::SetOnResize)},
        Creator<TPanel>()};
    return info;
}

const TClassInfo& TPanel::ClassInfo() const {
    return StaticClassInfo();
}

std::string TPanel::Caption() const {
    return Latin1Bytes(FPanelWidget->Caption);
}

void TPanel::SetCaption(const std::string& Value) {
    FPanelWidget->Caption = Latin1(Value);
    // Caption is a plain field that Qt knows nothing of, so the repaint must be requested here.
    FPanelWidget->update();
}

// Worked out from the frame style instead of a field of its own, so it stays true to what is
// drawn. A frame that is not sunken counts as raised.
TBevelCut TPanel::BevelOuter() const {
    if (FPanelWidget->frameShape() == QFrame::NoFrame)
        return bvNone;
    return FPanelWidget->frameShadow() == QFrame::Sunken ? bvLowered : bvRaised;
}

void TPanel::SetBevelOuter(TBevelCut Value) {
    // Each style sets shape and shadow together, which is what BevelOuter reads back.
    switch (Value) {
    case bvNone:
        FPanelWidget->setFrameStyle(QFrame::NoFrame);
        break;
    case bvRaised:
        FPanelWidget->setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    case bvLowered:
        FPanelWidget->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    }
    // The frame's width changes the room inside it.
    AlignControls();
}

// Paints a bevel as two lines of the palette's dark and light colours.
class BevelWidget : public QWidget {
public:
    TBevelShape Shape = bsBox;
    TBevelStyle Style = bsLowered;

protected:
    void paintEvent(QPaintEvent*) override {
        GuardedPaint([this] { Paint(); });
    }

private:
    // Draws the shape from two one-pixel colours. For the single-sided shapes the two lines lie
    // side by side, first on the upper or left one, which gives a groove when lowered and a ridge
    // when raised.
    void Paint() {
        QPainter painter(this);
        const QColor dark = palette().color(QPalette::Dark);
        const QColor light = palette().color(QPalette::Light);
        // A lowered bevel is dark where the light comes from (top and left), light opposite.
        const QColor first = Style == bsLowered ? dark : light;
        const QColor second = Style == bsLowered ? light : dark;
        // Pixels count from 0, so a widget 100 wide has its last column at 99.
        const int right = width() - 1;
        const int bottom = height() - 1;
        auto line = [&painter](const QColor& color, int x1, int y1, int x2, int y2) {
            painter.setPen(color);
            painter.drawLine(x1, y1, x2, y2);
        };
        switch (Shape) {
        case bsBox:
            line(first, 0, 0, right, 0);
            line(first, 0, 0, 0, bottom);
            // Drawn after the first two lines, the second colour takes the bottom left and top
            // right corners, which both colours share.
            line(second, 0, bottom, right, bottom);
            line(second, right, 0, right, bottom);
            break;
        case bsTopLine:
            line(first, 0, 0, right, 0);
            line(second, 0, 1, right, 1);
            break;
        case bsBottomLine:
            // Keeps the pair inside the widget: at a height of 10 the lines are rows 8 and 9.
            line(first, 0, bottom - 1, right, bottom - 1);
            line(second, 0, bottom, right, bottom);
            break;
        case bsLeftLine:
            line(first, 0, 0, 0, bottom);
            line(second, 1, 0, 1, bottom);
            break;
        case bsRightLine:
            line(first, right - 1, 0, right - 1, bottom);
            line(second, right, 0, right, bottom);
            break;
        }
    }
};

TBevel::TBevel(TComponent* AOwner)
    : TControl(AOwner, new BevelWidget)
    , FBevelWidget(static_cast<BevelWidget*>(Widget())) {
    // Clicks go through to whatever lies beneath, so a bevel drawn around other controls does not
    // block them.
    FBevelWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

const TClassInfo& TBevel::StaticClassInfo() {
    static const TClassInfo info{
        "TBevel",
        &TControl::StaticClassInfo(),
        {EnumProperty<TBevel>("Shape",
                              {"bsBox", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine"},
                              &TBevel::Shape, &TBevel::SetShape),
         EnumProperty<TBevel>("Style", {"bsLowered", "bsRaised"}, &TBevel::Style,
                              &TBevel::SetStyle)},
        Creator<TBevel>()};
    return info;
}

const TClassInfo& TBevel::ClassInfo() const {
    return StaticClassInfo();
}

TBevelShape TBevel::Shape() const {
    return FBevelWidget->Shape;
}

void TBevel::SetShape(TBevelShape Value) {
    FBevelWidget->Shape = Value;
    FBevelWidget->update();
}

TBevelStyle TBevel::Style() const {
    return FBevelWidget->Style;
}

void TBevel::SetStyle(TBevelStyle Value) {
    FBevelWidget->Style = Value;
    FBevelWidget->update();
}

TTimer::TTimer(TComponent* AOwner)
    : TComponent(AOwner)
    , FTimer(std::make_unique<QTimer>()) {
    // One second by default. Nothing starts here; the setters start the timer through UpdateTimer.
    FTimer->setInterval(1000);
    QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(),
                     [this] { Guarded([this] { RaiseEvent(FOnTimer, this); }); });
}

TTimer::~TTimer() = default;

const TClassInfo& TTimer::StaticClassInfo() {
    static const TClassInfo info{
        "TTimer",
        &TComponent::StaticClassInfo(),
        {BooleanProperty<TTimer>("Enabled", &TTimer::Enabled, &TTimer::SetEnabled),
         IntegerProperty<TTimer>("Interval", &TTimer::Interval, &TTimer::SetInterval),
         EventProperty<TTimer, TNotifyEvent>("OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer)},
        Creator<TTimer>()};
    return info;
}

const TClassInfo& TTimer::ClassInfo() const {
    return StaticClassInfo();
}

// Setting true again on a running timer also restarts its interval from the beginning.
void TTimer::SetEnabled(bool Value) {
    FEnabled = Value;
    UpdateTimer();
}

int TTimer::Interval() const {
    return FTimer->interval();
}

void TTimer::SetInterval(int Value) {
    // A negative interval becomes 0, and 0 stops the timer in UpdateTimer, whereas a QTimer
    // started with 0 would fire whenever the event loop is idle.
    FTimer->setInterval(std::max(Value, 0));
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
    // Stored before UpdateTimer looks at it: an empty handler stops the timer, and a new one
    // starts it if the other conditions hold.
    FOnTimer = std::move(Value);
    UpdateTimer();
}

// Runs the timer only while it is enabled, has an interval above 0 and has a handler, so the
// setters may be called in any order while properties are loaded.
void TTimer::UpdateTimer() {
    // A restart begins a full interval anew, as a changed interval should.
    if (FEnabled && FTimer->interval() > 0 && FOnTimer)
        FTimer->start();
    else
        FTimer->stop();
}

} // namespace vcl
