/*
 * Checks the console's input line from the key to the history: a character is offered to the
 * host's OnKeyPress, which may change or drop it, then goes into the field, and Enter hands the
 * line to OnInputLine, records it, echoes it to the output and clears the field. The fixture shows
 * and focuses a console and records what the handlers get, so the tests can compare keys, lines,
 * output and field text. Typing is the measure for pasting, dropping and input methods, which have
 * to give the same. Message boxes are modal, so their answers are set up before the input that
 * brings them up.
 */
#include "HostedConsole.h"
#include "ModalAnswerer.h"
#include "StoredConsole.h"
#include "TestEvents.h"

#include <console/Console.h>
#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace console;
using namespace vcl;
using Lines = std::vector<std::string>;

// A host form owning a console whose window is shown, sized and has the keyboard focus in its
// input line. The host's handlers record what they were given.
class InputFixture : public HostedConsole {
protected:
    // The order counts: a window has to be on screen before it can become active, and active
    // before its input line can be the application's focus widget. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override {
        Console->SetWidth(500);
        Console->SetHeight(300);
        ASSERT_TRUE(Console->Show());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().Widget()));
        QApplication::setActiveWindow(Window().Widget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window().Widget()));
        EditIn().Widget()->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), EditIn().Widget());
    }

    TComboBox& EditIn() const { return *Window().Edit_In; }
    // The edit field inside the combo box. Events are sent here, while text and history are read
    // from the control around it.
    QLineEdit* Field() const { return EditIn().ComboBox()->lineEdit(); }

    // Records every key offered and turns From into To.
    void HandleKeys(char From = 0, char To = 0) {
        // KeysSeen gets the key as it was offered, before any change. With From 0 the handler only
        // records; with To 0 the key is dropped, so turning '\r' into 0 makes Enter submit
        // nothing.
        Console->SetOnKeyPress([this, From, To](TObject* Sender, char& Key) {
            Senders.push_back(Sender);
            KeysSeen += Key;
            if (From != 0 && Key == From)
                Key = To;
        });
    }

    void HandleLines() {
        Console->SetOnInputLine([this](TObject* Sender, ConsoleString Line) {
            Senders.push_back(Sender);
            LinesSeen.push_back(Line.str());
        });
    }

    // Types Keys into the input line, '\r' being the Enter key, as a user would: a message box
    // that comes up is read and answered. Returns the texts of the boxes that came up.
    QStringList Type(const char* Keys) {
        // The answers are queued before the first key, because a modal box runs its own event loop
        // and keeps keyClicks from going on until it is closed.
        ModalAnswerer answerer;
        std::vector<std::shared_ptr<const ModalAnswerer::MessageBoxSeen>> boxes;
        // At most one box for each Enter.
        for (auto enters = std::count(Keys, Keys + std::strlen(Keys), '\r'); enters > 0; --enters)
            boxes.push_back(answerer.AcceptMessageBox());
        QTest::keyClicks(Field(), Keys);
        QStringList texts;
        // Answers that no box used are left out, so an empty result means that no message came up.
        for (const auto& box : boxes)
            if (box->Shown)
                texts.push_back(box->Text);
        return texts;
    }

    Lines Output() const {
        Lines lines;
        TStrings& memo = *Window().Memo_Out->Lines();
        for (int i = 0; i < memo.Count(); ++i)
            lines.push_back(memo.Strings(i));
        return lines;
    }
    // The newest entry comes first, as a submitted line is put in at index 0.
    Lines History() const { return EditIn().Items().ToVector(); }

    // Filled by the handlers only, so these lists stay empty until HandleKeys or HandleLines has
    // been called.
    std::string KeysSeen;
    Lines LinesSeen;
    std::vector<TObject*> Senders;
};

// Which events the host takes. Recording and echoing must not depend on either, so each
// combination has its rows.
enum class Hosting { BothHandlers, KeyPressOnly, NoHandlers };

struct SubmitCase {
    const char* Name;
    Hosting Handlers;
    char From; // the host's OnKeyPress turns From into To
    char To;
    Lines HistoryBefore;
    const char* Keys; // '\r' is the Enter key
    // What OnInputLine gets, without the mark "==>" that the echo puts in front.
    Lines ExpectedLines;
    Lines ExpectedOutput;
    Lines ExpectedHistory;
    // What is left in the field: nothing after a submission, or what was typed after it, such as
    // the c of "ab#c".
    std::string ExpectedField;
};

// GoogleTest finds this through the type's namespace; without it a failure would print the bytes
// of the struct.
void PrintTo(const SubmitCase& c, std::ostream* Out) {
    *Out << c.Name;
}

class Submitting : public InputFixture, public ::testing::WithParamInterface<SubmitCase> {};

TEST_P(Submitting, EnterHandsTheLineToTheHostRecordsEchoesAndClearsIt) {
    const auto& c = GetParam();
    if (c.Handlers != Hosting::NoHandlers)
        HandleKeys(c.From, c.To);
    if (c.Handlers == Hosting::BothHandlers)
        HandleLines();
    // Set straight into the control, past the keys and events, so it shows up in none of the
    // recorded lists.
    EditIn().Items().Assign(c.HistoryBefore);

    // Type accepts a message box without complaint, so this check is what notices one.
    EXPECT_TRUE(Type(c.Keys).isEmpty());

    EXPECT_EQ(LinesSeen, c.ExpectedLines);
    EXPECT_EQ(Output(), c.ExpectedOutput);
    EXPECT_EQ(History(), c.ExpectedHistory);
    EXPECT_EQ(EditIn().Text(), c.ExpectedField);
    if (c.Handlers != Hosting::NoHandlers) {
        // Compared with what was typed, not with what reached the field: where a is turned into b,
        // the host has seen "cab" while the field got "cbb". Without a key handler nothing is
        // recorded, hence the condition.
        EXPECT_EQ(KeysSeen, c.Keys);
    }
    // Both events name the host form, never the console or its window.
    for (TObject* sender : Senders)
        EXPECT_EQ(sender, Host.get());
}

// A line goes in at the front of the history unless it equals the first entry, byte for byte. So
// "abc", "def", "abc" gives three entries, while "abc" twice gives one. A history with no entries
// counts as having an empty first one, which is why an empty line is not recorded there but is
// recorded above "abc". In "ab#c" the # becomes Enter, so "ab" is submitted and the c starts the
// next line.
INSTANTIATE_TEST_SUITE_P(
    Table, Submitting,
    ::testing::Values(SubmitCase{"TypedLine",
                                 Hosting::BothHandlers,
                                 0,
                                 0,
                                 {},
                                 "abc\r",
                                 {"abc"},
                                 {"==>abc"},
                                 {"abc"},
                                 ""},
                      SubmitCase{"RepeatIsRecordedOnce",
                                 Hosting::BothHandlers,
                                 0,
                                 0,
                                 {},
                                 "abc\rabc\r",
                                 {"abc", "abc"},
                                 {"==>abc", "==>abc"},
                                 {"abc"},
                                 ""},
                      SubmitCase{"OnlyTheFirstEntryIsCompared",
                                 Hosting::BothHandlers,
                                 0,
                                 0,
                                 {},
                                 "abc\rdef\rabc\r",
                                 {"abc", "def", "abc"},
                                 {"==>abc", "==>def", "==>abc"},
                                 {"abc", "def", "abc"},
                                 ""},
                      SubmitCase{"ComparisonIsCaseSensitive",
                                 Hosting::BothHandlers,
                                 0,
                                 0,
                                 {"abc"},
                                 "ABC\r",
                                 {"ABC"},
                                 {"==>ABC"},
                                 {"ABC", "abc"},
                                 ""},
                      SubmitCase{"ChangedKeyIsWhatTheFieldGets",
                                 Hosting::BothHandlers,
                                 'a',
                                 'b',
                                 {},
                                 "cab\r",
                                 {"cbb"},
                                 {"==>cbb"},
                                 {"cbb"},
                                 ""},
                      SubmitCase{"DroppedEnterSubmitsNothing",
                                 Hosting::BothHandlers,
                                 '\r',
                                 0,
                                 {},
                                 "abc\r",
                                 {},
                                 {},
                                 {},
                                 "abc"},
                      SubmitCase{"CharacterTurnedIntoEnterSubmits",
                                 Hosting::BothHandlers,
                                 '#',
                                 '\r',
                                 {},
                                 "ab#c",
                                 {"ab"},
                                 {"==>ab"},
                                 {"ab"},
                                 "c"},
                      SubmitCase{"CharacterTurnedIntoLineFeedSubmits",
                                 Hosting::BothHandlers,
                                 '#',
                                 '\n',
                                 {},
                                 "ab#c",
                                 {"ab"},
                                 {"==>ab"},
                                 {"ab"},
                                 "c"},
                      SubmitCase{"WithoutOnInputLineTheLineIsStillRecordedAndEchoed",
                                 Hosting::KeyPressOnly,
                                 0,
                                 0,
                                 {},
                                 "abc\r",
                                 {},
                                 {"==>abc"},
                                 {"abc"},
                                 ""},
                      SubmitCase{"WithoutHandlersTheLineIsStillRecordedAndEchoed",
                                 Hosting::NoHandlers,
                                 0,
                                 0,
                                 {},
                                 "abc\r",
                                 {},
                                 {"==>abc"},
                                 {"abc"},
                                 ""},
                      SubmitCase{"EmptyLineWithAnEmptyHistoryRecordsNothing",
                                 Hosting::BothHandlers,
                                 0,
                                 0,
                                 {},
                                 "\r",
                                 {""},
                                 {"==>"},
                                 {},
                                 ""},
                      SubmitCase{"EmptyLineIsRecordedAboveAFilledFirstEntry",
                                 Hosting::BothHandlers,
                                 0,
                                 0,
                                 {"abc"},
                                 "\r",
                                 {""},
                                 {"==>"},
                                 {"", "abc"},
                                 ""},
                      SubmitCase{"EmptyLineIsNotRecordedAboveAnEmptyFirstEntry",
                                 Hosting::BothHandlers,
                                 0,
                                 0,
                                 {"", "abc"},
                                 "\r",
                                 {""},
                                 {"==>"},
                                 {"", "abc"},
                                 ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A key event and an input method's commit reach the field as different Qt events, and the host
// has to be asked on both ways.
enum class Sent { AsKey, AsCommit };

// A key with its text and modifiers, or the text an input method commits, after "abc" typed.
struct KeyEventCase {
    const char* Name;
    char From; // the host's OnKeyPress turns From into To
    char To;
    Sent Way;
    // Used for a key event only. A commit carries nothing but Text, so its rows have
    // Qt::Key_unknown and no modifiers.
    Qt::Key Key;
    // UTF-16 ended by a null character, as QString::fromUtf16 gets no length here.
    const char16_t* Text;
    Qt::KeyboardModifiers Modifiers;
    bool Submits; // abc
    std::string ExpectedField;
    // All keys offered since the start, so each row begins with the "abc" typed beforehand.
    std::string ExpectedKeys;
};

void PrintTo(const KeyEventCase& c, std::ostream* Out) {
    *Out << c.Name;
}

class KeyEvents : public InputFixture, public ::testing::WithParamInterface<KeyEventCase> {};

TEST_P(KeyEvents, EveryCharacterReachesTheHostBeforeTheField) {
    const auto& c = GetParam();
    HandleKeys(c.From, c.To);
    HandleLines();
    // Only the Ctrl+V rows read the clipboard. It is set for each row, so that no text from an
    // earlier test can be pasted.
    QApplication::clipboard()->setText("xyz");
    Type("abc");
    const QString text = QString::fromUtf16(c.Text);
    if (c.Way == Sent::AsCommit) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(Field(), &event);
    } else {
        // The text is given along with the key, so the result does not depend on how a keyboard
        // layout maps Ctrl or Alt.
        QTest::sendKeyEvent(QTest::Click, Field(), c.Key, text, c.Modifiers);
    }
    EXPECT_EQ(LinesSeen, c.Submits ? Lines{"abc"} : Lines{});
    EXPECT_EQ(EditIn().Text(), c.ExpectedField);
    EXPECT_EQ(KeysSeen, c.ExpectedKeys);
}

constexpr auto AsKey = Sent::AsKey;
constexpr auto AsCommit = Sent::AsCommit;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Plain = Qt::NoModifier;

// Ctrl+V comes as character 22, which is \x16. Left alone it pastes "xyz", and the pasted
// characters are offered as well, giving the keys "abc", \x16, "xyz"; cleared, it pastes nothing
// and no further character is offered. The euro sign has no one-byte form in Latin-1, so it is
// dropped without the host being asked, while E9 is offered as one byte and can be rewritten to e.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyEvents,
    ::testing::Values(
        KeyEventCase{"CtrlMSubmits", 0, 0, AsKey, Qt::Key_M, u"\r", Ctrl, true, "", "abc\r"},
        KeyEventCase{"CtrlJSubmits", 0, 0, AsKey, Qt::Key_J, u"\n", Ctrl, true, "", "abc\n"},
        KeyEventCase{"ClearedCtrlMSubmitsNothing", '\r', 0, AsKey, Qt::Key_M, u"\r", Ctrl, false,
                     "abc", "abc\r"},
        KeyEventCase{"AltLetterIsTyped", 0, 0, AsKey, Qt::Key_Q, u"q", Qt::AltModifier, false,
                     "abcq", "abcq"},
        KeyEventCase{"ClearedAltLetterIsDropped", 'q', 0, AsKey, Qt::Key_Q, u"q", Qt::AltModifier,
                     false, "abc", "abcq"},
        KeyEventCase{"AltGrCharacterIsTyped", 0, 0, AsKey, Qt::Key_Q, u"@", Qt::GroupSwitchModifier,
                     false, "abc@", "abc@"},
        KeyEventCase{"UnchangedCtrlVPastes", 0, 0, AsKey, Qt::Key_V, u"\x16", Ctrl, false, "abcxyz",
                     "abc\x16xyz"},
        KeyEventCase{"ClearedCtrlVPastesNothing", 22, 0, AsKey, Qt::Key_V, u"\x16", Ctrl, false,
                     "abc", "abc\x16"},
        KeyEventCase{"CommittedCharacterIsRewritten", '\xE9', 'e', AsCommit, Qt::Key_unknown,
                     u"\u00E9", Plain, false, "abce", "abc\xE9"},
        KeyEventCase{"CommittedCharacterTurnedIntoEnterSubmits", '#', '\r', AsCommit,
                     Qt::Key_unknown, u"#", Plain, true, "", "abc#"},
        KeyEventCase{"CommittedCharacterBeyondLatin1IsDropped", 0, 0, AsCommit, Qt::Key_unknown,
                     u"\u20AC", Plain, false, "abc", "abc"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// What the host and the window got from some text put into the input line.
struct Outcome {
    Lines Submitted;
    std::string Keys;
    std::string Field;
    Lines Output;
    // Compares all four members, so one EXPECT_EQ covers the whole effect of an input. A member
    // added later is compared too without a change here.
    bool operator==(const Outcome&) const = default;
};

// Quotes and escapes each part, so that control characters such as that of Ctrl+V can be read in a
// failure message.
void PrintTo(const Outcome& O, std::ostream* Out) {
    *Out << "submitted " << testing::PrintToString(O.Submitted) << ", keys "
         << testing::PrintToString(O.Keys) << ", field " << testing::PrintToString(O.Field)
         << ", output " << testing::PrintToString(O.Output);
}

struct PasteCase {
    const char* Name;
    std::string Text; // UTF-8
    // The lines expected from typing and so from each way of pasting. A last piece with no break
    // after it is not among them but stays in Field.
    Lines Submitted;
    std::string Field;
    // The keys that typing gives the same, when they are not Text's own.
    std::string TypedAs = {};
};

void PrintTo(const PasteCase& c, std::ostream* Out) {
    *Out << c.Name;
}

// Each way of pasting into the field, as a user takes it.
enum class PastePath { CtrlV, MiddleButton, ContextMenu, Drop };

class PasteFixture : public InputFixture {
protected:
    Outcome Result() const { return {LinesSeen, KeysSeen, EditIn().Text(), Output()}; }
    // Empties the four parts that Result reads, so each way of pasting starts from nothing. The
    // history is left to grow from one way to the next, so it must not be compared after this.
    void Forget() {
        LinesSeen.clear();
        KeysSeen.clear();
        Window().Memo_Out->Lines()->Clear();
        EditIn().SetText("");
    }
    // Picks Paste in the field's context menu, as a user does.
    void PasteFromContextMenu() {
        // Declared before the timer and so outlives it, as the timer's handler writes to it by
        // reference.
        bool picked = false;
        QTimer picker;
        // Polls for the open popup, so it works whether the menu appears while the event is being
        // sent or only afterwards.
        QObject::connect(&picker, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Asks Qt for the translated caption and compares just its beginning, since the
            // action's text may go on with the shortcut.
            for (QAction* action : menu->actions())
                if (action->text().startsWith(QLineEdit::tr("&Paste")))
                    action->trigger();
            // Triggering an action from code does not close the menu it is in, so that is done
            // here.
            menu->close();
            picked = true;
        });
        picker.start(10);
        const QPoint at = Field()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Field()->mapToGlobal(at));
        QCoreApplication::sendEvent(Field(), &event);
        // Events have to run for the timer to fire. The ASSERT ends only this function, so the
        // caller goes on to its own checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return picked; })) << "no context menu came up";
    }
    // Dragged from another program and dropped.
    void Drop(const QString& Text) {
        // Has to live until both events are handled, as they hold just a pointer to it.
        QMimeData dragged;
        dragged.setText(Text);
        const QPoint at = Field()->rect().center();
        // In a real drag the enter event comes before the drop, so the field gets it first here
        // too.
        QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Field(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Field(), &drop);
        // Tells a drop that was refused apart from one that was taken but gave no text.
        EXPECT_TRUE(drop.isAccepted());
    }
    // Text with line breaks brings up a question while ConfirmPaste is on, so its answer has to be
    // queued before the call.
    void Paste(PastePath Path, const QString& Text) {
        switch (Path) {
        case PastePath::CtrlV:
            QApplication::clipboard()->setText(Text);
            QTest::sendKeyEvent(QTest::Click, Field(), Qt::Key_V, QString("\x16"),
                                Qt::ControlModifier);
            return;
        case PastePath::MiddleButton:
            // The middle button pastes the selection clipboard, which is apart from the one Ctrl+V
            // uses and is not there on every platform.
            QApplication::clipboard()->setText(Text, QClipboard::Selection);
            QTest::mouseClick(Field(), Qt::MiddleButton, Qt::NoModifier, Field()->rect().center());
            return;
        case PastePath::ContextMenu:
            QApplication::clipboard()->setText(Text);
            return PasteFromContextMenu();
        case PastePath::Drop:
            return Drop(Text);
        }
    }
};

class PastedText : public PasteFixture, public ::testing::WithParamInterface<PasteCase> {
protected:
    // Pasted lines go at once, as typed, only while the console does not ask first.
    void SetUp() override {
        // The base part comes first, since it shows and focuses the window. With the question left
        // on, a row such as LineBreaksSubmit would stop at a message box that has no answer
        // queued.
        PasteFixture::SetUp();
        Console->SetConfirmPaste(false);
    }
};

TEST_P(PastedText, PastedCommittedOrDroppedGivesWhatTypingItGives) {
    const PasteCase& c = GetParam();
    HandleKeys();
    HandleLines();
    const QString text = QString::fromStdString(c.Text);
    // Typing comes first, and its result is the measure for the four other ways. For "a\r\nb" the
    // keys typed are "a\rb", since a pasted pair of carriage return and line feed has to come out
    // as a single Enter.
    for (QChar character : c.TypedAs.empty() ? text : QString::fromStdString(c.TypedAs))
        QTest::sendKeyEvent(QTest::Click, Field(), Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    const Outcome typed = Result();
    // The typed result is checked against the row as well; otherwise all ways could agree on a
    // wrong outcome.
    EXPECT_EQ(typed.Submitted, c.Submitted);
    EXPECT_EQ(typed.Field, c.Field);
    Forget();

    QApplication::clipboard()->setText(text);
    QTest::sendKeyEvent(QTest::Click, Field(), Qt::Key_V, QString("\x16"), Qt::ControlModifier);
    // Ctrl+V itself is offered first.
    const std::string ctrlV = "\x16";
    // The one difference from typing is the \x16 in front of the keys. Lines, field and output
    // have to be the same.
    EXPECT_EQ(Result(), (Outcome{typed.Submitted, ctrlV + typed.Keys, typed.Field, typed.Output}));
    Forget();

    PasteFromContextMenu();
    // No key was pressed for this paste, so the host sees the pasted characters alone.
    EXPECT_EQ(Result(), typed);
    Forget();

    // Committed by an input method.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(Field(), &commit);
    EXPECT_EQ(Result(), typed);
    Forget();

    Drop(text);
    EXPECT_EQ(Result(), typed);
}

// Of the 400 characters in the last row 255 are kept, the most the field takes. The euro sign is
// dropped but not the space before it. In "CarriageReturnAndLineFeedSubmitOnce" the b has no break
// after it, so it stays in the field.
INSTANTIATE_TEST_SUITE_P(
    Table, PastedText,
    ::testing::Values(
        PasteCase{"LineBreaksSubmit", "a\nb\n", {"a", "b"}, ""},
        // One line break, as a terminal takes it.
        PasteCase{"CarriageReturnAndLineFeedSubmitOnce", "a\r\nb", {"a"}, "b", "a\rb"},
        PasteCase{"TabIsOfferedNotInserted", "x\ty", {}, "xy"},
        PasteCase{"TildeIsPrintable", "a~b", {}, "a~b"},
        PasteCase{"BeyondLatin1IsDroppedAlone", "price 5 \u20AC", {}, "price 5 "},
        PasteCase{"LongTextStopsAt255", std::string(400, 'p'), {}, std::string(255, 'p')}),
    [](const auto& Info) { return std::string(Info.param.Name); });

enum class Reply { Send, Cancel, Escape };

struct ConfirmCase {
    const char* Name;
    PastePath Path;
    Reply Answer;
};
void PrintTo(const ConfirmCase& c, std::ostream* Out) {
    *Out << c.Name;
}

class ConfirmedPaste : public PasteFixture, public ::testing::WithParamInterface<ConfirmCase> {
protected:
    // Answers the question with Answer, once it has recorded what it asked.
    void AnswerQuestion(Reply Answer) {
        // Has to be called before the paste: the question is modal, and this function runs while
        // it is open.
        Answerer.Then([this, Answer](QWidget* Modal) {
            auto* box = qobject_cast<QMessageBox*>(Modal);
            ASSERT_NE(box, nullptr);
            Question = box->text().toStdString();
            // Enter takes the default button and Escape the escape button, so both have to be
            // Cancel for no stray key to send the text.
            DefaultIsCancel = static_cast<QAbstractButton*>(box->defaultButton()) ==
                                  box->button(QMessageBox::Cancel) &&
                              box->escapeButton() == box->button(QMessageBox::Cancel);
            // Counted while the box is still open, which shows whether a line went out ahead of
            // the answer.
            LinesWhileAsking = LinesSeen.size();
            if (Answer == Reply::Escape)
                return QTest::keyClick(box, Qt::Key_Escape);
            // For Send this finds the button labelled "Send", otherwise the first one labelled
            // differently. It returns after the click, so no second button is pressed.
            for (QAbstractButton* button : box->buttons())
                if ((Answer == Reply::Send) == (button->text() == "Send"))
                    return button->click();
        });
    }

    // Members, because the answer function fills them in while the box is open and the test reads
    // them after it has closed.
    ModalAnswerer Answerer;
    std::string Question;
    bool DefaultIsCancel = false;
    std::size_t LinesWhileAsking = 0;
};

// Nothing is sent until Send; Send sends every line in order through the keys and
// OnInputLine, Cancel and Escape leave the first line in the field and send nothing.
TEST_P(ConfirmedPaste, TextWithLineBreaksIsSentOnlyOnSend) {
    const ConfirmCase& c = GetParam();
    // Checked before an answer is queued, as no question would come up without a selection
    // clipboard.
    if (c.Path == PastePath::MiddleButton && !QApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "this platform has no selection to paste with the middle button";
    HandleKeys();
    HandleLines();
    // A new console asks by default, and this fixture does not switch that off as PastedText does.
    ASSERT_TRUE(Console->ConfirmPaste());
    AnswerQuestion(c.Answer);
    Paste(c.Path, "one\ntwo\nthree");
    // The wait covers a question that comes up only after Paste has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Answerer.Pending() == 0; })) << "no question came";
    // Two line breaks but three lines: the last one counts without a break after it.
    EXPECT_EQ(Question, "Send 3 lines?");
    EXPECT_TRUE(DefaultIsCancel);
    EXPECT_EQ(LinesWhileAsking, 0u);
    if (c.Answer == Reply::Send) {
        // "three" is submitted too, though no break follows it. With the question switched off
        // such a last piece stays in the field.
        EXPECT_EQ(LinesSeen, (Lines{"one", "two", "three"}));
        EXPECT_EQ(EditIn().Text(), "");
        EXPECT_EQ(Output(), (Lines{"==>one", "==>two", "==>three"}));
    } else {
        EXPECT_EQ(LinesSeen, Lines{});
        // The first line is put into the field as if typed, but is neither submitted nor echoed;
        // the other two are gone.
        EXPECT_EQ(EditIn().Text(), "one");
        EXPECT_EQ(Output(), Lines{});
    }
}

// Escape is tried with Ctrl+V only; each way of pasting has a row for Send and one for Cancel.
INSTANTIATE_TEST_SUITE_P(
    Paths, ConfirmedPaste,
    ::testing::Values(ConfirmCase{"CtrlVSend", PastePath::CtrlV, Reply::Send},
                      ConfirmCase{"CtrlVCancel", PastePath::CtrlV, Reply::Cancel},
                      ConfirmCase{"CtrlVEscape", PastePath::CtrlV, Reply::Escape},
                      ConfirmCase{"MiddleButtonSend", PastePath::MiddleButton, Reply::Send},
                      ConfirmCase{"MiddleButtonCancel", PastePath::MiddleButton, Reply::Cancel},
                      ConfirmCase{"ContextMenuSend", PastePath::ContextMenu, Reply::Send},
                      ConfirmCase{"ContextMenuCancel", PastePath::ContextMenu, Reply::Cancel},
                      ConfirmCase{"DropSend", PastePath::Drop, Reply::Send},
                      ConfirmCase{"DropCancel", PastePath::Drop, Reply::Cancel}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PasteFixture, OneLineWithoutABreakIsTypedWithoutAQuestion) {
    HandleLines();
    ModalAnswerer answerer;
    auto box = answerer.AcceptMessageBox();
    Paste(PastePath::CtrlV, "just one");
    // Nothing is expected to happen, so there is no state to wait for; the pause gives a late box
    // time to show up.
    QTest::qWait(100);
    EXPECT_FALSE(box->Shown);
    EXPECT_EQ(EditIn().Text(), "just one");
    EXPECT_EQ(LinesSeen, Lines{});
}

TEST_F(PasteFixture, TheConsoleDeletedWhileTheQuestionIsOpenSendsNothing) {
    HandleLines();
    ModalAnswerer answerer;
    answerer.Then([this](QWidget* Modal) {
        // Deletes the console and its window while the question is open, and only then closes the
        // box. Console, Window() and Field() must not be used after this, so the test reads just
        // its own LinesSeen.
        Host.reset();
        qobject_cast<QMessageBox*>(Modal)->button(QMessageBox::Cancel)->click();
    });
    Paste(PastePath::CtrlV, "one\ntwo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.Pending() == 0; })) << "no question came";
    EXPECT_EQ(LinesSeen, Lines{});
}

// Asking is the default here, so it is False that gets written and True that is left out.
TEST(ConsoleConfirmPaste, IsStoredOnlyWhenFalseAndLoadsBack) {
    const StoredConsole stored([](TConsole& Made) { Made.SetConfirmPaste(false); });
    EXPECT_EQ(stored.Before.find("ConfirmPaste"), std::string::npos);
    EXPECT_NE(stored.After.find("    ConfirmPaste = False\n"), std::string::npos) << stored.After;
    ASSERT_NE(stored.Read, nullptr);
    EXPECT_FALSE(stored.Read->ConfirmPaste());
}

TEST_F(InputFixture, KeysGivenToTheFocusedWidgetSubmitAsTypedIntoTheField) {
    HandleKeys();
    HandleLines();
    // Where the window system delivers a real keyboard's keys.
    QTest::keyClicks(QApplication::focusWidget(), "abc\r");
    // The keys went to the widget that has the focus and not to the field inside it. The same
    // record as for typing into the field shows that they are offered to the host once each and
    // not twice.
    EXPECT_EQ(KeysSeen, "abc\r");
    EXPECT_EQ(LinesSeen, Lines{"abc"});
    EXPECT_EQ(Output(), Lines{"==>abc"});
    EXPECT_EQ(EditIn().Text(), "");
}

TEST_F(InputFixture, EchoCarriesTheTimeStampAndTheInputMarkOfTheMoment) {
    // Set after the window is up and before the line is sent, as the echo uses the values that
    // hold at that time.
    Console->SetTimeStamp(true);
    Console->SetInputMark("> ");
    Type("abc\r");
    const Lines output = Output();
    ASSERT_EQ(output.size(), 1u);
    // Anchored at both ends, so nothing else may stand in the line. With a colon as separator,
    // "09:15:00 > abc" fits.
    const QRegularExpression stamped(
        QString::fromStdString(TimeStampPattern()).prepend('^').append("> abc$"));
    EXPECT_TRUE(QString::fromStdString(output[0]).contains(stamped)) << output[0];
}

// Sends a key carrying Character, as a keyboard layout with that character would.
void TypeCharacter(QWidget* Target, QChar Character) {
    // No real key is named, so the text alone says what was typed. That allows characters for
    // which the keyboard in use has no key.
    QTest::sendKeyEvent(QTest::Click, Target, Qt::Key_unknown, QString(Character), Qt::NoModifier);
}

TEST_F(InputFixture, FieldTakesAtMost255OneByteCharacters) {
    HandleKeys();
    HandleLines();
    // The euro sign sent between the two others is dropped and takes up no place: two characters
    // are in the field and two were offered.
    TypeCharacter(Field(), QChar(0xE9));
    TypeCharacter(Field(), QChar(0x20AC));
    TypeCharacter(Field(), QChar(0xFF));
    EXPECT_EQ(EditIn().Text(), "\xE9\xFF");
    EXPECT_EQ(KeysSeen, "\xE9\xFF");

    // With two places taken, 253 of the 300 x's fit, which makes 255.
    Type(std::string(300, 'x').c_str());
    const std::string kept = "\xE9\xFF" + std::string(253, 'x');
    EXPECT_EQ(EditIn().Text(), kept);
    Type("\r");
    EXPECT_EQ(LinesSeen, Lines{kept});
    EXPECT_EQ(History(), Lines{kept});
    EXPECT_EQ(EditIn().Text(), "");
}

TEST_F(InputFixture, HostOutputDuringOnInputLineComesAfterTheFlushedInputAndBeforeAnEmptyEcho) {
    Console->SetOnInputLine([this](TObject*, ConsoleString Line) {
        LinesSeen.push_back(Line.str());
        // Writing from inside the event makes the console echo the pending input and empty the
        // field first, so "==>abc" stands above "heard abc". When the handler returns, the console
        // records and echoes what the field holds by then, an empty line.
        Console->WriteLn("heard " + Line.str());
    });
    // Needed for the history check below: an empty line is recorded only above an entry that is
    // not empty.
    EditIn().Items().Add("old");
    Type("abc\r");
    EXPECT_EQ(LinesSeen, Lines{"abc"});
    EXPECT_EQ(Output(), (Lines{"==>abc", "heard abc", "==>"}));
    // The field was already empty when the line was recorded.
    EXPECT_EQ(History(), (Lines{"", "old"}));
    EXPECT_EQ(EditIn().Text(), "");
}

TEST_F(InputFixture, AFullHistoryStopsTheSubmissionWithAMessageAndTheProgramGoesOn) {
    HandleLines();
    // Room for two entries, so the third different line cannot be recorded.
    EditIn().SetItemsCapacity(2);
    EXPECT_TRUE(Type("a\rb\r").isEmpty());
    EXPECT_EQ(Type("c\r"), QStringList{"Unable to insert a line."});
    // The host still got c, while its echo is absent and the field keeps it. So the order is host,
    // history, echo, clearing, and a failure in the second step stops the two after it.
    EXPECT_EQ(LinesSeen, (Lines{"a", "b", "c"}));
    EXPECT_EQ(Output(), (Lines{"==>a", "==>b"}));
    EXPECT_EQ(History(), (Lines{"b", "a"}));
    EXPECT_EQ(EditIn().Text(), "c");

    // A line that needs no new entry still goes through.
    QTest::keyClick(Field(), Qt::Key_Backspace);
    // The backspace removed the c, and b equals the first entry, so nothing has to be inserted and
    // the full history is no obstacle.
    EXPECT_TRUE(Type("b\r").isEmpty());
    EXPECT_EQ(LinesSeen, (Lines{"a", "b", "c", "b"}));
    EXPECT_EQ(Output(), (Lines{"==>a", "==>b", "==>b"}));
    EXPECT_EQ(EditIn().Text(), "");
}

TEST_F(InputFixture, TheHistoryHasNoLimitOfItsOwn) {
    // Compared with a fresh QComboBox, so that no number of Qt's has to be repeated here.
    EXPECT_EQ(EditIn().ItemsCapacity(), QComboBox().maxCount()) << "the platform control's own";
    // Past the 32,767 entries of a 16-bit count.
    const std::vector<std::string> older(40000, "older");
    // Assigned directly, since submitting 40,000 equal lines would record just one of them.
    EditIn().Items().Assign(older);
    EXPECT_TRUE(Type("last\r").isEmpty());
    ASSERT_EQ(EditIn().Items().Count(), 40001);
    EXPECT_EQ(EditIn().Items().Strings(0), "last");
    EXPECT_EQ(Output(), Lines{"==>last"});
    EXPECT_EQ(EditIn().Text(), "");
}

TEST_F(InputFixture, PickingAnEntryFromTheDropDownPutsItIntoTheField) {
    HandleLines();
    Type("abc\rdef\rghi\r");
    // The list reads ghi, def, abc, so index 1 is def.
    PickFromList(EditIn().ComboBox(), 1);
    EXPECT_EQ(EditIn().Text(), "def");
    Type("\r");
    EXPECT_EQ(LinesSeen.back(), "def");
    // Only the first entry is compared, and that is ghi, so def is recorded again although it
    // already stands further down.
    EXPECT_EQ(History(), (Lines{"def", "ghi", "def", "abc"}));
    EXPECT_EQ(EditIn().Text(), "");
}

TEST_F(InputFixture, UpAndDownWalkTheHistoryFromTheNewestEntry) {
    HandleLines();
    Type("abc\rdef\r");
    struct Step {
        Qt::Key Key;
        const char* Text;
    };
    // The history is def, abc. The third Up stays on the oldest entry rather than going round, the
    // second Down passes the newest and empties the field, and the last Up begins at the newest
    // again.
    for (auto [key, text] : {Step{Qt::Key_Up, "def"},
                             {Qt::Key_Up, "abc"},
                             {Qt::Key_Up, "abc"},
                             {Qt::Key_Down, "def"},
                             {Qt::Key_Down, ""},
                             {Qt::Key_Up, "def"}}) {
        QTest::keyClick(Field(), key);
        EXPECT_EQ(EditIn().Text(), text) << "after " << (key == Qt::Key_Up ? "Up" : "Down");
    }
    // A walked-to entry can be edited before it is sent; the walk starts again from the top.
    Type("x\r");
    // The last step left def in the field, so typing x makes defx, which is sent and recorded as a
    // new line.
    EXPECT_EQ(LinesSeen.back(), "defx");
    EXPECT_EQ(History(), (Lines{"defx", "def", "abc"}));
    QTest::keyClick(Field(), Qt::Key_Up);
    // Had the walk gone on from def, Up would have given an older entry than the one just sent.
    EXPECT_EQ(EditIn().Text(), "defx");
}

} // namespace
