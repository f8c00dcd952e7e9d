/*
 * Puts a QLineEdit behind a component that speaks byte strings, converted by FTextEncoding on the
 * way in and out. Key presses pass through EditKeyFilter before the field sees them, so a handler
 * can drop them; edits by the user raise OnChange.
 */
#include <vcl/StdCtrls.h>

#include <vcl/Events.h>
#include <vcl/Guard.h>
#include <vcl/TextCodec.h>
#include <vcl/TypInfo.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace vcl {

namespace {

class Latin1Only : public QValidator {
public:
    using QValidator::QValidator;
    // Invalid makes the line edit refuse the change, so a single character above 0xFF rejects the
    // whole input; empty text is acceptable.
    State validate(QString& Input, int&) const override {
        return std::all_of(Input.begin(), Input.end(), [](QChar c) { return c.unicode() <= 0xFF; })
                   ? Acceptable
                   : Invalid;
    }
};

} // namespace

// Offers Enter and each typed character of one byte to the field's OnKeyPress.
class EditKeyFilter : public QObject {
public:
    explicit EditKeyFilter(TEdit& Edit)
        : FEdit(Edit) {}

    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() != QEvent::KeyPress || !FEdit.OnKeyPress())
            return false;
        const auto* key = static_cast<QKeyEvent*>(Event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const QString text = key->text();
        // Arrow keys carry no text and go straight to the field, as do characters above 0x7F.
        if (!enter && (text.size() != 1 || text[0].unicode() > 0x7F))
            return false;
        char c = enter ? '\r' : static_cast<char>(text[0].unicode());
        // Becomes true only when the handler returns with c set to 0. Any other change to c has no
        // effect on what the field receives.
        bool dropped = false;
        Guarded([&] {
            RaiseEvent(FEdit.OnKeyPress(), &FEdit, c);
            dropped = c == 0;
        });
        return dropped;
    }

private:
    TEdit& FEdit;
};

TEdit::TEdit(TComponent* AOwner)
    : TWinControl(AOwner, new QLineEdit)
    , FEdit(static_cast<QLineEdit*>(Widget()))
    , FKeys(std::make_unique<EditKeyFilter>(*this)) {
    FEdit->installEventFilter(FKeys.get());
    FEdit->setValidator(new Latin1Only(FEdit));
    // Unlike textChanged, textEdited is not sent for setText, so SetText does not raise OnChange.
    QObject::connect(FEdit, &QLineEdit::textEdited,
                     [this] { Guarded([this] { RaiseEvent(FOnChange, this); }); });
}

TEdit::~TEdit() {
    // FKeys is destroyed before the widget, which lasts until ~TControl.
    FEdit->removeEventFilter(FKeys.get());
}

const TClassInfo& TEdit::StaticClassInfo() {
    static const TClassInfo info{
        "TEdit",
        &TWinControl::StaticClassInfo(),
        {StringProperty<TEdit>("Text", &TEdit::Text, &TEdit::SetText),
         EventProperty<TEdit, TNotifyEvent>("OnChange", &TEdit::OnChange, &TEdit::SetOnChange),
         EventProperty<TEdit, TKeyPressEvent>("OnKeyPress", &TEdit::OnKeyPress,
                                              &TEdit::SetOnKeyPress)},
        Creator<TEdit>()};
    return info;
}

const TClassInfo& TEdit::ClassInfo() const {
    return StaticClassInfo();
}

std::string TEdit::Text() const {
    return EncodeText(FEdit->text(), FTextEncoding);
}

void TEdit::SetText(const std::string& Value) {
    FEdit->setText(DecodeText(Value, FTextEncoding));
}

void TEdit::SetTextEncoding(TTextEncoding Value) {
    // Read under the old encoding before the switch; SetText below then decodes the same bytes
    // under the new one.
    const std::string text = Text();
    FTextEncoding = Value;
    FEdit->setValidator(Value == teLatin1 ? new Latin1Only(FEdit) : nullptr);
    SetText(text);
}

void TEdit::SelectAll() {
    FEdit->selectAll();
}

} // namespace vcl
