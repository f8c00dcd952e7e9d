/*
 * Puts two Qt buttons behind component classes: a flat tool button and a push button with a
 * caption. Setting a glyph stores the bitmap and rebuilds the Qt icon from it, while the caption
 * is kept in the Qt widget alone. A click travels from Qt's signal through Guarded to Click, which
 * raises OnClick. The class info tables offer the same getters and setters by property name.
 */
#include <vcl/Buttons.h>

#include <vcl/Events.h>
#include <vcl/Guard.h>
#include <vcl/SysUtils.h>
#include <vcl/TextCodec.h>
#include <vcl/TypInfo.h>

#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace vcl {

// A button that assistive technology names by its caption, or by its hint when it has none,
// as a picture alone says nothing to a screen reader.
template <class Button> class HintNamedButton : public Button {
public:
    // Follows the caption; the hint is followed here.
    void NameByHint() {
        // An empty accessible name makes Qt report the caption itself; a hint left there would
        // hide the caption from a screen reader.
        this->setAccessibleName(this->text().isEmpty() ? this->toolTip() : QString());
    }

protected:
    // Qt sends ToolTipChange after the new hint is stored, so toolTip() is already current here. A
    // new text sends no such event, which is why SetCaption calls NameByHint itself.
    bool event(QEvent* Event) override {
        if (Event->type() == QEvent::ToolTipChange)
            NameByHint();
        return Button::event(Event);
    }
};

// The size of one of the NumGlyphs pictures that Glyph holds side by side.
static QSize GlyphSize(const TBitmap& Glyph, int NumGlyphs) {
    // The division rounds down: a strip 33 wide with two pictures gives 16 each, and its last
    // column belongs to neither.
    return QSize(Glyph.Width() / NumGlyphs, Glyph.Height());
}

// The first picture is the normal look; a second one, if any, the disabled look.
static QIcon GlyphIcon(const TBitmap& Glyph, int NumGlyphs) {
    if (Glyph.Empty())
        return QIcon();
    const QSize size = GlyphSize(Glyph, NumGlyphs);
    QIcon icon(QPixmap::fromImage(Glyph.Image().copy(QRect(QPoint(0, 0), size))));
    // In a 32x16 strip the second picture starts at x = 16. Without one, Qt derives the disabled
    // look from the first.
    if (NumGlyphs == 2)
        icon.addPixmap(QPixmap::fromImage(Glyph.Image().copy(QRect(QPoint(size.width(), 0), size))),
                       QIcon::Disabled);
    return icon;
}

static void ShowGlyph(QAbstractButton& Button, const TBitmap& Glyph, int NumGlyphs) {
    Button.setIcon(GlyphIcon(Glyph, NumGlyphs));
    Button.setIconSize(GlyphSize(Glyph, NumGlyphs));
}

// The glyph as a form definition writes it: the path of its picture, empty for none.
template <class C> static TPropInfo GlyphProperty() {
    return StringProperty<C>(
        "Glyph", [](C& Button) { return Button.Glyph().Name(); },
        [](C& Button, const std::string& Path) {
            Button.SetGlyph(Path.empty() ? TBitmap() : TBitmap(Path));
        });
}

static TPropInfo NumGlyphsProperty() {
    TPropInfo p = IntegerProperty<TSpeedButton>("NumGlyphs", &TSpeedButton::NumGlyphs,
                                                &TSpeedButton::SetNumGlyphs);
    // The same range that SetNumGlyphs enforces; the two must change together.
    p.MinValue = 1;
    p.MaxValue = 2;
    return p;
}

TSpeedButton::TSpeedButton(TComponent* AOwner)
    : TControl(AOwner, new HintNamedButton<QToolButton>) {
    Button()->setAutoRaise(true);
    // Clicking leaves the keyboard focus in the control that had it.
    Button()->setFocusPolicy(Qt::NoFocus);
    // The handler runs inside Guarded because an exception must not unwind through Qt's signal
    // delivery.
    QObject::connect(Button(), &QToolButton::clicked, [this] { Guarded([this] { Click(); }); });
}

const TClassInfo& TSpeedButton::StaticClassInfo() {
    // Built on the first call, so the parent's info exists by then whatever the order of static
    // initialisation.
    static const TClassInfo info{
        "TSpeedButton",
        &TControl::StaticClassInfo(),
        {GlyphProperty<TSpeedButton>(), NumGlyphsProperty(),
         EventProperty<TSpeedButton, TNotifyEvent>("OnClick", &TSpeedButton::OnClick,
                                                   &TSpeedButton::SetOnClick)},
        Creator<TSpeedButton>()};
    return info;
}

const TClassInfo& TSpeedButton::ClassInfo() const {
    return StaticClassInfo();
}

QToolButton* TSpeedButton::Button() const {
    // The cast is unchecked and relies on the constructor having handed TControl a QToolButton.
    return static_cast<QToolButton*>(Widget());
}

void TSpeedButton::SetGlyph(const TBitmap& Value) {
    FGlyph = Value;
    UpdateIcon();
}

void TSpeedButton::SetNumGlyphs(int Value) {
    // Checked before anything is stored, so a refused value leaves the button as it was; GlyphSize
    // also divides by this number.
    if (Value != 1 && Value != 2)
        throw Exception("NumGlyphs must be 1 or 2, not " + std::to_string(Value));
    FNumGlyphs = Value;
    UpdateIcon();
}

void TSpeedButton::Click() {
    RaiseEvent(FOnClick, this);
}

void TSpeedButton::CopyGlyphAndHint(const TSpeedButton& Source) {
    // NumGlyphs is not copied: the glyph is split by this button's own number.
    SetGlyph(Source.Glyph());
    SetHint(Source.Hint());
}

void TSpeedButton::UpdateIcon() {
    ShowGlyph(*Button(), FGlyph, FNumGlyphs);
}

TBitBtn::TBitBtn(TComponent* AOwner)
    : TControl(AOwner, new HintNamedButton<QPushButton>) {
    QObject::connect(Button(), &QPushButton::clicked, [this] { Guarded([this] { Click(); }); });
}

const TClassInfo& TBitBtn::StaticClassInfo() {
    static const TClassInfo info{
        "TBitBtn",
        &TControl::StaticClassInfo(),
        {GlyphProperty<TBitBtn>(),
         StringProperty<TBitBtn>("Caption", &TBitBtn::Caption, &TBitBtn::SetCaption),
         EventProperty<TBitBtn, TNotifyEvent>("OnClick", &TBitBtn::OnClick, &TBitBtn::SetOnClick)},
        Creator<TBitBtn>()};
    return info;
}

const TClassInfo& TBitBtn::ClassInfo() const {
    return StaticClassInfo();
}

QPushButton* TBitBtn::Button() const {
    return static_cast<QPushButton*>(Widget());
}

void TBitBtn::SetGlyph(const TBitmap& Value) {
    FGlyph = Value;
    // The count is fixed at 1, so the whole bitmap is the picture, however wide.
    ShowGlyph(*Button(), FGlyph, 1);
}

std::string TBitBtn::Caption() const {
    return Latin1Bytes(Button()->text());
}

void TBitBtn::SetCaption(const std::string& Value) {
    Button()->setText(Latin1(Value));
    // Has to follow setText, as NameByHint reads the new text: clearing the caption of a button
    // with the hint "Save" names it "Save".
    static_cast<HintNamedButton<QPushButton>*>(Button())->NameByHint();
}

void TBitBtn::Click() {
    RaiseEvent(FOnClick, this);
}

} // namespace vcl
