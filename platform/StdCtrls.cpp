/*
 * Presents Qt's label, push button and combo box as component classes whose text is byte strings,
 * converted on the way in and out, and whose properties are published by name in a class info
 * table. The Qt widgets hold most of the state, so the getters ask them. User actions arrive as Qt
 * signals, pass through Guarded and raise the stored event handler. The combo box shares its text
 * encoding with its item list, and its length limit with the UTF-8 validator, by reference, so a
 * change counts there at once.
 */
#include <vcl/StdCtrls.h>

#include "ComboBoxKeys.h"

#include <vcl/Events.h>
#include <vcl/Guard.h>
#include <vcl/SysUtils.h>
#include <vcl/TextCodec.h>
#include <vcl/TypInfo.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace vcl {

TLabel::TLabel(TComponent* AOwner)
    : TControl(AOwner, new QLabel)
    , FLabel(static_cast<QLabel*>(Widget())) {
    // By default Qt guesses the format from the text, and would lay out a caption that looks like
    // HTML instead of showing its characters.
    FLabel->setTextFormat(Qt::PlainText);
    FLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

const TClassInfo& TLabel::StaticClassInfo() {
    static const TClassInfo info{
        "TLabel",
        &TControl::StaticClassInfo(),
        {StringProperty<TLabel>("Caption", &TLabel::Caption, &TLabel::SetCaption),
         BooleanProperty<TLabel>("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap)},
        Creator<TLabel>()};
    return info;
}

const TClassInfo& TLabel::ClassInfo() const {
    return StaticClassInfo();
}

std::string TLabel::Caption() const {
    return Latin1Bytes(FLabel->text());
}

void TLabel::SetCaption(const std::string& Value) {
    FLabel->setText(Latin1(Value));
}

bool TLabel::WordWrap() const {
    return FLabel->wordWrap();
}

void TLabel::SetWordWrap(bool Value) {
    FLabel->setWordWrap(Value);
}

TButton::TButton(TComponent* AOwner)
    : TControl(AOwner, new QPushButton)
    , FButton(static_cast<QPushButton*>(Widget())) {
    QObject::connect(FButton, &QPushButton::clicked, [this] { Guarded([this] { Click(); }); });
}

const TClassInfo& TButton::StaticClassInfo() {
    static const TClassInfo info{
        "TButton",
        &TControl::StaticClassInfo(),
        {StringProperty<TButton>("Caption", &TButton::Caption, &TButton::SetCaption),
         EventProperty<TButton, TNotifyEvent>("OnClick", &TButton::OnClick, &TButton::SetOnClick)},
        Creator<TButton>()};
    return info;
}

const TClassInfo& TButton::ClassInfo() const {
    return StaticClassInfo();
}

std::string TButton::Caption() const {
    return Latin1Bytes(FButton->text());
}

void TButton::SetCaption(const std::string& Value) {
    FButton->setText(Latin1(Value));
}

void TButton::Click() {
    RaiseEvent(FOnClick, this);
}

TButton::~TButton() {
    // The shortcut belongs to the container when there is one, so it would outlive the button and
    // its slot would call Click on a destroyed object.
    delete FCancel;
}

void TButton::SetCancel(bool Value) {
    // The earlier shortcut goes before a new one is made: with two on Escape in one container Qt
    // finds the key ambiguous and emits activated for neither.
    delete FCancel;
    if (!Value)
        return;
    QWidget* container = Parent() ? Parent()->ClientWidget() : FButton;
    FCancel = new QShortcut(QKeySequence(Qt::Key_Escape), container);
    FCancel->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(FCancel, &QShortcut::activated, [this] { Guarded([this] { Click(); }); });
}

// The shortcut is tied to the container it was made in, so a button that moves makes it anew. The
// base class moves the button first, since SetCancel finds the container through Parent.
void TButton::SetParent(TWinControl* Container) {
    TControl::SetParent(Container);
    if (Cancel())
        SetCancel(true);
}

namespace {

// Tests UTF-16 units: U+00E9 passes, U+20AC does not, and a character outside the basic plane
// fails because both its surrogates are above 0xFF. Empty text passes.
bool IsLatin1(const QString& Text) {
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

// Keeps characters that one byte cannot hold out of the field, also when pasted.
class Latin1Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& Input, int&) const override {
        // QLineEdit undoes an edit whose result is Invalid, so a paste with one unfit character is
        // refused as a whole.
        return IsLatin1(Input) ? Acceptable : Invalid;
    }
};

// Keeps a UTF-8 field within its limit of bytes: what does not fit is dropped from before the
// cursor, where an edit puts its text, one whole character at a time.
class Utf8LimitValidator : public QValidator {
public:
    Utf8LimitValidator(const int& MaxBytes, QObject* Parent)
        : QValidator(Parent)
        , FMaxBytes(MaxBytes) {}
    // A limit of 0 means none. With a limit of 4, typing "a" in front of "b€" gives 5 bytes with
    // the cursor at 1: the "a" goes again and 4 bytes remain. With the cursor at 0 nothing stands
    // before it, so characters go from the end.
    State validate(QString& Input, int& Position) const override {
        while (FMaxBytes > 0 && Input.toUtf8().size() > FMaxBytes) {
            const int at = Position > 0 ? Position : static_cast<int>(Input.size());
            const int length =
                at >= 2 && Input[at - 1].isLowSurrogate() && Input[at - 2].isHighSurrogate() ? 2
                                                                                             : 1;
            Input.remove(at - length, length);
            if (Position > 0)
                Position -= length;
        }
        return Acceptable;
    }

private:
    const int& FMaxBytes;
};

// The Latin-1 validator takes no limit: a character is one byte there, so SetMaxLength lets the
// line edit count. The encoding is fixed by the type chosen, so changing it needs a new validator.
QValidator* ValidatorFor(TTextEncoding Encoding, const int& MaxBytes, QObject* Parent) {
    if (Encoding == teUtf8)
        return new Utf8LimitValidator(MaxBytes, Parent);
    return new Latin1Validator(Parent);
}

// Gives every row of the drop-down list the same height.
class ItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int Height = 16;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        return {QStyledItemDelegate::sizeHint(Option, Index).width(), Height};
    }
};

// Keeps a closed drop-down list from acting on keys. While an accessibility client listens, Qt
// hands a key to it and delivers the key again once it answers: Enter then reaches the list
// after the first delivery chose an item and closed it, and the item was chosen twice.
class ClosedListKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        const bool key = Event->type() == QEvent::KeyPress ||
                         Event->type() == QEvent::ShortcutOverride ||
                         Event->type() == QEvent::KeyRelease;
        return key && !static_cast<QWidget*>(Watched)->isVisible();
    }
};

// The items of a combo box, read and written in the QComboBox itself. Changing them never
// changes the text of the editable field, nor selects an item where none was selected.
class ComboBoxItems : public TStrings {
public:
    ComboBoxItems(QComboBox& Combo, const TTextEncoding& Encoding)
        : FCombo(Combo)
        , FEncoding(Encoding) {}

    int Count() const override { return FCombo.count(); }

    std::string Strings(int Index) const override {
        CheckIndex(Index, Count());
        return EncodeText(FCombo.itemText(Index), FEncoding);
    }

    void Insert(int Index, const std::string& S) override {
        CheckIndex(Index, Count() + 1);
        if (Count() >= FCombo.maxCount())
            throw Exception("Unable to insert a line");
        // Qt selects the first item put into an empty combo box.
        KeepingText(FCombo.currentIndex() < 0,
                    [&] { FCombo.insertItem(Index, DecodeText(S, FEncoding)); });
    }

    void Delete(int Index) override {
        CheckIndex(Index, Count());
        // Qt selects a neighbour of a removed current item.
        KeepingText(FCombo.currentIndex() == Index, [&] { FCombo.removeItem(Index); });
    }

    void Clear() override {
        KeepingText(true, [&] { FCombo.clear(); });
    }

private:
    // The text is read before the change and put back last, because both the change and
    // setCurrentIndex(-1) can write to the line edit. Deleting the selected "a" from "a", "b"
    // makes Qt show "b"; unselecting empties the field; then "a" returns. Equal text is left
    // alone, since setting it would move the cursor to the end.
    template <class Fn> void KeepingText(bool Unselect, Fn&& Change) {
        const QString text = FCombo.currentText();
        Change();
        if (Unselect)
            FCombo.setCurrentIndex(-1);
        if (FCombo.isEditable() && FCombo.currentText() != text)
            FCombo.setEditText(text);
    }

    QComboBox& FCombo;
    const TTextEncoding& FEncoding;
};

} // namespace

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner, new QComboBox)
    , FKeys(std::make_unique<ComboBoxKeys>(*this))
    , FItems(std::make_unique<ComboBoxItems>(*ComboBox(), FTextEncoding)) {
    QComboBox* combo = ComboBox();
    // The owner of the control decides what goes into the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // ItemHeight and SetItemHeight cast the delegate back to this type, so no other kind may take
    // its place.
    combo->setItemDelegate(new ItemHeightDelegate(combo));
    combo->installEventFilter(FKeys.get());
    // Installed after the list's own filter, so that it sees the keys first.
    combo->view()->installEventFilter(new ClosedListKeys(combo->view()));
    // FKeys is the context of the connection, which therefore ends with it, before the base class
    // is destroyed. Qt does not emit activated for setCurrentIndex, so setting ItemIndex from code
    // raises no OnChange here.
    QObject::connect(combo, &QComboBox::activated, FKeys.get(),
                     [this] { Guarded([this] { Change(); }); });
    combo->setEditable(true);
    PrepareLineEdit();
}

TComboBox::~TComboBox() = default;

const TClassInfo& TComboBox::StaticClassInfo() {
    static const TClassInfo info{
        "TComboBox",
        &TWinControl::StaticClassInfo(),
        {EnumProperty<TComboBox>("Style", {"csDropDown", "csDropDownList"}, &TComboBox::Style,
                                 &TComboBox::SetStyle),
         IntegerProperty<TComboBox>("ItemHeight", &TComboBox::ItemHeight,
                                    &TComboBox::SetItemHeight),
         IntegerProperty<TComboBox>("MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength),
         BooleanProperty<TComboBox>("TabStop", &TComboBox::TabStop, &TComboBox::SetTabStop),
         StringListProperty<TComboBox>(
             "Items.Strings", [](TComboBox& c) { return c.Items().ToVector(); },
             [](TComboBox& c, const std::vector<std::string>& v) { c.Items().Assign(v); }),
         IntegerProperty<TComboBox>("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex),
         StringProperty<TComboBox>("Text", &TComboBox::Text, &TComboBox::SetText),
         EventProperty<TComboBox, TNotifyEvent>("OnChange", &TComboBox::OnChange,
                                                &TComboBox::SetOnChange),
         EventProperty<TComboBox, TKeyPressEvent>("OnKeyPress", &TComboBox::OnKeyPress,
                                                  &TComboBox::SetOnKeyPress)},
        Creator<TComboBox>()};
    return info;
}

const TClassInfo& TComboBox::ClassInfo() const {
    return StaticClassInfo();
}

QComboBox* TComboBox::ComboBox() const {
    return static_cast<QComboBox*>(Widget());
}

// Has to run once for each line edit Qt makes, as the validator, the length limit, the key filter
// and the connection belong to that line edit and go with it.
void TComboBox::PrepareLineEdit() {
    QLineEdit* edit = ComboBox()->lineEdit();
    ComboBox()->setCompleter(nullptr);
    edit->setValidator(ValidatorFor(FTextEncoding, FMaxLength, edit));
    SetMaxLength(FMaxLength);
    edit->installEventFilter(FKeys.get());
    QObject::connect(edit, &QLineEdit::textEdited, FKeys.get(),
                     [this] { Guarded([this] { Change(); }); });
}

void TComboBox::Change() {
    RaiseEvent(FOnChange, this);
}

TComboBoxStyle TComboBox::Style() const {
    return ComboBox()->isEditable() ? csDropDown : csDropDownList;
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
    // Without this, setting csDropDown twice would connect the same line edit twice, and one edit
    // would raise OnChange twice.
    if (Value == Style())
        return;
    // Qt makes a new line edit each time the combo box becomes editable.
    ComboBox()->setEditable(Value == csDropDown);
    if (Value == csDropDown)
        PrepareLineEdit();
}

std::string TComboBox::Text() const {
    return EncodeText(ComboBox()->currentText(), FTextEncoding);
}

bool TComboBox::TextEmpty() const {
    return ComboBox()->currentText().isEmpty();
}

void TComboBox::SetText(const std::string& Value) {
    QComboBox* combo = ComboBox();
    if (combo->isEditable()) {
        // A text of its own leaves the history walk: Up starts again from the newest item.
        combo->setCurrentIndex(-1);
        combo->setEditText(DecodeText(Value, FTextEncoding));
    } else {
        // Takes the first item that matches exactly, case included; when none does, findText
        // returns -1 and nothing is selected.
        combo->setCurrentIndex(combo->findText(DecodeText(Value, FTextEncoding)));
    }
}

int TComboBox::ItemsCapacity() const {
    return ComboBox()->maxCount();
}

void TComboBox::SetItemsCapacity(int Value) {
    ComboBox()->setMaxCount(std::max(Value, 0));
}

int TComboBox::ItemIndex() const {
    return ComboBox()->currentIndex();
}

void TComboBox::SetItemIndex(int Value) {
    ComboBox()->setCurrentIndex(Value);
}

int TComboBox::ItemHeight() const {
    return static_cast<const ItemHeightDelegate*>(ComboBox()->itemDelegate())->Height;
}

void TComboBox::SetItemHeight(int Value) {
    static_cast<ItemHeightDelegate*>(ComboBox()->itemDelegate())->Height = std::max(Value, 1);
    // Height is a plain field whose change tells the view nothing, so the rows are laid out anew
    // here.
    ComboBox()->view()->doItemsLayout();
}

bool TComboBox::TabStop() const {
    return (ComboBox()->focusPolicy() & Qt::TabFocus) != 0;
}

void TComboBox::SetTabStop(bool Value) {
    ComboBox()->setFocusPolicy(Value ? Qt::WheelFocus : Qt::ClickFocus);
}

// The limit is kept even while there is no line edit, for PrepareLineEdit to apply later.
// QLineEdit counts characters, not bytes, so under UTF-8 its own limit is lifted and
// Utf8LimitValidator enforces FMaxLength. A limit of 0 lifts it too, since QLineEdit would take 0
// as room for nothing.
void TComboBox::SetMaxLength(int Value) {
    FMaxLength = std::max(Value, 0);
    if (QLineEdit* edit = ComboBox()->lineEdit())
        edit->setMaxLength(FMaxLength > 0 && FTextEncoding == teLatin1
                               ? FMaxLength
                               : std::numeric_limits<int>::max());
}

// Keeps the bytes and changes the characters they stand for: C3 A9 shows as two characters in
// Latin-1 and as one, U+00E9, in UTF-8. Text and items must be read before FTextEncoding changes,
// as they are encoded with its current value.
void TComboBox::SetTextEncoding(TTextEncoding Value) {
    if (Value == FTextEncoding)
        return;
    const std::string text = Text();
    const std::vector<std::string> items = Items().ToVector();
    const int index = ItemIndex();
    FTextEncoding = Value;
    Items().Assign(items);
    if (QLineEdit* edit = ComboBox()->lineEdit()) {
        const QValidator* old = edit->validator();
        edit->setValidator(ValidatorFor(FTextEncoding, FMaxLength, edit));
        // The line edit does not own its validator; the old one would stay as its child until the
        // line edit goes.
        delete old;
        SetMaxLength(FMaxLength);
        // Comes last, so that the text meets the new validator and limit. It leaves no item
        // selected, whereas the list style gets its selection back.
        SetText(text);
    } else {
        SetItemIndex(index);
    }
}

} // namespace vcl
