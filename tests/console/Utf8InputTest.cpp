/*
 * Puts text into a console's input line as key events, as a paste or as an input method commit,
 * and compares the bytes that reach the handlers, the output pane, the journal file and the
 * history. The fixture's handlers append what they are given to shared records, Enter() delivers
 * the text by the chosen route, and the tests then read the records and the widgets. One table
 * follows words through the Return key, another fills the field close to its limit of 255 bytes,
 * and a last test switches back to Latin-1.
 */
#include "HostedConsole.h"
#include "TestFiles.h"

#include <console/Console.h>
#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace console;
using namespace vcl;

enum class Entry { Typed, Pasted, Committed };

// A shown console with UTF-8 on and the focus in its input line, logging to a journal; the
// host records the keys offered and the lines given.
class Utf8Input : public HostedConsole {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        Console->SetTextEncoding(teUtf8);
        ASSERT_TRUE(Console->Show());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().Widget()));
        QApplication::setActiveWindow(Window().Widget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window().Widget()));
        Field()->setFocus();
        // The name comes before logging is turned on: without one, SetLogging(true) opens a modal
        // dialog that asks for it, and the test would wait there.
        Console->SetJournal(JournalName);
        Console->SetLogging(true);
        Console->SetOnKeyPress([this](TObject*, char& Key) { KeysSeen += Key; });
        Console->SetOnInputLine([this](TObject*, ConsoleString Line) {
            LinesSeen.push_back(Line.str());
            QLinesSeen.push_back(Console->Decode(Line));
        });
    }

    QLineEdit* Field() const { return Window().Edit_In->ComboBox()->lineEdit(); }

    void Enter(Entry How, const QString& Text) {
        switch (How) {
        case Entry::Typed:
            // QTest types ASCII only: a key that makes a character, as a keyboard layout
            // sends it, for each one.
            for (char32_t c : Text.toUcs4()) {
                // The key code is 0, so the field has just the text to go by. Splitting by UTF-32
                // keeps a character beyond U+FFFF in one event instead of two surrogate halves.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&c, 1));
                QApplication::sendEvent(Field(), &press);
            }
            break;
        case Entry::Pasted:
            QApplication::clipboard()->setText(Text);
            QTest::keyClick(Field(), Qt::Key_V, Qt::ControlModifier);
            break;
        case Entry::Committed: {
            QInputMethodEvent commit;
            commit.setCommitString(Text);
            QApplication::sendEvent(Field(), &commit);
            break;
        }
        }
    }

    QTemporaryDir Folder;
    // Folder must be declared first: members are initialised in that order, and this initialiser
    // asks it for a path.
    const std::string JournalName = Folder.filePath("journal.txt").toStdString();
    std::string KeysSeen;
    std::vector<std::string> LinesSeen;
    std::vector<QString> QLinesSeen;
};

struct WordCase {
    // Becomes part of the test's name, so it must be unique within its table and made of letters
    // and digits.
    const char* Name;
    Entry How;
    const char* Word; // UTF-8
    // The one-byte characters, then Enter; nullptr where the combo box's own tests say what
    // a paste offers.
    const char* KeysOffered;
};
void PrintTo(const WordCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class Utf8Words : public Utf8Input, public testing::WithParamInterface<WordCase> {};

TEST_P(Utf8Words, ReachTheHostThePaneAndTheJournalAsUtf8) {
    const WordCase& c = GetParam();
    Enter(c.How, QString::fromUtf8(c.Word));
    EXPECT_EQ(Window().Edit_In->Text(), c.Word);
    QTest::keyClick(Field(), Qt::Key_Return);
    EXPECT_EQ(LinesSeen, std::vector<std::string>{c.Word});
    EXPECT_EQ(QLinesSeen, std::vector<QString>{QString::fromUtf8(c.Word)});
    const std::string echoed = std::string("==>") + c.Word;
    EXPECT_EQ(Window().Memo_Out->Lines()->ToVector(), std::vector<std::string>{echoed});
    EXPECT_EQ(FileBytes(JournalName), echoed + "\r\n");
    // The history keeps the line without the ==> mark that the pane and the journal get.
    EXPECT_EQ(Window().Edit_In->Items().ToVector(), std::vector<std::string>{c.Word});
    if (c.KeysOffered) {
        EXPECT_EQ(KeysSeen, c.KeysOffered);
    }
}

// TypedGerman offers G, r and e and then the carriage return; the two-byte characters are not
// offered, which gives Gre\r. The literals are split before the e because it is a hexadecimal
// digit and would be read into the escape \x9F.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Words,
    testing::Values(
        WordCase{"TypedGerman", Entry::Typed,
                 "Gr\xC3\xBC\xC3\x9F"
                 "e",
                 "Gre\r"},
        WordCase{"TypedRussian", Entry::Typed, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                 "\r"},
        WordCase{"TypedJapanese", Entry::Typed, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\r"},
        WordCase{"PastedGerman", Entry::Pasted,
                 "Gr\xC3\xBC\xC3\x9F"
                 "e",
                 nullptr},
        WordCase{"PastedRussian", Entry::Pasted, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                 nullptr},
        WordCase{"PastedJapanese", Entry::Pasted, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", nullptr},
        WordCase{"CommittedGerman", Entry::Committed,
                 "Gr\xC3\xBC\xC3\x9F"
                 "e",
                 "Gre\r"},
        WordCase{"CommittedJapanese", Entry::Committed, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                 "\r"}),
    [](const testing::TestParamInfo<WordCase>& Info) { return std::string(Info.param.Name); });

struct LimitCase {
    const char* Name;
    Entry How;
    std::size_t Before; // bytes in the field already
    const char* Text;   // UTF-8
    const char* Kept;   // what of Text the field takes
};
void PrintTo(const LimitCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class Utf8Limit : public Utf8Input, public testing::WithParamInterface<LimitCase> {};

TEST_P(Utf8Limit, TheFieldTakes255BytesAndNeverHalfACharacter) {
    const LimitCase& c = GetParam();
    const std::string before(c.Before, 'a');
    Window().Edit_In->SetText(before);
    // Puts the caret after the filler without selecting it, so that the new text is appended and
    // nothing is replaced.
    Field()->end(false);
    Enter(c.How, QString::fromUtf8(c.Text));
    EXPECT_EQ(Window().Edit_In->Text(), before + c.Kept);
}

// 253 + 2 bytes make exactly 255 and fit. From 254, the two-byte character would make 256 and is
// refused, but the z typed after it takes the last byte. Pasting at 250 keeps one three-byte
// character, 253, since a second would make 256. Committing at 251 keeps x, 252, and drops the
// four-byte character.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Limit,
    testing::Values(LimitCase{"TypedFits", Entry::Typed, 253, "\xC3\xA9", "\xC3\xA9"},
                    LimitCase{"TypedOneByteShort", Entry::Typed, 254, "\xC3\xA9z", "z"},
                    LimitCase{"PastedCutBeforeTheCharacter", Entry::Pasted, 250,
                              "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5"},
                    LimitCase{"CommittedCutBeforeTheCharacter", Entry::Committed, 251,
                              "x\xF0\x9F\x98\x80", "x"}),
    [](const testing::TestParamInfo<LimitCase>& Info) { return std::string(Info.param.Name); });

TEST_F(Utf8Input, Latin1AgainKeepsTheBytesOfTheFieldAndTheHistory) {
    Window().Edit_In->Items().Add("\xC3\xA9");
    Window().Edit_In->SetText("Gr\xC3\xBC\xC3\x9F"
                              "e");
    Console->SetTextEncoding(teLatin1);
    EXPECT_EQ(Window().Edit_In->Text(), "Gr\xC3\xBC\xC3\x9F"
                                        "e");
    EXPECT_EQ(Window().Edit_In->Items().ToVector(), std::vector<std::string>{"\xC3\xA9"});
    // The same seven bytes were five characters under UTF-8 and are seven under Latin-1, so the
    // text of the Qt field changes though the stored bytes do not.
    EXPECT_EQ(Field()->text(), QString::fromLatin1("Gr\xC3\xBC\xC3\x9F"
                                                   "e"));
}

} // namespace
