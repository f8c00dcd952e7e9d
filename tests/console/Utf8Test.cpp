/*
 * Writes bytes and QStrings to a console and checks what the pane shows, wraps, selects and
 * copies, and what the journal and a saved file hold, under UTF-8 and Latin-1. The pane works in
 * characters while its positions and stored lines stay in bytes, so the tables pair the bytes with
 * the characters made of them and the offsets where they start. The UTF-8 fixture shows the
 * console and starts the journal before a test writes. Further tests cover the cut at 255 bytes,
 * conversion, loading a stored encoding and captions.
 */
#include "HostedConsole.h"
#include "ModalAnswerer.h"
#include "StoredConsole.h"
#include "TestFiles.h"

#include "LineViewWidget.h"
#include <console/Console.h>
#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>
#include <vcl/TextCodec.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace console;
using namespace vcl;
using Lines = std::vector<std::string>;

// A shown console with UTF-8 on, logging to a journal in a temporary folder.
class Utf8Console : public HostedConsole {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        Console->SetTextEncoding(teUtf8);
        Console->SetWidth(500);
        Console->SetHeight(300);
        ASSERT_TRUE(Console->Show());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().Widget()));
        Console->SetJournal(JournalName);
        Console->SetLogging(true);
        ASSERT_TRUE(Console->Logging());
    }

    TMemo& Pane() const { return *Window().Memo_Out; }
    QAbstractScrollArea* View() const { return static_cast<QAbstractScrollArea*>(Pane().Widget()); }
    Lines DisplayLines() const { return Pane().Lines()->ToVector(); }

    // Makes the pane's text area Width pixels wide, rounded up, by sizing the window.
    void SetTextWidth(double Width) {
        const int wanted = static_cast<int>(std::ceil(Width));
        const int now = View()->viewport()->width() - 2 * LineViewWidget::TextMargin;
        // The window is resized by the difference, so whatever lies between its edge and the text
        // area need not be known: with 40 wanted and 450 now, the window gets 410 narrower.
        Console->SetWidth(static_cast<std::int16_t>(Console->Width() + wanted - now));
        QCoreApplication::processEvents();
        // Catches a window that would not take the size. A failure leaves only this helper, and
        // the calling test goes on.
        ASSERT_EQ(View()->viewport()->width() - 2 * LineViewWidget::TextMargin, wanted);
    }

    // The advance of a character as the pane measures it: in the pane's font or the fallback.
    double AdvanceOf(const QString& Character) const {
        // Kerning would change the advance between neighbours; without it the width of a line is
        // the sum of its characters' advances, which is how the test adds it up.
        QFont font = View()->font();
        font.setKerning(false);
        return QFontMetricsF(font).horizontalAdvance(Character);
    }

    QString Copied() const { return QApplication::clipboard()->text(); }

    QTemporaryDir Folder;
    const std::string JournalName = Folder.filePath("journal.txt").toStdString();
};

struct ShownCase {
    const char* Name;
    std::string Bytes;
    std::u32string Shown;            // one character for each that the pane makes of Bytes
    std::vector<std::size_t> Starts; // the byte where each of them starts
};
void PrintTo(const ShownCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class Utf8Shown : public Utf8Console, public testing::WithParamInterface<ShownCase> {
protected:
    static QString Chars(const std::u32string& Text) {
        return QString::fromUcs4(Text.data(), static_cast<qsizetype>(Text.size()));
    }
};

TEST_P(Utf8Shown, PaneShowsWrapsSelectsAndCopiesByCharactersAndKeepsTheBytes) {
    const ShownCase& c = GetParam();
    ASSERT_EQ(c.Shown.size(), c.Starts.size());
    double width = 0;
    for (char32_t ch : c.Shown)
        width += AdvanceOf(Chars(std::u32string(1, ch)));

    // Exactly as wide as the line: one display line, which copies as the decoded text.
    SetTextWidth(width);
    Console->WriteLn(c.Bytes);
    EXPECT_EQ(DisplayLines(), Lines{c.Bytes});
    Pane().SelectAll();
    Pane().CopyToClipboard();
    EXPECT_EQ(Copied(), Chars(c.Shown) + "\n");

    // A pixel narrower, the last character goes to a display line of its own.
    SetTextWidth(std::ceil(width) - 1);
    // The width just set, ceil(width) - 1, is below width even when width is a whole number, so
    // the last character cannot fit. For TwoByte the last start is byte 3: the first display line
    // gets three bytes, the second gets z.
    const std::size_t last = c.Starts.back();
    EXPECT_EQ(DisplayLines(), (Lines{c.Bytes.substr(0, last), c.Bytes.substr(last)}));

    // Every byte position selects the whole character that holds it.
    for (std::size_t i = 0; i < c.Shown.size(); ++i) {
        // For TwoByte the second character runs from 1 to 3, so positions 1 and 2 must both give
        // start 1 and length 2.
        const std::size_t start = c.Starts[i];
        const std::size_t end = i + 1 < c.Starts.size() ? c.Starts[i + 1] : c.Bytes.size();
        for (std::size_t p = start; p < end; ++p) {
            // Positions count the bytes of the written line; the wrap before the last character
            // adds nothing to them.
            Pane().SetSelStart(static_cast<int>(p));
            EXPECT_EQ(Pane().SelStart(), static_cast<int>(start)) << "at " << p;
            Pane().SetSelLength(1);
            EXPECT_EQ(Pane().SelStart(), static_cast<int>(start)) << "at " << p;
            EXPECT_EQ(Pane().SelLength(), static_cast<int>(end - start)) << "at " << p;
            Pane().CopyToClipboard();
            EXPECT_EQ(Copied(), Chars(c.Shown.substr(i, 1))) << "at " << p;
        }
    }

    // The journal and a saved file hold the bytes written, split where the pane wraps.
    EXPECT_EQ(FileBytes(JournalName), c.Bytes + "\r\n");
    const std::string saved = Folder.filePath("saved.txt").toStdString();
    Window().SaveContents(saved);
    EXPECT_EQ(FileBytes(saved), c.Bytes.substr(0, last) + "\r\n" + c.Bytes.substr(last) + "\r\n");
}

// A byte outside a well-formed sequence stands as a replacement character of its own, with its own
// start: the two bytes left of a cut sequence give two, and the overlong forms give five before
// the k at byte 5. The bytes EF BF BD are a real U+FFFD, one character of three bytes, so q starts
// at 3.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Shown,
    testing::Values(
        ShownCase{"TwoByte", "a\xC3\xA9z", U"a\u00E9z", {0, 1, 3}},
        ShownCase{"ThreeByte", "x\xD0\x96\xE6\x97\xA5", U"x\u0416\u65E5", {0, 1, 3}},
        ShownCase{"FourByte", "\xF0\x9F\x98\x80!", U"\U0001F600!", {0, 4}},
        ShownCase{"EncodedReplacementCharacter", "\xEF\xBF\xBDq", U"\uFFFDq", {0, 3}},
        ShownCase{"CutAtTheLineEnd", "ab\xE6\x97", U"ab\uFFFD\uFFFD", {0, 1, 2, 3}},
        ShownCase{"StrayContinuationBytes", "\x80x\xBF\xBF", U"\uFFFDx\uFFFD\uFFFD", {0, 1, 2, 3}},
        ShownCase{"Overlong",
                  "\xC0\xAF\xE0\x80\xAFk",
                  U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDk",
                  {0, 1, 2, 3, 4, 5}},
        ShownCase{"Surrogate", "\xED\xA0\x80w", U"\uFFFD\uFFFD\uFFFDw", {0, 1, 2, 3}},
        ShownCase{
            "WideCharacterAtTheWrapEdge", "abcd\xE6\x97\xA5", U"abcd\u65E5", {0, 1, 2, 3, 4}}),
    [](const testing::TestParamInfo<ShownCase>& Info) { return std::string(Info.param.Name); });

// The line is a at byte 0, a three-byte character at 1 and b at 4. Right puts the caret at 1 and
// Shift+Right selects 3 bytes. The next Right drops the selection with the caret at its end, 4, so
// Shift+Left selects the same 3 bytes backwards.
TEST_F(Utf8Console, KeysAndTheCaretStepOverWholeCharacters) {
    Console->WriteLn("a\xE6\x97\xA5"
                     "b");
    View()->setFocus();
    Pane().SetSelStart(0);
    QTest::keyClick(View(), Qt::Key_Right);
    QTest::keyClick(View(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Pane().SelStart(), 1);
    EXPECT_EQ(Pane().SelLength(), 3);
    QTest::keyClick(View(), Qt::Key_Right);
    QTest::keyClick(View(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Pane().SelStart(), 1);
    EXPECT_EQ(Pane().SelLength(), 3);
}

TEST_F(Utf8Console, ALineCutAt255BytesDropsTheCharacterItWouldSplit) {
    // 254 bytes and a two-byte character: the cut leaves its first byte, which goes.
    Console->WriteLn(std::string(254, 'a') + "\xC3\xA9");
    // A character that fits stays.
    Console->WriteLn(std::string(253, 'b') + "\xC3\xA9"
                                             "c");
    // From a QString, which converts by the encoding.
    Console->WriteLn(QString(252, 'd') + QString::fromUtf8("\xF0\x9F\x98\x80"));
    // An echoed input line: the mark and 251 + 3 bytes of input make 257.
    Window().Edit_In->SetText(std::string(251, 'e') + "\xE6\x97\xA5");
    Window().BitBtn_ReturnClick(&Window());
    // In bytes: 254 + 2 is cut to 254, 253 + 2 + 1 loses just the c and keeps 255, 252 + 4 loses
    // all of the last character and keeps 252, and 3 + 251 + 3 keeps 254.
    const Lines expected{std::string(254, 'a'), std::string(253, 'b') + "\xC3\xA9",
                         std::string(252, 'd'), "==>" + std::string(251, 'e')};
    // The lines are far wider than the pane, so wrapping goes off before they are compared one to
    // one.
    Console->SetLineWrap(false);
    EXPECT_EQ(DisplayLines(), expected);
    std::string journal;
    for (const auto& line : expected)
        journal += line + "\r\n";
    EXPECT_EQ(FileBytes(JournalName), journal);
}

// The 256 bytes are cut to 255 here too, but under Latin-1 a byte is a character, so the C3 stays.
TEST_F(HostedConsole, UnderLatin1ALineCutAt255BytesKeepsItsLastByte) {
    Console->Show();
    Console->WriteLn(std::string(254, 'a') + "\xC3\xA9");
    EXPECT_EQ(Window().Memo_Out->Text(), std::string(254, 'a') + "\xC3\r\n");
}

struct QStringCase {
    const char* Name;
    TTextEncoding Encoding;
    const char* Written; // UTF-8
    std::string Bytes;
    const char* ReadBack; // UTF-8
};
void PrintTo(const QStringCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class QStringText : public HostedConsole, public testing::WithParamInterface<QStringCase> {};

TEST_P(QStringText, WritesConvertByTheEncodingAndDecodeReadsTheLineBack) {
    const QStringCase& c = GetParam();
    Console->SetTextEncoding(c.Encoding);
    Console->Show();
    const QString written = QString::fromUtf8(c.Written);
    // Two calls build one line. The split falls after Gr, between whole characters, so both parts
    // convert on their own.
    Console->Write(written.left(2));
    Console->WriteLn(written.mid(2));
    const std::string line = Window().Memo_Out->Lines()->Strings(0);
    EXPECT_EQ(line, c.Bytes);
    EXPECT_EQ(Console->Encode(written), ConsoleString(c.Bytes));
    EXPECT_EQ(Console->Decode(line), QString::fromUtf8(c.ReadBack));
}

// Latin-1 has the two German letters as FC and DF but neither of the last two characters, and each
// of those turns into one question mark, even the one that takes two units in a QString. Decoding
// cannot bring them back, so ReadBack differs from Written there; under UTF-8 the round trip is
// exact.
INSTANTIATE_TEST_SUITE_P(Table, QStringText,
                         testing::Values(QStringCase{"Latin1", teLatin1,
                                                     "Gr\xC3\xBC\xC3\x9F"
                                                     "e \xE6\x97\xA5\xF0\x9F\x98\x80",
                                                     "Gr\xFC\xDF"
                                                     "e ??",
                                                     "Gr\xC3\xBC\xC3\x9F"
                                                     "e ??"},
                                         QStringCase{"Utf8", teUtf8,
                                                     "Gr\xC3\xBC\xC3\x9F"
                                                     "e \xE6\x97\xA5\xF0\x9F\x98\x80",
                                                     "Gr\xC3\xBC\xC3\x9F"
                                                     "e \xE6\x97\xA5\xF0\x9F\x98\x80",
                                                     "Gr\xC3\xBC\xC3\x9F"
                                                     "e \xE6\x97\xA5\xF0\x9F\x98\x80"}),
                         [](const testing::TestParamInfo<QStringCase>& Info) {
                             return std::string(Info.param.Name);
                         });

TEST_F(HostedConsole, DecodeShowsBytesOutsideASequenceAsReplacementCharacters) {
    Console->SetTextEncoding(teUtf8);
    EXPECT_EQ(Console->Decode("a\xE6\x97"), QString::fromUtf8("a\xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST(ConsoleTextEncoding, IsStoredOnlyAwayFromItsDefaultAndLoadsBack) {
    const StoredConsole stored([](TConsole& Made) { Made.SetTextEncoding(teUtf8); });
    EXPECT_EQ(stored.Before.find("TextEncoding"), std::string::npos);
    EXPECT_NE(stored.After.find("    TextEncoding = teUtf8\n"), std::string::npos) << stored.After;
    TConsole* read = stored.Read;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->TextEncoding(), teUtf8);
    // The loaded value must also have reached the pane and the input line, which report an
    // encoding of their own.
    EXPECT_EQ(read->ConsoleForm()->Memo_Out->TextEncoding(), teUtf8);
    EXPECT_EQ(read->ConsoleForm()->Edit_In->TextEncoding(), teUtf8);
}

enum class CaptionGiven { AfterTheEncoding, BeforeTheEncoding };

struct CaptionCase {
    const char* Name;
    TTextEncoding Encoding;
    CaptionGiven Given; // a form definition gives Caption before TextEncoding
};

void PrintTo(const CaptionCase& c, std::ostream* Out) {
    *Out << c.Name;
}

class Captions : public HostedConsole, public testing::WithParamInterface<CaptionCase> {};

TEST_P(Captions, TheWindowTitleAndTheJournalDialogTitleShowTheCaptionsCharacters) {
    const CaptionCase& c = GetParam();
    const std::string bytes = EncodeText(QString::fromUtf8("K\u00F6ln"), c.Encoding);
    if (c.Given == CaptionGiven::BeforeTheEncoding)
        Console->SetCaption(bytes);
    // In the BeforeTheEncoding case the caption was given while the old encoding held, so this
    // call has to make the title anew from the same bytes.
    Console->SetTextEncoding(c.Encoding);
    if (c.Given == CaptionGiven::AfterTheEncoding)
        Console->SetCaption(bytes);
    EXPECT_EQ(Window().Widget()->windowTitle(), QString::fromUtf8("K\u00F6ln"));
    EXPECT_EQ(Console->GetCaption().str(), bytes);

    ModalAnswerer answerer;
    QString dialogTitle;
    // Answers are queued before logging is turned on, because SetLogging does not return until its
    // dialogs are closed. With no journal set, it first asks for one; that dialog is rejected, and
    // the message box that follows is accepted.
    answerer.Then([&](QWidget* Modal) {
        dialogTitle = Modal->windowTitle();
        static_cast<QDialog*>(Modal)->reject();
    });
    answerer.AcceptMessageBox();
    Console->SetLogging(true);
    // Both answers were used, so the dialog and the message box did appear.
    EXPECT_EQ(answerer.Pending(), 0);
    EXPECT_EQ(dialogTitle, QString::fromUtf8("Assign Journal for K\u00F6ln"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Captions,
    testing::Values(CaptionCase{"Latin1", teLatin1, CaptionGiven::AfterTheEncoding},
                    CaptionCase{"Utf8", teUtf8, CaptionGiven::AfterTheEncoding},
                    CaptionCase{"Utf8GivenBefore", teUtf8, CaptionGiven::BeforeTheEncoding}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
