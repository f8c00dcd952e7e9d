/*
 * Drives a combo box and a label through Qt events and checks what their events and properties
 * report. The fixture shows a form with a focused combo box; tests then send keys, input method
 * commits and pastes to the line edit or the focused widget. Each Latin-1 character on that path
 * is offered to OnKeyPress by reference, and what the handler leaves in it decides what the field
 * does. Most checks therefore compare two things, the characters the handler saw and the text that
 * came out. The last tests set properties by name through the class information, as values without
 * a user behind them.
 */
#include <vcl/StdCtrls.h>

#include "ModalAnswerer.h"
#include "TestEvents.h"

#include <vcl/Forms.h>
#include <vcl/SysUtils.h>
#include <vcl/TypInfo.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// Shows Form as the active window with the keyboard focus in Control, as a user's click does.
void ShowFocused(TForm& Form, TControl* Control) {
    Form.SetBounds(100, 100, 300, 200);
    Form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.Widget()));
    // Qt reports a focus widget only for an active window, so the window is exposed and activated
    // before the focus is set. An ASSERT that fails here leaves this helper alone; the calling
    // test still goes on.
    QApplication::setActiveWindow(Form.Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.Widget()));
    Control->Widget()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Control->Widget());
}

// A shown form with one focused combo box that records what its events saw.
class ComboBoxFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Combo->SetParent(Form.get());
        Combo->SetBounds(0, 0, 150, 24);
        // Changes adds up over the whole test, typed characters included, so tests that type first
        // set it back to 0 before the part they count.
        Combo->SetOnChange([this](TObject* Sender) {
            EXPECT_EQ(Sender, Combo);
            ++Changes;
        });
        ShowFocused(*Form, Combo);
    }

    // Asked anew at each use, as the pointer does not last: a drop-down list has no line edit,
    // which gives null here, and going back to an editable style makes another one.
    QLineEdit* Edit() const { return Combo->ComboBox()->lineEdit(); }

    // Records in Offered every key that OnKeyPress gets, and turns From into To.
    void OfferKeysTurning(char From, char To) {
        // The key is recorded before it is changed, so Offered shows what arrived and not what was
        // inserted. With From and To both 0 the handler only records, since no case sends the
        // character 0.
        Combo->SetOnKeyPress([this, From, To](TObject*, char& Key) {
            Offered += Key;
            if (Key == From)
                Key = To;
        });
    }

    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    // Declared after Form because its initializer needs the form as owner; members are initialized
    // in the order of their declaration.
    TComboBox* Combo = new TComboBox(Form.get());
    int Changes = 0;
    std::string Offered;
};

// Sends a key carrying Text, as a keyboard layout with that character would.
void TypeCharacter(QWidget* Target, QChar Character) {
    // An unknown key leaves the text as the only sign of what was typed.
    QTest::sendKeyEvent(QTest::Click, Target, Qt::Key_unknown, QString(Character), Qt::NoModifier);
}

// What the OnKeyPress handler of a typing case does. All but None record the key: DropX before it
// clears it, AToB and HashToReturn after the change, so that they record what the field is given.
enum class Handler { None, Record, AToB, DropX, HashToReturn };

struct TypingCase {
    const char* Name;
    Handler Kind;
    const char* Keys;         // typed with QTest::keyClicks; '\r' is the Return key
    std::string ExpectedText; // in the field afterwards
    std::string ExpectedKeys; // as the last handler in the chain saw them
};

// GoogleTest finds this by its name and prints the case as its name in failure messages.
void PrintTo(const TypingCase& c, std::ostream* Out) {
    *Out << c.Name;
}

class ComboBoxTyping : public ComboBoxFixture, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(ComboBoxTyping, KeysReachTheFieldAsTheHandlerLeavesThem) {
    const auto& c = GetParam();
    // The handlers below hold seen and record by reference, so keys may be sent only while this
    // body runs.
    std::string seen;
    auto record = [&seen](char& Key) { seen += Key; };
    switch (c.Kind) {
    case Handler::None:
        break;
    case Handler::Record:
        Combo->SetOnKeyPress([&](TObject*, char& Key) { record(Key); });
        break;
    case Handler::AToB:
        Combo->SetOnKeyPress([&](TObject*, char& Key) {
            if (Key == 'a')
                Key = 'b';
            record(Key);
        });
        break;
    case Handler::DropX:
        Combo->SetOnKeyPress([&](TObject*, char& Key) {
            // Recorded before it is cleared: "axbx" is seen whole while the field gets "ab".
            record(Key);
            if (Key == 'x')
                Key = 0;
        });
        break;
    case Handler::HashToReturn:
        // A host's handler that makes '#' an Enter, followed by one that looks at the result.
        Combo->SetOnKeyPress([&](TObject*, char& Key) {
            // Typing "a#b" is seen as "a\rb" and leaves "ab", because a character turned into 13
            // counts as Enter from then on and inserts nothing.
            if (Key == '#')
                Key = 13;
            record(Key);
        });
        break;
    }
    QTest::keyClicks(Edit(), c.Keys);
    EXPECT_EQ(Combo->Text(), c.ExpectedText);
    EXPECT_EQ(seen, c.ExpectedKeys);
    // The combo box records no line of its own on Enter.
    EXPECT_EQ(Combo->Items().Count(), 0);
}

// In the AToB case the keys c, a, b come one at a time; the a becomes b before it is recorded, so
// both the field and the record read "cbb". Backspace is offered as the character 8 and, left
// unchanged, deletes the b it follows.
INSTANTIATE_TEST_SUITE_P(
    Table, ComboBoxTyping,
    ::testing::Values(
        TypingCase{"PlainText", Handler::None, "Hello, world!", "Hello, world!", ""},
        TypingCase{"EveryKeyIsOffered", Handler::Record, "ab c", "ab c", "ab c"},
        TypingCase{"ChangedKeyIsInserted", Handler::AToB, "cab", "cbb", "cbb"},
        TypingCase{"ClearedKeyIsDropped", Handler::DropX, "axbx", "ab", "axbx"},
        TypingCase{"EnterArrivesAs13AndIsNotInserted", Handler::Record, "ab\rc", "abc", "ab\rc"},
        TypingCase{"CharacterTurnedIntoEnterIsNotInserted", Handler::HashToReturn, "a#b", "ab",
                   "a\rb"},
        TypingCase{"BackspaceIsOfferedAndStillDeletes", Handler::Record, "ab\b", "a", "ab\b"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A key as a keyboard sends it: the key, the text it makes and the modifiers held.
struct KeyCase {
    const char* Name;
    Qt::Key Key;
    // UTF-16 ended by a zero, as QString::fromUtf16 reads it. It is given apart from Key because a
    // layout or a modifier can make another character of the same key.
    const char16_t* Text;
    Qt::KeyboardModifiers Modifiers;
    char From; // the handler turns From into To
    char To;
    std::string ExpectedText; // in the field "ab" afterwards
    std::string ExpectedKeys; // as offered to the handler
};

void PrintTo(const KeyCase& c, std::ostream* Out) {
    *Out << c.Name;
}

class ComboBoxKeyEvents : public ComboBoxFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ComboBoxKeyEvents, EveryCharacterAKeyMakesIsOfferedFirst) {
    const auto& c = GetParam();
    // Only the case that turns a letter into 22, which is Ctrl+V, pastes this.
    QApplication::clipboard()->setText("xy");
    // Typed before the handler is set, so Offered starts empty and holds the tested key alone.
    QTest::keyClicks(Edit(), "ab");
    OfferKeysTurning(c.From, c.To);
    QTest::sendKeyEvent(QTest::Click, Edit(), c.Key, QString::fromUtf16(c.Text), c.Modifiers);
    EXPECT_EQ(Combo->Text(), c.ExpectedText);
    EXPECT_EQ(Offered, c.ExpectedKeys);
}

// Ctrl alone with a printable text such as "1" is no typing and is not offered; with Alt or the
// keypad flag added, the same kind of text is. A control character is offered, but enters the
// field only when the handler makes it printable: \x11 is 17, and changed to 'q' it gives "abq".
// Where the handler makes an editing character of a letter, the field acts on the new one: x
// turned into 8 deletes the b.
INSTANTIATE_TEST_SUITE_P(
    Table, ComboBoxKeyEvents,
    ::testing::Values(
        KeyCase{"AltLetterIsTyped", Qt::Key_Q, u"q", Qt::AltModifier, 0, 0, "abq", "q"},
        KeyCase{"ClearedAltLetterIsDropped", Qt::Key_Q, u"q", Qt::AltModifier, 'q', 0, "ab", "q"},
        KeyCase{"MetaLetterIsTyped", Qt::Key_Q, u"q", Qt::MetaModifier, 0, 0, "abq", "q"},
        KeyCase{"GroupSwitchCharacterIsChangedLikeAnyOther", Qt::Key_Q, u"@",
                Qt::GroupSwitchModifier, '@', '#', "ab#", "@"},
        KeyCase{"CtrlAltCharacterIsTyped", Qt::Key_Q, u"@", Qt::ControlModifier | Qt::AltModifier,
                0, 0, "ab@", "@"},
        KeyCase{"CtrlKeypadDigitIsTypedAsQtWould", Qt::Key_1, u"1",
                Qt::ControlModifier | Qt::KeypadModifier, '1', '2', "ab2", "1"},
        KeyCase{"CtrlDigitTypesNothing", Qt::Key_1, u"1", Qt::ControlModifier, 0, 0, "ab", ""},
        KeyCase{"CtrlLetterIsOfferedAsItsControlCharacter", Qt::Key_Q, u"\x11", Qt::ControlModifier,
                0, 0, "ab", "\x11"},
        KeyCase{"ControlCharacterChangedToAPrintableOneIsTyped", Qt::Key_Q, u"\x11",
                Qt::ControlModifier, 17, 'q', "abq", "\x11"},
        KeyCase{"CtrlMIsEnterAndNotInserted", Qt::Key_M, u"\r", Qt::ControlModifier, 0, 0, "ab",
                "\r"},
        KeyCase{"UnchangedCtrlBackspaceDeletesAWord", Qt::Key_Backspace, u"\b", Qt::ControlModifier,
                0, 0, "", "\b"},
        KeyCase{"ClearedBackspaceDeletesNothing", Qt::Key_Backspace, u"\b", Qt::NoModifier, 8, 0,
                "ab", "\b"},
        KeyCase{"EscapeIsOffered", Qt::Key_Escape, u"\x1b", Qt::NoModifier, 0, 0, "ab", "\x1b"},
        KeyCase{"LetterTurnedIntoBackspaceDeletes", Qt::Key_X, u"x", Qt::NoModifier, 'x', 8, "a",
                "x"},
        // The pasted x is offered too; made Ctrl+V again, it pastes nothing more.
        KeyCase{"LetterTurnedIntoCtrlVPastes", Qt::Key_X, u"x", Qt::NoModifier, 'x', 22, "aby",
                "xxy"},
        KeyCase{"LetterTurnedIntoEscapeDoesNothing", Qt::Key_X, u"x", Qt::NoModifier, 'x', 27, "ab",
                "x"},
        KeyCase{"AltCharacterBeyondLatin1IsDropped", Qt::Key_E, u"\u20AC", Qt::AltModifier, 0, 0,
                "ab", ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ComboBoxFixture, CtrlVPastesAsTypedUnlessTheHandlerClearsIt) {
    QApplication::clipboard()->setText("xy");
    std::string seen;
    bool refuse = false;
    Combo->SetOnKeyPress([&](TObject*, char& Key) {
        seen += Key;
        if (refuse)
            Key = 0;
    });
    // The steps build on one another: neither the field nor seen is cleared in between, so each
    // expected value contains what the steps before it left.
    struct Step {
        const char16_t* Text; // Ctrl+V gives 22; on a Cyrillic layout it gives the letter
        bool Refuse;
        const char* ExpectedText;
        const char* ExpectedKeys;
    };
    // The first step offers 22 and then the pasted x and y. In the second the handler clears the
    // 22, so nothing is pasted and only 22 is added to seen. The third carries a Cyrillic letter
    // instead of 22, yet Ctrl with the V key still counts as paste and is offered as 22.
    for (auto [text, refusing, expectedText, expectedKeys] :
         {Step{u"\x16", false, "xy", "\x16xy"},
          {u"\x16", true, "xy", "\x16xy\x16"},
          {u"\u043C", false, "xyxy", "\x16xy\x16xy"}}) {
        refuse = refusing;
        QTest::sendKeyEvent(QTest::Click, Edit(), Qt::Key_V, QString::fromUtf16(text),
                            Qt::ControlModifier);
        EXPECT_EQ(Combo->Text(), expectedText);
        EXPECT_EQ(seen, expectedKeys);
    }
}

TEST_F(ComboBoxFixture, AnAltShortcutOfTheWindowComesBeforeTheField) {
    QAction action(Form->Widget());
    action.setShortcut(QKeySequence(Qt::ALT | Qt::Key_Q));
    Form->Widget()->addAction(&action);
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    std::string seen;
    Combo->SetOnKeyPress([&](TObject*, char& Key) { seen += Key; });
    // The window's action takes Alt+Q, so the field neither offers nor inserts the q. Alt+W
    // belongs to no shortcut and is typed as a plain w, which shows that Alt itself does not hold
    // characters back.
    QTest::sendKeyEvent(QTest::Click, Edit(), Qt::Key_Q, QString("q"), Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Click, Edit(), Qt::Key_W, QString("w"), Qt::AltModifier);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(seen, "w");
    EXPECT_EQ(Combo->Text(), "w");
}

// What an input method sends when a dead key or a compose sequence is done.
void Commit(QObject* Target, const QString& Text, const QString& Preedit = QString(),
            int ReplaceFrom = 0, int ReplaceLength = 0) {
    // The pre-edit text is what is still being composed: the field shows it at the cursor, but it
    // is not part of the field's text. An empty one ends the composing.
    QInputMethodEvent event(Preedit, {});
    // ReplaceFrom counts from the cursor, so -1 with a length of 1 replaces the character just
    // before it.
    event.setCommitString(Text, ReplaceFrom, ReplaceLength);
    QCoreApplication::sendEvent(Target, &event);
}

struct CommitCase {
    const char* Name;
    const char16_t* Text;
    char From; // the handler turns From into To
    char To;
    std::string ExpectedText; // in the field "ab" afterwards
    std::string ExpectedKeys; // as offered to the handler
};

void PrintTo(const CommitCase& c, std::ostream* Out) {
    *Out << c.Name;
}

class ComboBoxCommits : public ComboBoxFixture, public ::testing::WithParamInterface<CommitCase> {
protected:
    // The text "ab" is typed before the handler is set, so Offered holds only the characters of
    // the commit.
    void Run(QObject* Target) {
        const auto& c = GetParam();
        QTest::keyClicks(Edit(), "ab");
        OfferKeysTurning(c.From, c.To);
        Commit(Target, QString::fromUtf16(c.Text));
        EXPECT_EQ(Combo->Text(), c.ExpectedText);
        EXPECT_EQ(Offered, c.ExpectedKeys);
    }
};

TEST_P(ComboBoxCommits, SentToTheLineEdit) {
    Run(Edit());
}

TEST_P(ComboBoxCommits, SentToTheFocusedWidget) {
    // ShowFocused has asserted that this is the control's own widget, so the commit takes the way
    // from there into the field. The expected values are those of the direct way: a character must
    // not be lost or offered twice on it.
    Run(QApplication::focusWidget());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComboBoxCommits,
    ::testing::Values(CommitCase{"ComposedCharacterIsOffered", u"\u00E9", 0, 0, "ab\xE9", "\xE9"},
                      CommitCase{"ChangedCharacterIsTyped", u"\u00E9", '\xE9', 'e', "abe", "\xE9"},
                      CommitCase{"ClearedCharacterIsDropped", u"\u00E9", '\xE9', 0, "ab", "\xE9"},
                      CommitCase{"EachCharacterIsOffered", u"x\u00E9y", 'x', 0, "ab\xE9y",
                                 "x\xE9y"},
                      CommitCase{"EnterIsNotInserted", u"c\rd", 0, 0, "abcd", "c\rd"},
                      CommitCase{"BeyondLatin1IsDroppedAlone", u"x\u20ACy", 0, 0, "abxy", "xy"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ComboBoxFixture, ACommitKeepsTheReplacementAndPreeditOfItsEvent) {
    QTest::keyClicks(Edit(), "abc");
    std::string seen;
    Combo->SetOnKeyPress([&](TObject*, char& Key) { seen += Key; });
    // Composed text moves the cursor to the right without showing up in Text, so the cursor's x
    // position is the way to see whether it reached the field.
    auto cursorX = [&] { return Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect().x(); };
    // The input method replaces the c before the cursor and starts composing anew.
    Commit(Edit(), QString::fromUtf8("\u00E9"), "xyz", -1, 1);
    EXPECT_EQ(Combo->Text(), "ab\xE9");
    EXPECT_EQ(seen, "\xE9");
    // Taken while "xyz" is still being composed. The empty commit that follows ends the composing,
    // so the cursor must fall back to the left and the text must stay the same.
    const int composing = cursorX();
    Commit(Edit(), QString(), QString());
    EXPECT_EQ(Combo->Text(), "ab\xE9");
    EXPECT_LT(cursorX(), composing) << "the pre-edit text never reached the field";
}

// A commit that replaces text around the cursor changes the field as it changes a plain line
// edit with the same text, cursor and selection, also when it commits several characters and
// goes on composing.
TEST_F(ComboBoxFixture, ACommitReplacesTextAsAPlainLineEditDoes) {
    struct Case {
        int ReplaceFrom;
        int ReplaceLength;
        int SelectFrom; // a selection of SelectLength characters, none when 0
        int SelectLength;
    };
    // In "abcd" with the cursor after the b, {-1, 1} names the b, {0, 1} the c, {-2, 4} all four
    // characters and {-1, 2} the b and c on both sides of the cursor. The last case selects "bc"
    // first, which adds the question of what happens to the selection.
    for (auto [from, length, selectFrom, selectLength] :
         {Case{-1, 1, 0, 0}, {0, 1, 0, 0}, {-2, 4, 0, 0}, {-1, 2, 0, 0}, {-1, 1, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << "replace " << from << ", " << length << " select "
                                        << selectFrom << ", " << selectLength);
        auto prepare = [&](QLineEdit& Field) {
            // Setting the text drops the selection and moves the cursor, so each round starts from
            // the same state in both fields. The selection comes last because it moves the cursor
            // as well.
            Field.setText("abcd");
            Field.setCursorPosition(2);
            if (selectLength > 0)
                Field.setSelection(selectFrom, selectLength);
        };
        for (const QString committed : {"X", "XYZ"}) {
            SCOPED_TRACE(committed.toStdString());
            // The plain line edit gets the same event and supplies the expected values, so Qt's
            // own rules for a replacement need not be written down here.
            QLineEdit plain;
            prepare(plain);
            Commit(&plain, committed, "p", from, length);
            prepare(*Edit());
            Commit(Edit(), committed, "p", from, length);
            EXPECT_EQ(QString::fromLatin1(Combo->Text()), plain.text());
            EXPECT_EQ(Edit()->cursorPosition(), plain.cursorPosition());
        }
    }
}

TEST_F(ComboBoxFixture, AHandlerMayReplaceItselfWhileItRuns) {
    std::string seen;
    const std::string first = "first handler ";
    // The string first is captured by value and so lives inside the handler itself. If the
    // assignment in the body destroyed the running handler at once, the copy read after it would
    // be gone.
    Combo->SetOnKeyPress([&, first](TObject*, char&) {
        Combo->SetOnKeyPress([&](TObject*, char&) { seen += "second"; });
        // Its own captures are still there after the replacement.
        seen += first;
    });
    QTest::keyClicks(Edit(), "ab");
    // The a runs the first handler, which installs the second and then adds its own text; the b
    // reaches only the second.
    EXPECT_EQ(seen, "first handler second");
}

TEST_F(ComboBoxFixture, KeysSentToTheFocusedWidgetAreOfferedOnce) {
    std::string seen;
    Combo->SetOnKeyPress([&](TObject*, char& Key) {
        seen += Key;
        if (Key == 'a')
            Key = 'b';
    });
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClicks(focused, "xa");
    QTest::keyClick(focused, Qt::Key_Enter);
    QTest::keyClick(focused, Qt::Key_Return, Qt::ControlModifier);
    // The keypad's Enter is offered as 13 and Ctrl+Return as 10, and neither is inserted. Each key
    // appears once, although it was sent to the focused widget and not to the line edit.
    EXPECT_EQ(seen, "xa\r\n");
    EXPECT_EQ(Combo->Text(), "xb");
}

TEST_F(ComboBoxFixture, AKeyCarryingSeveralCharactersOffersEachOfThem) {
    std::string seen;
    Combo->SetOnKeyPress([&](TObject*, char& Key) {
        seen += Key;
        if (Key == 'a')
            Key = 'b';
    });
    // One key event with three characters: x and y stay, the a between them becomes b.
    QTest::sendKeyEvent(QTest::Click, Edit(), Qt::Key_unknown, "xay", Qt::NoModifier);
    EXPECT_EQ(seen, "xay");
    EXPECT_EQ(Combo->Text(), "xby");
}

TEST_F(ComboBoxFixture, EditingKeysEditTheFieldWithoutBeingOffered) {
    std::string seen;
    Combo->SetOnKeyPress([&](TObject*, char& Key) { seen += Key; });
    QTest::keyClicks(Edit(), "abc");
    QTest::keyClick(Edit(), Qt::Key_Home);
    // This Delete carries the character 127 as text, and even so it must act as an editing key and
    // stay out of seen.
    QTest::sendKeyEvent(QTest::Click, Edit(), Qt::Key_Delete, QString(QChar(127)), Qt::NoModifier);
    QTest::keyClick(Edit(), Qt::Key_End);
    QTest::keyClick(Edit(), Qt::Key_Left);
    QTest::keyClick(Edit(), Qt::Key_X, Qt::ControlModifier);
    // Home and Delete remove the a. End and Left then put the cursor before the c, and Ctrl+X
    // finds no selection to cut, so "bc" stays.
    EXPECT_EQ(Combo->Text(), "bc");
    EXPECT_EQ(seen, "abc");
}

TEST_F(ComboBoxFixture, TextIsLatin1AndOtherCharactersAreNotInserted) {
    std::string seen;
    Combo->SetOnKeyPress([&](TObject*, char& Key) { seen += Key; });
    TypeCharacter(Edit(), QChar(0xE9));
    // U+20AC lies outside Latin-1, so it is neither inserted nor offered; E9 and FF on either side
    // of it are within the range.
    TypeCharacter(Edit(), QChar(0x20AC));
    TypeCharacter(Edit(), QChar(0xFF));
    EXPECT_EQ(Combo->Text(), "\xE9\xFF");
    EXPECT_EQ(seen, "\xE9\xFF");

    // Pasted characters are typed: such characters stay out one by one.
    QApplication::clipboard()->setText(QString::fromUtf8("x\u00E9"));
    QTest::keyClick(Edit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Combo->Text(), "\xE9\xFFx\xE9");
    QApplication::clipboard()->setText(QString::fromUtf8("x\u20ACy"));
    QTest::keyClick(Edit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Combo->Text(), "\xE9\xFFx\xE9xy");

    // A text set by the program is Latin-1 as well: the byte E9 must become U+00E9 in the widget,
    // not half of a UTF-8 sequence.
    Combo->SetText("caf\xE9");
    EXPECT_EQ(Edit()->text(), QString::fromUtf8("caf\u00E9"));
}

TEST_F(ComboBoxFixture, PasteFromTheContextMenuTypesTheClipboard) {
    QApplication::clipboard()->setText("x\ty");
    std::string seen;
    Combo->SetOnKeyPress([&](TObject*, char& Key) { seen += Key; });
    bool pasted = false;
    // Set up before the event is sent: pasted is checked as soon as sendEvent returns, so the
    // timer has to fire while the menu is still open.
    QTimer::singleShot(0, [&] {
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // Paste is found by its label in Qt's own translation. Only the start is compared, since
        // the label may go on with a shortcut.
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QLineEdit::tr("&Paste"))) {
                action->trigger();
                pasted = true;
            }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            Edit()->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(Edit(), &event);
    EXPECT_TRUE(pasted);
    // The tab is offered like any pasted character but not inserted, so "x\ty" gives "xy".
    EXPECT_EQ(Combo->Text(), "xy");
    EXPECT_EQ(seen, "x\ty");
}

TEST_F(ComboBoxFixture, MaxLengthHoldsForTypedAndChangedKeys) {
    EXPECT_EQ(Combo->MaxLength(), 0);
    Combo->SetMaxLength(255);
    QTest::keyClicks(Edit(), QString(300, 'c'));
    EXPECT_EQ(Combo->Text(), std::string(255, 'c'));

    // Room for one more character: the first a becomes b and fits, the second is offered and
    // changed too but finds the field full.
    Combo->SetText(std::string(254, 'c'));
    Combo->SetOnKeyPress([](TObject*, char& Key) { Key = 'b'; });
    QTest::keyClicks(Edit(), "aa");
    EXPECT_EQ(Combo->Text(), std::string(254, 'c') + "b");
}

TEST_F(ComboBoxFixture, ALineEditMadeByAStyleChangeKeepsTheKeyRulesAndMaxLength) {
    Combo->SetMaxLength(3);
    Combo->SetOnKeyPress([](TObject*, char& Key) {
        if (Key == 'a')
            Key = 'b';
    });
    // Set before the style changes, so that the last check shows whether the row height outlives
    // them.
    Combo->SetItemHeight(13);
    Combo->SetStyle(csDropDownList);
    EXPECT_EQ(Combo->Style(), csDropDownList);
    // Without a line edit there is nothing that could hold the key handling or the limit, so both
    // must be given to the new one that the next style change makes.
    EXPECT_EQ(Edit(), nullptr);
    Combo->SetStyle(csDropDown);
    ASSERT_NE(Edit(), nullptr);
    // Four keys against a limit of 3: c, the a turned into b, and c fill the field, and the last c
    // is refused.
    QTest::keyClicks(Edit(), "cacc");
    EXPECT_EQ(Combo->Text(), "cbc");
    Combo->Items().Add("stays out");
    // An editable QComboBox by itself adds the entered text to its items on Return. The count
    // staying at 1 shows that this is also off for the new line edit.
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(Combo->Items().Count(), 1);
    EXPECT_EQ(Combo->ComboBox()->view()->sizeHintForRow(0), 13);
}

TEST_F(ComboBoxFixture, AnErrorInOnKeyPressIsShownAndTheKeyDropped) {
    ModalAnswerer answerer;
    // Arranged before the keys are sent, because the box comes up while a key is still being
    // handled.
    auto seen = answerer.AcceptMessageBox();
    Combo->SetOnKeyPress([](TObject*, char& Key) {
        if (Key == 'x')
            throw Exception("Key refused");
    });
    QTest::keyClicks(Edit(), "axb");
    EXPECT_TRUE(seen->Shown);
    // The box ends the message with a full stop that the exception's text lacks.
    EXPECT_EQ(seen->Text, "Key refused.");
    EXPECT_EQ(Combo->Text(), "ab");
}

TEST_F(ComboBoxFixture, UpAndDownWalkTheItemsAsAHistory) {
    Combo->Items().Assign({"newest", "middle", "oldest"});
    QTest::keyClicks(Edit(), "typed");
    // Typing the five letters has already counted as changes.
    Changes = 0;
    struct Step {
        Qt::Key Key;
        const char* Text;
    };
    // Up goes from the typed text to item 0 and on to the older ones, and stays at the last. Down
    // comes back and, past the newest, empties the field. Of the eight steps the fourth and the
    // last change nothing, which leaves 6 changes.
    for (auto [key, text] : {Step{Qt::Key_Up, "newest"},
                             {Qt::Key_Up, "middle"},
                             {Qt::Key_Up, "oldest"},
                             {Qt::Key_Up, "oldest"},
                             {Qt::Key_Down, "middle"},
                             {Qt::Key_Down, "newest"},
                             {Qt::Key_Down, ""},
                             {Qt::Key_Down, ""}}) {
        QTest::keyClick(Edit(), key);
        EXPECT_EQ(Combo->Text(), text) << "after " << (key == Qt::Key_Up ? "Up" : "Down");
    }
    // Every step that changed the text, and no other.
    EXPECT_EQ(Changes, 6);
    EXPECT_EQ(Combo->Items().ToVector(), (std::vector<std::string>{"newest", "middle", "oldest"}));

    // Setting the text, as after a submitted line, starts the walk again from the newest.
    QTest::keyClick(Edit(), Qt::Key_Up);
    // Two steps into the list: a walk that went on from here, instead of starting over, would show
    // an older item and not "latest".
    QTest::keyClick(Edit(), Qt::Key_Up);
    Combo->Items().Insert(0, "latest");
    Combo->SetText("");
    QTest::keyClick(Edit(), Qt::Key_Up);
    EXPECT_EQ(Combo->Text(), "latest");
}

TEST_F(ComboBoxFixture, TypingCompletesNothing) {
    Combo->Items().Assign({"hello", "help"});
    QTest::keyClicks(Edit(), "hel");
    // Both items start with "hel". Qt's default completer for an editable combo box would have
    // added the rest of one of them as a selection.
    EXPECT_EQ(Combo->Text(), "hel");
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    EXPECT_EQ(Combo->Text(), "he");
    EXPECT_EQ(Edit()->selectedText(), "");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a completion list came up";
}

TEST_F(ComboBoxFixture, PickingAnItemPutsItsTextIntoTheField) {
    Combo->Items().Assign({"first", "second"});
    QTest::keyClicks(Edit(), "typed");
    Changes = 0;
    PickFromList(Combo->ComboBox(), 1);
    EXPECT_EQ(Combo->Text(), "second");
    // The pick replaces the whole typed text and is reported as one change.
    EXPECT_EQ(Changes, 1);
}

TEST_F(ComboBoxFixture, OnChangeFollowsTheUserNotTheProgram) {
    QTest::keyClicks(Edit(), "ab");
    EXPECT_EQ(Changes, 2);
    Combo->SetText("program");
    Combo->Items().Add("item");
    // Text, items and index set by the program raise no OnChange, so the count stays at the two
    // typed keys.
    Combo->SetItemIndex(0);
    EXPECT_EQ(Changes, 2);
}

TEST_F(ComboBoxFixture, DropDownListReportsThePickedItem) {
    Combo->SetStyle(csDropDownList);
    Combo->Items().Assign({"tea", "coffee", "water"});
    EXPECT_EQ(Combo->ItemIndex(), -1);
    EXPECT_EQ(Combo->Text(), "");
    std::vector<std::string> reported;
    // Takes the place of the fixture's handler, so Changes no longer counts in this test.
    Combo->SetOnChange([&](TObject*) { reported.push_back(Combo->Text()); });

    PickFromList(Combo->ComboBox(), 1);
    QTest::keyClick(Combo->ComboBox(), Qt::Key_Down);
    Combo->SetItemIndex(0);
    // The pick gives "coffee" and the Down key "water"; the index then set by the program moves on
    // to "tea" without a report.
    EXPECT_EQ(reported, (std::vector<std::string>{"coffee", "water"}));
    EXPECT_EQ(Combo->Text(), "tea");

    // In a drop-down list a text can only select: one that equals an item selects it, and one that
    // equals none leaves nothing selected.
    Combo->SetText("water");
    EXPECT_EQ(Combo->ItemIndex(), 2);
    Combo->SetText("milk");
    EXPECT_EQ(Combo->ItemIndex(), -1);
}

// While an accessibility client listens, Qt delivers a key to the list again after the client
// answered: by then the first delivery had chosen the item and closed the list.
TEST_F(ComboBoxFixture, AKeyDeliveredAgainToTheClosedListChoosesNothing) {
    Combo->SetStyle(csDropDownList);
    Combo->Items().Assign({"tea", "coffee", "water"});
    QComboBox* combo = Combo->ComboBox();
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // Makes the row current in the open list only; it is the Return key that chooses it.
    view->setCurrentIndex(view->model()->index(1, 0));
    Changes = 0;

    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_FALSE(view->isVisible());
    // The list is hidden by now but can still be sent keys. Were they handled as before, they
    // would choose again and Changes would exceed 1.
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Enter);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Combo->Text(), "coffee");
}

TEST_F(ComboBoxFixture, ItemsAreALiveViewOfTheWidget) {
    QComboBox* combo = Combo->ComboBox();
    TStrings& items = Combo->Items();
    items.Add("b");
    items.Insert(0, "a");
    // Added through Qt and not through Items, which must still list it, so Items cannot rely on a
    // copy of its own.
    combo->addItem("c");
    EXPECT_EQ(items.ToVector(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(combo->itemText(0), "a");
    combo->removeItem(1);
    items.Delete(0);
    EXPECT_EQ(items.Count(), 1);
    EXPECT_EQ(items.Strings(0), "c");
    // One item is left: index 1 is already past the end for reading, and inserting at 2 would
    // leave a gap at 1.
    EXPECT_THROW(items.Strings(1), Exception);
    EXPECT_THROW(items.Insert(2, "x"), Exception);
    EXPECT_THROW(items.Delete(-1), Exception);
    items.Clear();
    EXPECT_EQ(combo->count(), 0);
}

TEST_F(ComboBoxFixture, ChangingTheItemsKeepsTheTypedTextAndTheSelection) {
    QTest::keyClicks(Edit(), "typed");
    // Qt makes the first item of an empty combo box the current one by itself, which would put
    // "first" over the typed text.
    Combo->Items().Add("first");
    EXPECT_EQ(Combo->Text(), "typed");
    EXPECT_EQ(Combo->ItemIndex(), -1);
    Combo->Items().Add("second");
    Combo->SetItemIndex(1);
    // An item put in front moves the selected one from index 1 to 2; the selection must follow the
    // item and not the number.
    Combo->Items().Insert(0, "zeroth");
    EXPECT_EQ(Combo->ItemIndex(), 2);
    // Deleting the selected item leaves nothing selected, but its text stays in the field as if
    // typed.
    Combo->Items().Delete(2);
    EXPECT_EQ(Combo->ItemIndex(), -1);
    EXPECT_EQ(Combo->Text(), "second");
    Combo->Items().Clear();
    EXPECT_EQ(Combo->Text(), "second");
}

TEST_F(ComboBoxFixture, InsertingPastTheCapacityFailsAndInsertsNothing) {
    EXPECT_EQ(Combo->ItemsCapacity(), QComboBox().maxCount()) << "the platform control's own";
    Combo->SetItemsCapacity(3);
    Combo->Items().Assign({"a", "b", "c"});
    // Tried at the front, where three items would have to move, and at the end, where none would:
    // both must raise and leave the list as it was.
    for (int index : {0, 3}) {
        try {
            Combo->Items().Insert(index, "d");
            ADD_FAILURE() << "no error inserting at " << index;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Unable to insert a line");
        }
    }
    EXPECT_EQ(Combo->Items().ToVector(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ComboBoxFixture, ItemHeightSetsTheRowsOfTheList) {
    EXPECT_EQ(Combo->ItemHeight(), 16);
    Combo->Items().Assign({"tea", "coffee"});
    Combo->SetItemHeight(13);
    EXPECT_EQ(Combo->ItemHeight(), 13);
    // Asks the list itself, since the property alone could keep the number without the rows
    // following it.
    EXPECT_EQ(Combo->ComboBox()->view()->sizeHintForRow(1), 13);
}

TEST(ComboBox, TabStopDecidesWhetherTabReachesIt) {
    TForm form(nullptr);
    std::vector<TComboBox*> combos;
    for (int i = 0; i < 3; ++i) {
        combos.push_back(new TComboBox(&form));
        combos.back()->SetParent(&form);
        combos.back()->SetBounds(0, 30 * i, 100, 24);
    }
    EXPECT_TRUE(combos[1]->TabStop());
    combos[1]->SetTabStop(false);
    EXPECT_FALSE(combos[1]->TabStop());
    ShowFocused(form, combos[0]);
    // Tab leaves the first box, passes over the second, whose TabStop is off, and lands in the
    // third.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), combos[2]->ComboBox());
}

TEST(ComboBox, ADefinitionMakesADropDownListWithNothingSelected) {
    const TClassInfo& info = TComboBox::StaticClassInfo();
    // Made through the class information and without an owner, so the unique_ptr has to destroy
    // it.
    std::unique_ptr<TComponent> made(info.Create(nullptr));
    auto* combo = dynamic_cast<TComboBox*>(made.get());
    ASSERT_NE(combo, nullptr);
    // Sets a property by name and expects to read the same value back. A failed ASSERT leaves only
    // the lambda, and the test goes on with the next property.
    auto set = [&](const char* Name, TPropValue Value) {
        const TPropInfo* property = info.FindProperty(Name);
        ASSERT_NE(property, nullptr) << Name;
        property->Set(*combo, Value);
        EXPECT_EQ(property->Get(*combo), Value) << Name;
    };
    set("Style", std::string("csDropDownList"));
    set("ItemHeight", std::int64_t{13});
    set("TabStop", false);
    set("MaxLength", std::int64_t{255});
    set("Items.Strings", std::vector<std::string>{"tea", "coffee", "water"});
    // Filling the items must not select one of them, as Qt would by itself.
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "");
    set("ItemIndex", std::int64_t{1});
    set("Text", std::string("water"));
    bool changed = false;
    // std::any keeps the exact type it is given, so the lambda is wrapped in a TNotifyEvent first;
    // otherwise the any would hold the type of the lambda.
    info.FindProperty("OnChange")->SetEvent(*combo, std::any(TNotifyEvent([&](TObject*) {
        changed = true;
    })));
    EXPECT_TRUE(info.FindProperty("OnChange")->EventAssigned(*combo));
    combo->OnChange()(combo);
    EXPECT_TRUE(changed);
    EXPECT_NE(info.FindProperty("OnKeyPress"), nullptr);
}

TEST(Label, CaptionIsLatin1PlainTextThatWrapsOnRequest) {
    const TClassInfo& info = TLabel::StaticClassInfo();
    std::unique_ptr<TComponent> made(info.Create(nullptr));
    auto* label = dynamic_cast<TLabel*>(made.get());
    ASSERT_NE(label, nullptr);
    info.FindProperty("Caption")->Set(*label, std::string("Select the <b>message</b> \xE9"));
    EXPECT_EQ(label->Caption(), "Select the <b>message</b> \xE9");
    auto* widget = static_cast<QLabel*>(label->Widget());
    EXPECT_EQ(widget->text(), QString::fromUtf8("Select the <b>message</b> \u00E9"));
    // With Qt's automatic format the <b> tags would be taken as markup and vanish from the label.
    EXPECT_EQ(widget->textFormat(), Qt::PlainText);

    EXPECT_FALSE(label->WordWrap());
    const int lineHeight = widget->fontMetrics().height();
    // Half the width the text needs on one line, so that wrapped text takes two lines or more.
    const int narrow = widget->fontMetrics().horizontalAdvance(widget->text()) / 2;
    info.FindProperty("WordWrap")->Set(*label, true);
    EXPECT_TRUE(label->WordWrap());
    EXPECT_GE(widget->heightForWidth(narrow), 2 * lineHeight);
}

} // namespace
