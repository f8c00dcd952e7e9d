/*
 * Wraps a Qt check box as a control whose caption and checked state live in the Qt widget alone,
 * with OnClick raised from its toggled signal.
 */
#include <vcl/StdCtrls.h>

#include <vcl/Events.h>
#include <vcl/Guard.h>
#include <vcl/TextCodec.h>
#include <vcl/TypInfo.h>

#include <QCheckBox>

namespace vcl {

// Widget() can be read for FCheckBox because the TControl base is constructed first.
TCheckBox::TCheckBox(TComponent* AOwner)
    : TControl(AOwner, new QCheckBox)
    , FCheckBox(static_cast<QCheckBox*>(Widget())) {
    // The signal also comes when code changes the state: SetChecked(true) on a clear box raises
    // OnClick, while setting the value it already has raises nothing.
    QObject::connect(FCheckBox, &QCheckBox::toggled,
                     [this] { Guarded([this] { RaiseEvent(FOnClick, this); }); });
}

const TClassInfo& TCheckBox::StaticClassInfo() {
    static const TClassInfo info{
        "TCheckBox",
        &TControl::StaticClassInfo(),
        {StringProperty<TCheckBox>("Caption", &TCheckBox::Caption, &TCheckBox::SetCaption),
         BooleanProperty<TCheckBox>("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked),
         EventProperty<TCheckBox, TNotifyEvent>("OnClick", &TCheckBox::OnClick,
                                                &TCheckBox::SetOnClick)},
        Creator<TCheckBox>()};
    return info;
}

const TClassInfo& TCheckBox::ClassInfo() const {
    return StaticClassInfo();
}

std::string TCheckBox::Caption() const {
    return Latin1Bytes(FCheckBox->text());
}

void TCheckBox::SetCaption(const std::string& Value) {
    FCheckBox->setText(Latin1(Value));
}

bool TCheckBox::Checked() const {
    return FCheckBox->isChecked();
}

void TCheckBox::SetChecked(bool Value) {
    FCheckBox->setChecked(Value);
}

} // namespace vcl
