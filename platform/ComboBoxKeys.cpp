#include "ComboBoxKeys.h"

#include <vcl/Events.h>
#include <vcl/Guard.h>

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>

#include <algorithm>

namespace vcl {

namespace {
// The control character that Ctrl and Letter type.
constexpr char Ctrl(char Letter) {
    return static_cast<char>(Letter - '@');
}
constexpr char CtrlV = Ctrl('V');
} // namespace

bool ComboBoxKeys::eventFilter(QObject* Watched, QEvent* Event) {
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

bool ComboBoxKeys::PastingEvent(QEvent& Event) {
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
    if (Event.type() == QEvent::Drop)
        return Dropped(static_cast<QDropEvent&>(Event));
    if (Event.type() != QEvent::ContextMenu)
        return false;
    // The field owns the menu: while the menu runs, the field may go, and the menu with it.
    const QPointer<QMenu> menu(edit.createStandardContextMenu());
    // Found by its text, in the field's own translation: the action has no other name.
    const QString pasteText = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        if (action->text() == pasteText || action->text().startsWith(pasteText + '\t')) {
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered, menu,
                             [this] { Guarded([this] { Paste(QClipboard::Clipboard); }); });
        }
    }
    menu->exec(static_cast<QContextMenuEvent&>(Event).globalPos());
    delete menu.data();
    return true;
}

bool ComboBoxKeys::Dropped(QDropEvent& Event) {
    QLineEdit& edit = *FOwner.ComboBox()->lineEdit();
    // Text moved or copied within the field was typed there already: Qt moves it.
    if (Event.source() == &edit || !Event.mimeData()->hasText())
        return false;
    // Ends the field's drop indicator as Qt's own drop does. Straight to the field: through
    // the application it would also end the drag's target.
    QDragLeaveEvent leave;
    static_cast<QObject&>(edit).event(&leave);
    Event.acceptProposedAction();
    const QString text = Event.mimeData()->text();
    const QPoint at = Event.position().toPoint();
    Guarded([&] {
        edit.deselect();
        edit.setCursorPosition(edit.cursorPositionAt(at));
        PasteText(text);
    });
    return true;
}

bool ComboBoxKeys::KeyPress(const QKeyEvent& Event) {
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

bool ComboBoxKeys::Commit(const QInputMethodEvent& Event) {
    if (Event.commitString().isEmpty() || FForwarding)
        return false;
    const QList<char32_t> offered = Typable(Event.commitString());
    if (offered.isEmpty())
        return Forward(Event, QString(), true, true);
    for (qsizetype i = 0; i < offered.size(); ++i)
        Forward(Event, Committed(offered[i]), i == 0, i == offered.size() - 1);
    return true;
}

QString ComboBoxKeys::Committed(char32_t Character) {
    if (Character >= 0x80 && FOwner.FTextEncoding == teUtf8)
        return QString::fromUcs4(&Character, 1);
    const auto key = static_cast<unsigned char>(Offer(static_cast<char>(Character)));
    return key != 0 && !IsControl(QChar(key)) ? QString(QChar(key)) : QString();
}

bool ComboBoxKeys::Forward(const QInputMethodEvent& Event, const QString& Committed, bool First,
                           bool Last) {
    // The handler may have made the combo box a list, which has no field.
    if (!FOwner.ComboBox()->lineEdit())
        return true;
    QInputMethodEvent filtered(Last ? Event.preeditString() : QString(),
                               Last ? Event.attributes() : QList<QInputMethodEvent::Attribute>());
    filtered.setCommitString(Committed, First ? Event.replacementStart() : 0,
                             First ? Event.replacementLength() : 0);
    const QScopedValueRollback forwarding(FForwarding, true);
    QCoreApplication::sendEvent(FOwner.ComboBox(), &filtered);
    return true;
}

void ComboBoxKeys::Paste(QClipboard::Mode Mode) {
    // A pasted character that the handler makes Ctrl+V does not paste again.
    if (FPasting)
        return;
    // Cleared unless the field went, with this, while the question was open.
    struct Pasting {
        QPointer<QComboBox> Alive;
        bool& Flag;
        ~Pasting() {
            if (Alive)
                Flag = false;
        }
    } pasting{FOwner.ComboBox(), FPasting};
    FPasting = true;
    PasteText(QGuiApplication::clipboard()->text(Mode));
}

void ComboBoxKeys::PasteText(const QString& Text) {
    const auto isBreak = [](QChar c) { return c == '\r' || c == '\n'; };
    const auto firstBreak = std::find_if(Text.begin(), Text.end(), isBreak);
    if (firstBreak == Text.end() || !FOwner.FOnPasteLines)
        return TypeText(Text);
    const QList<char32_t> typable = Typable(Text);
    const auto breaks = std::count_if(typable.begin(), typable.end(),
                                      [](char32_t c) { return c == '\r' || c == '\n'; });
    const bool lastEnded = typable.back() == '\r' || typable.back() == '\n';
    const int lines = static_cast<int>(breaks) + (lastEnded ? 0 : 1);
    bool send = false;
    const QPointer<QComboBox> alive(FOwner.ComboBox());
    RaiseEvent(FOwner.FOnPasteLines, &FOwner, lines, send);
    // The question ran events, which may have destroyed the field and this with it.
    if (!alive)
        return;
    if (!send)
        return TypeText(QString(Text.begin(), firstBreak - Text.begin()));
    TypeText(lastEnded ? Text : Text + '\r');
}

bool ComboBoxKeys::IsControl(QChar Character) {
    return Character.unicode() < 32 || Character.unicode() == 127;
}

QList<char32_t> ComboBoxKeys::Typable(const QString& Text) const {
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

void ComboBoxKeys::TypeText(const QString& Text) {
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

bool ComboBoxKeys::Type(char Original) {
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

char ComboBoxKeys::Offer(char Character) {
    RaiseEvent(FOwner.FOnKeyPress, &FOwner, Character);
    return Character;
}

void ComboBoxKeys::EditBy(QLineEdit& Edit, char Control) {
    switch (Control) {
    case '\b':
        return Edit.backspace();
    case Ctrl('C'):
        return Edit.copy();
    case CtrlV:
        return Paste(QClipboard::Clipboard);
    case Ctrl('X'):
        return Edit.cut();
    case Ctrl('Z'):
        return Edit.undo();
    }
}

void ComboBoxKeys::WalkHistory(int Step) {
    QComboBox* combo = FOwner.ComboBox();
    const int next = combo->currentIndex() + Step;
    if (next < -1 || next >= combo->count())
        return;
    combo->setCurrentIndex(next);
    FOwner.Change();
}

} // namespace vcl
