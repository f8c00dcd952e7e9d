#pragma once

#include <vcl/StdCtrls.h>

#include <QClipboard>
#include <QList>
#include <QObject>
#include <QString>

class QDropEvent;
class QEvent;
class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;

namespace vcl {

// Watches the keys of the editable field, the text that an input method commits to it, the
// ways of pasting into it and text dropped on it, so that every character reaches the field as
// a typed one. It is also the context of the combo box's connections.
class ComboBoxKeys : public QObject {
public:
    explicit ComboBoxKeys(TComboBox& Owner)
        : FOwner(Owner) {}

    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Takes over the field's own ways of pasting, the middle button, the context menu's Paste
    // and dropping text; true when Event was one of them.
    bool PastingEvent(QEvent& Event);

    // Types the text dropped from elsewhere at the place of the drop, as Paste types.
    bool Dropped(QDropEvent& Event);

    // True when the key was dealt with here and Qt must not see it.
    bool KeyPress(const QKeyEvent& Event);

    // Offers each character that an input method commits (a dead key or a compose sequence ends
    // in one) as a typed one, and puts the character the handler leaves into the field as Qt
    // puts a commit there: the event's replacement goes with the first character, its new
    // pre-edit text with the last. One character at a time, so that a line break that the
    // handler acts on finds the characters before it in the field. NUL is dropped, and so under
    // Latin-1 are characters that one byte cannot hold; under UTF-8 those go in unoffered.
    bool Commit(const QInputMethodEvent& Event);

    // What the field takes of a committed character: one that needs more than one byte as it
    // is, any other as the handler leaves it when that is printable.
    QString Committed(char32_t Character);

    // Sends the field Committed with the replacement of Event when First, its pre-edit text when
    // Last.
    bool Forward(const QInputMethodEvent& Event, const QString& Committed, bool First, bool Last);

    // Types the text of the clipboard, or of the selection, character by character: each is
    // offered, a line break submits the line so far, as pasting into a terminal does.
    void Paste(QClipboard::Mode Mode);
    // Types pasted or dropped Text; text with line breaks is first put to OnPasteLines, when
    // the owner has it.
    void PasteText(const QString& Text);

    static bool IsControl(QChar Character);

    // The characters of Text that can be typed: NUL is left out, and so under Latin-1 is every
    // character that one byte cannot hold; a carriage return and line feed are one line
    // break, the carriage return.
    QList<char32_t> Typable(const QString& Text) const;

    // Types each character of Text as its key would. Under UTF-8 a character of more than one
    // byte goes into the field unoffered, since OnKeyPress takes one byte.
    void TypeText(const QString& Text);

    // Offers Original to OnKeyPress and inserts the character the handler leaves if it is
    // printable; 0 and Enter (13) insert nothing, a control character that the handler made
    // edits as EditBy says. Returns false only when the handler left a control character other
    // than Enter as it was, so that Qt may act on the key that made it (Backspace deletes,
    // Ctrl+V pastes); callers without such a key ignore the result.
    bool Type(char Original);

    // Offers Character to OnKeyPress; returns what the handler leaves of it.
    char Offer(char Character);

    // What the field does with a control character that a handler made of another key: the
    // editing ones act as their keys do, the rest do nothing.
    void EditBy(QLineEdit& Edit, char Control);

    // Up goes to the next older item (a higher index), Down to the newer one; Down from the
    // newest leaves the list for an empty field.
    void WalkHistory(int Step);

    TComboBox& FOwner;
    // While a filtered commit goes on to the field, which must not offer it again.
    bool FForwarding = false;
    bool FPasting = false;
};

} // namespace vcl
