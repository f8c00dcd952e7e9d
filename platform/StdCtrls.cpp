#include <vcl/StdCtrls.h>

#include <vcl/Events.h>
#include <vcl/Guard.h>
#include <vcl/SysUtils.h>
#include <vcl/TextCodec.h>
#include <vcl/TypInfo.h>

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace vcl {

TLabel::TLabel(TComponent* AOwner)
    : TControl(AOwner, new QLabel)
    , FLabel(static_cast<QLabel*>(Widget())) {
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

bool TLabel::WordWrap() const {
    return FLabel->wordWrap();
}
void TLabel::SetWordWrap(bool Value) {
    FLabel->setWordWrap(Value);
}

namespace {

bool IsLatin1(const QString& Text) {
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

// Keeps characters that one byte cannot hold out of the field, also when pasted.
class Latin1Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& Input, int&) const override {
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

// Watches the keys of the editable field, the text that an input method commits to it and the
// ways of pasting into it, so that every character reaches the field as a typed one. It is also
// the context of the combo box's connections.
class ComboBoxKeys : public QObject {
    static constexpr char CtrlV = 22;

public:
    explicit ComboBoxKeys(TComboBox& Owner)
        : FOwner(Owner) {}

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        QComboBox* combo = FOwner.ComboBox();
        if (combo->lineEdit() && Watched == combo->lineEdit() && PastingEvent(*Event))
            return true;
        const bool key = Event->type() == QEvent::KeyPress;
        if (!combo->lineEdit() || (!key && Event->type() != QEvent::InputMethod))
            return false;
        // Qt delivers these to the combo box, which passes the ones it does not use to the line
        // edit itself; those sent to the line edit go the same way, so that each is seen once.
        if (Watched != combo) {
            QCoreApplication::sendEvent(combo, Event);
            Event->accept();
            return true;
        }
        bool consumed = true;
        if (key)
            Guarded([&] { consumed = KeyPress(*static_cast<QKeyEvent*>(Event)); });
        else
            Guarded([&] { consumed = Commit(*static_cast<QInputMethodEvent*>(Event)); });
        return consumed;
    }

private:
    // Takes over the field's own ways of pasting, the middle button and the context menu's
    // Paste; true when Event was one of them.
    bool PastingEvent(QEvent& Event) {
        QLineEdit& edit = *FOwner.ComboBox()->lineEdit();
        if (Event.type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent&>(Event).button() == Qt::MiddleButton &&
            QGuiApplication::clipboard()->supportsSelection()) {
            const QPoint at = static_cast<QMouseEvent&>(Event).position().toPoint();
            Guarded([&] {
                edit.deselect();
                edit.setCursorPosition(edit.cursorPositionAt(at));
                Paste(QClipboard::Selection);
            });
            return true;
        }
        if (Event.type() != QEvent::ContextMenu)
            return false;
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        // Found by its text, in the field's own translation: the action has no other name.
        const QString pasteText = QLineEdit::tr("&Paste");
        for (QAction* action : menu->actions()) {
            if (action->text() == pasteText || action->text().startsWith(pasteText + '\t')) {
                QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
                QObject::connect(action, &QAction::triggered, menu.get(),
                                 [this] { Guarded([this] { Paste(QClipboard::Clipboard); }); });
            }
        }
        menu->exec(static_cast<QContextMenuEvent&>(Event).globalPos());
        return true;
    }

    // True when the key was dealt with here and Qt must not see it.
    bool KeyPress(const QKeyEvent& Event) {
        const int key = Event.key();
        // AltGr reaches Qt as GroupSwitch on some systems; like Shift, it only picks the character.
        const auto modifiers =
            Event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
        if (modifiers == Qt::NoModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            WalkHistory(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Ctrl+Enter types a line feed.
            Type(modifiers.testFlag(Qt::ControlModifier) ? 10 : 13);
            return true;
        }
        // Moves of the focus and Delete (which X11 gives the text DEL) are Qt's.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete)
            return false;
        const QString text = Event.text();
        const bool ctrlV = text.size() == 1 && text.front() == QChar(CtrlV);
        // Shift+Insert, or Ctrl+V on a layout whose V gives a letter: the pasting key is not
        // offered, the pasted characters are.
        if (Event.matches(QKeySequence::Paste) && !ctrlV) {
            Paste(QClipboard::Clipboard);
            return true;
        }
        // A key that makes no character is Qt's; so is NUL, which would read as a dropped key.
        if (text.isEmpty() || text.front() == QChar(0))
            return false;
        // Ctrl+letter, Backspace, Escape. Ctrl+V that the handler left pastes.
        if (text.size() == 1 && IsControl(text.front())) {
            if (Type(static_cast<char>(text.front().unicode())))
                return true;
            if (!ctrlV)
                return false;
            Paste(QClipboard::Clipboard);
            return true;
        }
        // Qt types the text of a key whatever its modifiers, except with Ctrl or Ctrl+Shift alone;
        // such keys are left to its bindings (Ctrl+V on a layout whose V gives no control
        // character).
        if ((Event.modifiers() & ~Qt::ShiftModifier) == Qt::ControlModifier)
            return false;
        TypeText(text);
        return true;
    }

    // Offers each character that an input method commits (a dead key or a compose sequence ends
    // in one) as a typed one, and puts the character the handler leaves into the field as Qt
    // puts a commit there: the event's replacement goes with the first character, its new
    // pre-edit text with the last. One character at a time, so that a line break that the
    // handler acts on finds the characters before it in the field. NUL is dropped, and so under
    // Latin-1 are characters that one byte cannot hold; under UTF-8 those go in unoffered.
    bool Commit(const QInputMethodEvent& Event) {
        if (Event.commitString().isEmpty() || FForwarding)
            return false;
        const QList<char32_t> offered = Typable(Event.commitString());
        if (offered.isEmpty())
            return Forward(Event, QString(), true, true);
        for (qsizetype i = 0; i < offered.size(); ++i)
            Forward(Event, Committed(offered[i]), i == 0, i == offered.size() - 1);
        return true;
    }

    // What the field takes of a committed character: one that needs more than one byte as it
    // is, any other as the handler leaves it when that is printable.
    QString Committed(char32_t Character) {
        if (Character >= 0x80 && FOwner.FTextEncoding == teUtf8)
            return QString::fromUcs4(&Character, 1);
        const auto key = static_cast<unsigned char>(Offer(static_cast<char>(Character)));
        return key != 0 && !IsControl(QChar(key)) ? QString(QChar(key)) : QString();
    }

    // Sends the field Committed with the replacement of Event when First, its pre-edit text when
    // Last.
    bool Forward(const QInputMethodEvent& Event, const QString& Committed, bool First, bool Last) {
        // The handler may have made the combo box a list, which has no field.
        if (!FOwner.ComboBox()->lineEdit())
            return true;
        QInputMethodEvent filtered(Last ? Event.preeditString() : QString(),
                                   Last ? Event.attributes()
                                        : QList<QInputMethodEvent::Attribute>());
        filtered.setCommitString(Committed, First ? Event.replacementStart() : 0,
                                 First ? Event.replacementLength() : 0);
        const QScopedValueRollback forwarding(FForwarding, true);
        QCoreApplication::sendEvent(FOwner.ComboBox(), &filtered);
        return true;
    }

    // Types the text of the clipboard, or of the selection, character by character: each is
    // offered, a line break submits the line so far, as pasting into a terminal does.
    void Paste(QClipboard::Mode Mode) {
        // A pasted character that the handler makes Ctrl+V does not paste again.
        if (FPasting)
            return;
        const QScopedValueRollback pasting(FPasting, true);
        TypeText(QGuiApplication::clipboard()->text(Mode));
    }

    static bool IsControl(QChar Character) {
        return Character.unicode() < 32 || Character.unicode() == 127;
    }

    // The characters of Text that can be typed: NUL is left out, and so under Latin-1 is every
    // character that one byte cannot hold; a carriage return and line feed are one line
    // break, the carriage return.
    QList<char32_t> Typable(const QString& Text) const {
        QList<char32_t> typable;
        char32_t previous = 0;
        for (char32_t c : Text.toUcs4()) {
            const bool lineFeedOfBreak = c == '\n' && previous == '\r';
            previous = c;
            if (c == 0 || lineFeedOfBreak || (c > 0xFF && FOwner.FTextEncoding != teUtf8))
                continue;
            typable.push_back(c);
        }
        return typable;
    }

    // Types each character of Text as its key would. Under UTF-8 a character of more than one
    // byte goes into the field unoffered, since OnKeyPress takes one byte.
    void TypeText(const QString& Text) {
        for (char32_t c : Typable(Text)) {
            if (c >= 0x80 && FOwner.FTextEncoding == teUtf8) {
                // The handler may have made the combo box a list, which has no field.
                if (QLineEdit* edit = FOwner.ComboBox()->lineEdit())
                    edit->insert(QString::fromUcs4(&c, 1));
            } else {
                Type(static_cast<char>(c));
            }
        }
    }

    // Offers Original to OnKeyPress and inserts the character the handler leaves if it is
    // printable; 0 and Enter (13) insert nothing, a control character that the handler made
    // edits as EditBy says. Returns false only when the handler left a control character other
    // than Enter as it was, so that Qt may act on the key that made it (Backspace deletes,
    // Ctrl+V pastes); callers without such a key ignore the result.
    bool Type(char Original) {
        const char key = Offer(Original);
        // The handler may have made the combo box a list, which has no field.
        QLineEdit* edit = FOwner.ComboBox()->lineEdit();
        if (key == 0 || key == 13 || !edit)
            return true;
        const auto code = static_cast<unsigned char>(key);
        if (IsControl(QChar(code))) {
            if (key == Original)
                return false;
            EditBy(*edit, key);
            return true;
        }
        // insert() keeps to the field's MaxLength and replaces the selection, as typing does.
        edit->insert(QString(QChar(code)));
        return true;
    }

    // Offers Character to OnKeyPress; returns what the handler leaves of it.
    char Offer(char Character) {
        RaiseEvent(FOwner.FOnKeyPress, &FOwner, Character);
        return Character;
    }

    // What the field does with a control character that a handler made of another key: the
    // editing ones act as their keys do, the rest do nothing.
    void EditBy(QLineEdit& Edit, char Control) {
        switch (Control) {
        case '\b':
            return Edit.backspace();
        case 3: // Ctrl+C
            return Edit.copy();
        case CtrlV:
            return Paste(QClipboard::Clipboard);
        case 24: // Ctrl+X
            return Edit.cut();
        case 26: // Ctrl+Z
            return Edit.undo();
        }
    }

    // Up goes to the next older item (a higher index), Down to the newer one; Down from the
    // newest leaves the list for an empty field.
    void WalkHistory(int Step) {
        QComboBox* combo = FOwner.ComboBox();
        const int next = combo->currentIndex() + Step;
        if (next < -1 || next >= combo->count())
            return;
        combo->setCurrentIndex(next);
        FOwner.Change();
    }

    TComboBox& FOwner;
    // While a filtered commit goes on to the field, which must not offer it again.
    bool FForwarding = false;
    bool FPasting = false;
};

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner, new QComboBox)
    , FKeys(std::make_unique<ComboBoxKeys>(*this))
    , FItems(std::make_unique<ComboBoxItems>(*ComboBox(), FTextEncoding)) {
    QComboBox* combo = ComboBox();
    // The owner of the control decides what goes into the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setItemDelegate(new ItemHeightDelegate(combo));
    combo->installEventFilter(FKeys.get());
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

void TComboBox::SetText(const std::string& Value) {
    QComboBox* combo = ComboBox();
    if (combo->isEditable()) {
        // A text of its own leaves the history walk: Up starts again from the newest item.
        combo->setCurrentIndex(-1);
        combo->setEditText(DecodeText(Value, FTextEncoding));
    } else {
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
    ComboBox()->view()->doItemsLayout();
}

bool TComboBox::TabStop() const {
    return (ComboBox()->focusPolicy() & Qt::TabFocus) != 0;
}

void TComboBox::SetTabStop(bool Value) {
    ComboBox()->setFocusPolicy(Value ? Qt::WheelFocus : Qt::ClickFocus);
}

void TComboBox::SetMaxLength(int Value) {
    FMaxLength = std::max(Value, 0);
    if (QLineEdit* edit = ComboBox()->lineEdit())
        edit->setMaxLength(FMaxLength > 0 && FTextEncoding == teLatin1
                               ? FMaxLength
                               : std::numeric_limits<int>::max());
}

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
        delete old;
        SetMaxLength(FMaxLength);
        SetText(text);
    } else {
        SetItemIndex(index);
    }
}

} // namespace vcl
