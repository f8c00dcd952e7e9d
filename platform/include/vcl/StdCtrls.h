#pragma once

#include <vcl/Classes.h>
#include <vcl/Controls.h>
#include <vcl/Export.h>
#include <vcl/TextEncoding.h>

#include <QPointer>
#include <QShortcut>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vcl {

// A caption of plain text at the top left of its bounds.
class TEXTCONSOLEKIT_EXPORT TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    std::string Caption() const;
    void SetCaption(const std::string& Value);
    // Breaks the caption into lines that fit the label's width. The default is false.
    bool WordWrap() const;
    void SetWordWrap(bool Value);

private:
    QLabel* FLabel;
};

// A push button with a caption.
class TEXTCONSOLEKIT_EXPORT TButton : public TControl {
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    // With the & accelerator marker. The default is empty.
    std::string Caption() const;
    void SetCaption(const std::string& Value);
    TNotifyEvent OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    // Does what a click does: runs OnClick.
    void Click();
    // Escape clicks the button while the focus is inside the button's container. The default
    // is false.
    bool Cancel() const { return FCancel != nullptr; }
    void SetCancel(bool Value);
    void SetParent(TWinControl* Container) override;

private:
    QPushButton* FButton;
    TNotifyEvent FOnClick;
    // Qt's, as a child of the container's widget, which may go first.
    QPointer<QShortcut> FCancel;
};

// A one-line text field.
class TEXTCONSOLEKIT_EXPORT TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    ~TEdit() override;

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    // The text's bytes in TextEncoding.
    std::string Text() const;
    void SetText(const std::string& Value);
    // Under Latin-1 the field takes no character beyond it. The default is teLatin1.
    TTextEncoding TextEncoding() const { return FTextEncoding; }
    void SetTextEncoding(TTextEncoding Value);
    void SelectAll();

    // After the user changed the text.
    TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    // For Enter (13) and each character typed; setting Key to 0 drops it.
    TKeyPressEvent OnKeyPress() const { return FOnKeyPress; }
    void SetOnKeyPress(TKeyPressEvent Value) { FOnKeyPress = std::move(Value); }

private:
    QLineEdit* FEdit;
    std::unique_ptr<class EditKeyFilter> FKeys;
    TTextEncoding FTextEncoding = teLatin1;
    TNotifyEvent FOnChange;
    TKeyPressEvent FOnKeyPress;
};

// A check box with a caption.
class TEXTCONSOLEKIT_EXPORT TCheckBox : public TControl {
public:
    explicit TCheckBox(TComponent* AOwner);

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    // With the & accelerator marker. The default is empty.
    std::string Caption() const;
    void SetCaption(const std::string& Value);
    // The default is false.
    bool Checked() const;
    void SetChecked(bool Value);
    // After the user or SetChecked changed the check mark.
    TNotifyEvent OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }

private:
    QCheckBox* FCheckBox;
    TNotifyEvent FOnClick;
};

// csDropDown: an editable text field with a drop-down list; csDropDownList: a drop-down list
// that cannot be typed into.
enum TComboBoxStyle { csDropDown, csDropDownList };

class ComboBoxKeys;

// A drop-down list of byte strings over a QComboBox, whose items are the list itself.
//
// In the editable field every character that typing makes is offered to OnKeyPress as one
// Latin-1 byte: printable keys also with Alt or Meta held, control characters (Ctrl+letter as 1
// to 26, Backspace, Escape) and each character an input method commits. Enter arrives as 13 and
// is never inserted; a control character left unchanged does what its key does (Ctrl+V pastes).
// Characters beyond Latin-1 are dropped, typed, pasted or committed.
// With the UTF-8 encoding the field takes every character, typed, pasted or committed, and its
// text and items are UTF-8; only one-byte (ASCII) characters are offered to OnKeyPress, since
// its Key holds one byte, and longer ones go in unoffered.
// Up and Down walk the items as a history, most recent first: Up goes to the next older item,
// Down to the newer one. The combo box records nothing and completes nothing by itself.
class TEXTCONSOLEKIT_EXPORT TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    QComboBox* ComboBox() const;

    // The default is csDropDown.
    TComboBoxStyle Style() const;
    void SetStyle(TComboBoxStyle Value);

    // The field's text; in a csDropDownList the current item's text, and setting it selects
    // the item of that text (or none).
    std::string Text() const;
    void SetText(const std::string& Value);
    // Whether Text is empty, told without converting it.
    bool TextEmpty() const;

    // A live view of the combo box's items. Inserting past ItemsCapacity raises
    // Exception("Unable to insert a line") and inserts nothing.
    TStrings& Items() { return *FItems; }
    const TStrings& Items() const { return *FItems; }
    // The list has no limit of its own: the capacity is the platform control's, unless
    // lowered. Lowering it below Count drops the items beyond it.
    int ItemsCapacity() const;
    void SetItemsCapacity(int Value);

    // The current item, -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int Value);

    // The height of a row of the drop-down list in pixels. The default is 16.
    int ItemHeight() const;
    void SetItemHeight(int Value);

    // Whether the Tab key reaches the control. The default is true.
    bool TabStop() const;
    void SetTabStop(bool Value);

    // Latin-1 or UTF-8; a change keeps the bytes of the text and the items. The default is
    // teLatin1.
    TTextEncoding TextEncoding() const { return FTextEncoding; }
    void SetTextEncoding(TTextEncoding Value);

    // The most characters the field takes; 0 for no limit. Under UTF-8 it counts bytes, and
    // a character that would go past it is left out whole. The default is 0.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);

    // After the user changed the text or picked an item.
    TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    // For each character typed into the editable field (under UTF-8, each one-byte character:
    // others go in without it); setting Key to 0 drops it, changing it
    // to a printable one inserts that instead, and to Backspace or Ctrl+C, V, X or Z (8, 3, 22,
    // 24, 26) edits as that key does.
    TKeyPressEvent OnKeyPress() const { return FOnKeyPress; }
    void SetOnKeyPress(TKeyPressEvent Value) { FOnKeyPress = std::move(Value); }
    // Before text with line breaks is pasted or dropped into the field, with the number of its
    // lines: Send set true types it all, each line submitted with Enter (the last one too);
    // left false, only its first line is typed, unsubmitted. Unset, such text is typed as it
    // is, each line break submitting the line before it.
    TPasteLinesEvent OnPasteLines() const { return FOnPasteLines; }
    void SetOnPasteLines(TPasteLinesEvent Value) { FOnPasteLines = std::move(Value); }

private:
    friend class ComboBoxKeys;
    // Sets up the line edit that Qt makes each time the combo box becomes editable.
    void PrepareLineEdit();
    void Change();

    std::unique_ptr<ComboBoxKeys> FKeys;
    std::unique_ptr<TStrings> FItems;
    int FMaxLength = 0;
    TTextEncoding FTextEncoding = teLatin1;
    TNotifyEvent FOnChange;
    TKeyPressEvent FOnKeyPress;
    TPasteLinesEvent FOnPasteLines;
};

} // namespace vcl
