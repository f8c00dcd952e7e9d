/*
 * Wraps Qt widgets as a tree of controls whose containers lay out their children by alignment.
 * SetParent keeps three things in step: FParent, the container's FControls list and the widget's
 * Qt parent. Changes of bounds, visibility, alignment or parent lead to the container's
 * AlignControls, which sets widget geometry directly and so does not come back through SetBounds.
 * A resize of the watched widget reaches Resized, which aligns the children and then raises
 * OnResize.
 */
#include <vcl/Controls.h>

#include <vcl/Events.h>
#include <vcl/Guard.h>
#include <vcl/TextCodec.h>
#include <vcl/TypInfo.h>

#include <QEvent>
#include <QString>

#include <algorithm>

namespace vcl {

// Keeps a hint from popping up while ShowHint is false.
class HintFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* Event) override { return Event->type() == QEvent::ToolTip; }
};

// Tells a container that its client widget changed its size.
class ResizeFilter : public QObject {
public:
    explicit ResizeFilter(TWinControl& Control)
        : FControl(Control) {}
    bool eventFilter(QObject*, QEvent* Event) override;

private:
    TWinControl& FControl;
};

TControl::TControl(TComponent* AOwner, QWidget* Widget)
    : TComponent(AOwner)
    , FWidget(Widget)
    , FHintFilter(std::make_unique<HintFilter>()) {
    // A new control holds its hints back until SetShowHint(true) takes the filter off.
    FWidget->installEventFilter(FHintFilter.get());
}

TControl::~TControl() {
    // Owned components go first, while the widgets they live in still exist.
    DestroyComponents();
    // Must come before the reset, since SetParent works on the widget; it also takes this control
    // off the container's list.
    SetParent(nullptr);
    FWidget.reset();
}

const TClassInfo& TControl::StaticClassInfo() {
    static const TClassInfo info{
        "TControl",
        &TComponent::StaticClassInfo(),
        {IntegerProperty<TControl>("Left", &TControl::Left, &TControl::SetLeft),
         IntegerProperty<TControl>("Top", &TControl::Top, &TControl::SetTop),
         IntegerProperty<TControl>("Width", &TControl::Width, &TControl::SetWidth),
         IntegerProperty<TControl>("Height", &TControl::Height, &TControl::SetHeight),
         EnumProperty<TControl>("Align",
                                {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"},
                                &TControl::Align, &TControl::SetAlign),
         BooleanProperty<TControl>("Visible", &TControl::Visible, &TControl::SetVisible),
         BooleanProperty<TControl>("Enabled", &TControl::Enabled, &TControl::SetEnabled),
         StringProperty<TControl>("Hint", &TControl::Hint, &TControl::SetHint),
         BooleanProperty<TControl>("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)},
        {}};
    return info;
}

const TClassInfo& TControl::ClassInfo() const {
    return StaticClassInfo();
}

void TControl::SetParent(TWinControl* Container) {
    if (Container == FParent)
        return;
    // The control's own flag: a widget without a parent would count as a hidden window.
    bool visible = !FWidget->testAttribute(Qt::WA_WState_ExplicitShowHide) || !FWidget->isHidden();
    if (FParent) {
        // Off the list first, so that the old container's layout no longer counts this control.
        std::erase(FParent->FControls, this);
        FParent->AlignControls();
    }
    FParent = Container;
    FWidget->setParent(Container ? Container->ClientWidget() : nullptr);
    if (Container) {
        // The place in this list matters: of two alTop controls the earlier one lies nearer the
        // top edge.
        Container->FControls.push_back(this);
        // A re-parented widget is hidden by Qt; bring it back if its own flag says so.
        if (visible && Container->ClientWidget()->isVisible())
            FWidget->show();
        Container->AlignControls();
    }
}

int TControl::Left() const {
    return FWidget->geometry().x();
}
int TControl::Top() const {
    return FWidget->geometry().y();
}
int TControl::Width() const {
    return FWidget->width();
}
int TControl::Height() const {
    return FWidget->height();
}

void TControl::SetLeft(int Value) {
    SetBounds(Value, Top(), Width(), Height());
}
void TControl::SetTop(int Value) {
    SetBounds(Left(), Value, Width(), Height());
}
void TControl::SetWidth(int Value) {
    SetBounds(Left(), Top(), Value, Height());
}
void TControl::SetHeight(int Value) {
    SetBounds(Left(), Top(), Width(), Value);
}

// Negative sizes become 0. In a container the alignment wins: a visible alTop control keeps the
// height given here but gets its position and width from AlignControls.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    FWidget->setGeometry(ALeft, ATop, std::max(AWidth, 0), std::max(AHeight, 0));
    if (FParent && FAlign != alNone)
        FParent->AlignControls();
}

bool TControl::Visible() const {
    if (FWidget->isWindow())
        return FWidget->isVisible();
    // A child that was never shown or hidden explicitly appears with its parent.
    return !FWidget->testAttribute(Qt::WA_WState_ExplicitShowHide) || !FWidget->isHidden();
}

void TControl::SetVisible(bool Value) {
    FWidget->setVisible(Value);
    if (FParent && FAlign != alNone)
        FParent->AlignControls();
}

// Reads the control's own flag; QWidget::isEnabled would also be false when just a parent is
// disabled.
bool TControl::Enabled() const {
    return !FWidget->testAttribute(Qt::WA_ForceDisabled);
}
void TControl::SetEnabled(bool Value) {
    FWidget->setEnabled(Value);
}

std::string TControl::Hint() const {
    return Latin1Bytes(FWidget->toolTip());
}
void TControl::SetHint(const std::string& Value) {
    FWidget->setToolTip(Latin1(Value));
}

void TControl::SetShowHint(bool Value) {
    FShowHint = Value;
    if (Value)
        FWidget->removeEventFilter(FHintFilter.get());
    else
        FWidget->installEventFilter(FHintFilter.get());
}

void TControl::SetAlign(TAlign Value) {
    FAlign = Value;
    if (FParent)
        FParent->AlignControls();
}

bool ResizeFilter::eventFilter(QObject*, QEvent* Event) {
    if (Event->type() == QEvent::Resize)
        Guarded([this] { FControl.Resized(); });
    return false;
}

TWinControl::TWinControl(TComponent* AOwner, QWidget* Widget)
    : TControl(AOwner, Widget)
    , FResizeFilter(std::make_unique<ResizeFilter>(*this)) {
    Widget->installEventFilter(FResizeFilter.get());
}

void TWinControl::WatchResizesOf(QWidget* Client) {
    // The filter moves from the control's own widget to Client, so Resized no longer answers to
    // the outer widget's size.
    Widget()->removeEventFilter(FResizeFilter.get());
    Client->installEventFilter(FResizeFilter.get());
}

TWinControl::~TWinControl() {
    // Owned children reach back into FControls and AlignControls as they go, so they must go while
    // this part of the object still exists; ~TControl would be too late.
    DestroyComponents();
    // Children that another component owns leave this container before its widget goes.
    while (!FControls.empty())
        FControls.back()->SetParent(nullptr);
}

const TClassInfo& TWinControl::StaticClassInfo() {
    // The empty last field leaves the class without a creator, so a form definition cannot create
    // it.
    static const TClassInfo info{"TWinControl", &TControl::StaticClassInfo(), {}, {}};
    return info;
}

const TClassInfo& TWinControl::ClassInfo() const {
    return StaticClassInfo();
}

int TWinControl::ClientWidth() const {
    return ClientWidget()->width();
}
int TWinControl::ClientHeight() const {
    return ClientWidget()->height();
}

// Cuts a strip off rest for each visible aligned control and gives alClient what remains. In a 200
// x 100 area, an alTop of height 20 gets (0, 0, 200, 20), an alLeft of width 50 then gets (0, 20,
// 50, 80), and an alClient gets (50, 20, 150, 80). Top and bottom go first and so span the full
// width.
void TWinControl::AlignControls() {
    QRect rest = ClientWidget()->contentsRect();
    auto place = [&](TAlign align) {
        for (TControl* c : FControls) {
            if (c->Align() != align || !c->Visible())
                continue;
            QWidget* w = c->Widget();
            switch (align) {
            case alTop:
                w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
                rest.setTop(rest.top() + w->height());
                break;
            case alBottom:
                // QRect::bottom() is the last row inside, hence the + 1: with rows 0 to 99 and a
                // height of 20, the control starts at 80 and rest then ends at 79.
                w->setGeometry(rest.left(), rest.bottom() + 1 - w->height(), rest.width(),
                               w->height());
                rest.setBottom(rest.bottom() - w->height());
                break;
            case alLeft:
                w->setGeometry(rest.left(), rest.top(), w->width(), rest.height());
                rest.setLeft(rest.left() + w->width());
                break;
            case alRight:
                w->setGeometry(rest.right() + 1 - w->width(), rest.top(), w->width(),
                               rest.height());
                rest.setRight(rest.right() - w->width());
                break;
            // The rectangle is not cut here, so several alClient controls cover each other.
            case alClient:
                w->setGeometry(rest);
                break;
            case alNone:
                break;
            }
        }
    };
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient})
        place(align);
}

void TWinControl::SetFocus() {
    Widget()->setFocus(Qt::OtherFocusReason);
}

void TWinControl::WindowRecreated() {
    for (TControl* c : FControls)
        c->WindowRecreated();
}

void TWinControl::Resized() {
    // Children are laid out first, so an OnResize handler sees their new positions.
    AlignControls();
    RaiseEvent(FOnResize, this);
}

// Qt holds resize events back from a hidden widget until it is shown, so this walks the tree and
// does their work by hand. Each nested container arranges its own contents before its OnResize is
// raised; the container the walk starts from raises none.
void TWinControl::ArrangeWhileHidden() {
    AlignControls();
    for (TControl* c : FControls)
        if (auto* container = dynamic_cast<TWinControl*>(c)) {
            container->ArrangeWhileHidden();
            RaiseEvent(container->FOnResize, container);
        }
}

} // namespace vcl
