/*
 * Drives the console window's editing and saving commands through its menu items, tool buttons and
 * handlers, then compares the shown lines, the selection, the mark, the enabled states and the
 * saved bytes. The mark, read with SelectedLine(), is the zero-based display line at which a block
 * from the top ends, or -1 for none; Delete removes the lines through it. Save tests queue their
 * answers in the order the dialogs will appear and then trigger the command, because it returns
 * only after its modal dialogs have closed. Cases that depend on wrapping first size the pane to a
 * known number of columns.
 */
#include "HostedConsole.h"
#include "ModalAnswerer.h"
#include "TestEvents.h"
#include "TestFiles.h"

#include "LineViewWidget.h"
#include <console/Console.h>
#include <vcl/Application.h>
#include <vcl/Buttons.h>
#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/SysUtils.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace console;
using namespace vcl;

// The characters per display line that the narrow-pane cases wrap at.
constexpr int NarrowColumns = 10;
// 25 letters: at NarrowColumns they show as 10, 10 and 5.
const char* const LongLine = "abcdefghijklmnopqrstuvwxy";

// What the user sees of the editing commands: menu items and tool buttons.
struct EditState {
    bool Copy;
    bool SelectToLine;
    bool Delete;
    // Compares all three flags, so a test can check the whole state with one EXPECT_EQ.
    bool operator==(const EditState&) const = default;
};
// GoogleTest finds this function by argument-dependent lookup, so a failed comparison prints the
// flags by name instead of the struct's raw bytes. It has to stay in the namespace of the struct.
void PrintTo(const EditState& S, std::ostream* Out) {
    *Out << "{Copy " << S.Copy << ", SelectToLine " << S.SelectToLine << ", Delete " << S.Delete
         << "}";
}

// A shown console on a host form, a folder for saved files, and an answerer for the dialogs.
class CommandsFixture : public HostedConsole {
protected:
    // The window is shown before a test body runs, since the tests need a real layout: the pane's
    // width decides where lines wrap, and mouse clicks go to its viewport.
    CommandsFixture() { Console->Show(); }
    void SetUp() override { ASSERT_TRUE(Folder.isValid()); }

    TMemo& Memo() const { return *Window().Memo_Out; }
    // The cast is unchecked and relies on the memo's widget being a QAbstractScrollArea. Tests go
    // through it to reach the viewport, whose width is that of the text area without scroll bars
    // or frame.
    QAbstractScrollArea& View() const {
        return *static_cast<QAbstractScrollArea*>(Memo().Widget());
    }
    // Builds the path only and creates nothing, so a test can name a file that Save As has yet to
    // make.
    std::string FileIn(const std::string& Name) const {
        return Folder.filePath(QString::fromStdString(Name)).toStdString();
    }

    // With wrapping on, one added string can become several display lines, so Lines()->Count() may
    // grow by more than the size of the vector.
    void Add(const std::vector<std::string>& Lines) const {
        for (const std::string& line : Lines)
            Memo().Lines()->Add(line);
    }
    // Returns display lines, not the strings as added: at ten columns, LongLine comes back as
    // three entries when wrapping is on and as one when it is off.
    std::vector<std::string> Shown() const {
        std::vector<std::string> lines;
        for (int i = 0; i < Memo().Lines()->Count(); ++i)
            lines.push_back(Memo().Lines()->Strings(i));
        return lines;
    }
    // Start is an offset into the memo's text, where a line break counts as two characters. With
    // "a", "b" and "c" in the pane, "b" is at 3: "a" is 0 and its break takes 1 and 2.
    void Select(int Start, int Length) const {
        Memo().SetSelStart(Start);
        Memo().SetSelLength(Length);
    }

    // The states of the menu items; each tool button must agree with its item.
    EditState State() const {
        // The comparisons are non-fatal, so the state is still returned when a button and its item
        // differ. A test that expects such a difference has to read the items directly.
        const TConsoleForm& w = Window();
        EXPECT_EQ(w.SpeedButton_EditCopy->Enabled(), w.MainMenu_Edit_Copy->Enabled());
        EXPECT_EQ(w.SpeedButton_Edit_SelectToLine->Enabled(),
                  w.MainMenu_Edit_SelectToLine->Enabled());
        EXPECT_EQ(w.SpeedButton_EditDelete->Enabled(), w.MainMenu_Edit_Delete->Enabled());
        return {w.MainMenu_Edit_Copy->Enabled(), w.MainMenu_Edit_SelectToLine->Enabled(),
                w.MainMenu_Edit_Delete->Enabled()};
    }

    // Opens and closes the Edit menu as the user does.
    void OpenEditMenu() const {
        // popup() returns at once, unlike exec(), but emits aboutToShow first, which is the moment
        // a menu can bring its items up to date. Hiding it straight away keeps the open menu from
        // taking later input.
        QMenu* menu = Window().MainMenu_Edit->SubMenu();
        menu->popup(QPoint(0, 0));
        menu->hide();
    }

    // Sizes the window so that the pane's text area holds exactly NarrowColumns characters of
    // its fixed-pitch font.
    void MakePaneNarrow() {
        // The width is measured on the pane's own font. One character's advance stands for all of
        // them because the font has a fixed pitch.
        const double advance = QFontMetricsF(View().font()).horizontalAdvance(QChar('x'));
        // Rounding up below adds less than one pixel. With an advance above 2, half a character is
        // more than one pixel, so the rounded width still has no room for an eleventh character.
        ASSERT_GT(advance, 2.0);
        // Half a character of slack lets ten characters fit but not eleven. At an advance of 8 the
        // text gets ceil(10.5 * 8) = 84 pixels, between the 80 that ten need and the 88 that
        // eleven need; the margin is added for both sides.
        const int wanted = static_cast<int>(std::ceil((NarrowColumns + 0.5) * advance)) +
                           2 * LineViewWidget::TextMargin;
        // The window's width is set, but the viewport's is what counts, so the difference between
        // them is applied and measured again. With a viewport of 300 and a wanted width of 90, the
        // window shrinks by 210. Later rounds correct what the new layout changed, such as a
        // scroll bar that came or went.
        for (int attempt = 0; attempt < 3 && View().viewport()->width() != wanted; ++attempt) {
            Console->SetWidth(
                static_cast<std::int16_t>(Window().Width() + wanted - View().viewport()->width()));
            // The resize reaches the pane's layout through events; without handling them here, the
            // next round would measure the old width.
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(View().viewport()->width(), wanted);
    }

    // Closes a modal widget that came instead of the one expected, so that the test goes on.
    static void Refuse(QWidget* Modal, const char* Expected) {
        // The failure names the class of the widget that came. The widget must still be closed,
        // because its modal loop would otherwise keep the command from returning and the test
        // would hang.
        ADD_FAILURE() << "expected " << Expected << ", got " << Modal->metaObject()->className();
        if (auto* dialog = qobject_cast<QDialog*>(Modal))
            dialog->reject();
        else
            Modal->close();
    }
    // Answers the next file dialog with Name; records what it showed and whether the window
    // was hidden while it was open.
    void AnswerSaveDialog(const std::string& Name) {
        // Name is captured by value because the callback runs later, when the dialog opens, and
        // the caller's string may be gone by then.
        Answerer.Then([this, Name](QWidget* Modal) {
            auto* dialog = qobject_cast<QFileDialog*>(Modal);
            if (!dialog)
                return Refuse(Modal, "a file dialog");
            DialogTitle = dialog->windowTitle().toStdString();
            HiddenDuringDialog = !Window().Visible();
            const QString name = QString::fromStdString(Name);
            // The name is typed into the dialog's own field, looked up by its object name, and
            // also selected through the public interface, which still works if no such field is
            // found.
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
                edit->setText(name);
            dialog->selectFile(name);
            // The call is queued so that this callback returns before the dialog is accepted.
            // Accepting the name of an existing file opens a second modal box, which the next
            // queued answer has to handle. Calling by name also reaches accept() although
            // QFileDialog declares it protected.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
    }
    // Chooses Save As from the menu as the user does, through the guard; the answers queued
    // before handle its dialogs.
    void ChooseSaveAs() {
        Window().MainMenu_File_SaveAs->Action()->trigger();
        // An answer left over means that a dialog the test expected did not open, so this also
        // checks the number of dialogs.
        EXPECT_EQ(Answerer.Pending(), 0);
    }
    void SaveAs(const std::string& Name) {
        AnswerSaveDialog(Name);
        ChooseSaveAs();
    }
    // Answers the question whether to replace an existing file.
    void AnswerReplace(QMessageBox::StandardButton Answer) {
        // Must be queued after AnswerSaveDialog, since the question comes once the file dialog is
        // accepted. The box has to offer Answer among its standard buttons, because button()
        // returns null for one it lacks.
        Answerer.Then([this, Answer](QWidget* Modal) {
            auto* box = qobject_cast<QMessageBox*>(Modal);
            if (!box)
                return Refuse(Modal, "the question whether to replace the file");
            ReplaceQuestion = box->text().toStdString();
            box->button(Answer)->click();
        });
    }

    // Each test gets a folder of its own, which is deleted with its contents when the fixture is
    // destroyed.
    QTemporaryDir Folder;
    ModalAnswerer Answerer;
    // This and the next two members are filled in by the queued callbacks, so they mean something
    // only after ChooseSaveAs() has returned.
    std::string DialogTitle;
    bool HiddenDuringDialog = false;
    std::string ReplaceQuestion;
};

// Mark is the display line handed to SetSelectedLine, with -1 for no mark. It is set independently
// of the selection, so that combinations such as a mark without a selection can be reached.
struct EnablingCase {
    const char* Name;
    bool Selected;
    int Mark;
    EditState Expected;
};
void PrintTo(const EnablingCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class EditEnabling : public CommandsFixture, public ::testing::WithParamInterface<EnablingCase> {};

// The selection and the mark are set directly, then the menu is opened so that the states are
// computed from them. A selection of length 0 at offset 3 is just a caret before "b".
TEST_P(EditEnabling, OpeningTheEditMenuSetsCopySelectToLineAndDeleteFromSelectionAndMark) {
    const EnablingCase& c = GetParam();
    Add({"a", "b", "c"});
    Select(3, c.Selected ? 1 : 0);
    Window().SetSelectedLine(c.Mark);
    OpenEditMenu();
    EXPECT_EQ(State(), c.Expected);
    // Select All and Save As are never disabled.
    EXPECT_TRUE(Window().MainMenu_Edir_SelectAll->Enabled());
    EXPECT_TRUE(Window().SpeedButton_Edit_SelectAll->Enabled());
    EXPECT_TRUE(Window().MainMenu_File_SaveAs->Enabled());
    EXPECT_TRUE(Window().SpeedButton_File_SaveAs->Enabled());
}

// The four rows cover each pairing of selection and mark. Copy follows the selection, Delete
// follows the mark, and Select To Line needs a selection with no mark, so it is on in the second
// row only.
INSTANTIATE_TEST_SUITE_P(Commands, EditEnabling,
                         ::testing::Values(
                             EnablingCase{
                                 "NothingSelectedNothingMarked", false, -1, {false, false, false}},
                             EnablingCase{"SelectedNothingMarked", true, -1, {true, true, false}},
                             EnablingCase{"SelectedAndMarked", true, 1, {true, false, true}},
                             EnablingCase{"MarkedSelectionGone", false, 0, {false, false, true}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The mark is zero-based, so five lines give 4. After Delete it has to return to -1, or the Delete
// item would stay enabled on an empty pane.
TEST_F(CommandsFixture, SelectAllOnFiveLinesMarksThemAllAndDeleteEmptiesThePane) {
    Add({"one", "two", "three", "four", "five"});
    Window().SpeedButton_Edit_SelectAll->Click();
    EXPECT_EQ(Memo().SelStart(), 0);
    EXPECT_EQ(Memo().SelLength(), Memo().GetTextLen());
    EXPECT_EQ(Window().SelectedLine(), 4);
    EXPECT_EQ(State(), (EditState{true, false, true}));

    Window().SpeedButton_EditDelete->Click();
    EXPECT_EQ(Memo().Lines()->Count(), 0);
    EXPECT_EQ(Memo().GetTextLen(), 0);
    EXPECT_EQ(Window().SelectedLine(), -1);
    EXPECT_TRUE(Memo().ReadOnly());
    EXPECT_EQ(State(), (EditState{false, false, false}));
}

// What happens to the pane between Select All and Delete.
struct MarkCase {
    // The first pair of flags shapes the pane when the mark is made, the second when Delete comes.
    // A narrow pane with wrapping off still shows each written line as one display line.
    const char* Name;
    bool WrapAtMark;
    bool NarrowAtMark;
    bool WrapAtDelete;
    bool NarrowAtDelete;
};
void PrintTo(const MarkCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class MarkAcrossAReWrap : public CommandsFixture, public ::testing::WithParamInterface<MarkCase> {
protected:
    void Widen() {
        // Processing the events lets the pane wrap its lines for the new width before the test
        // goes on to count display lines.
        Console->SetWidth(static_cast<std::int16_t>(Window().Width() + 200));
        QCoreApplication::processEvents();
    }
};

// The mark holds on to the text it marked: however the pane wraps it by the time Delete comes,
// Delete removes that text, and a line written after the mark is never part of it.
TEST_P(MarkAcrossAReWrap, DeleteRemovesExactlyTheMarkedLines) {
    const MarkCase& c = GetParam();
    const auto shape = [this](bool Wrap, bool Narrow) {
        if (Narrow)
            MakePaneNarrow();
        else
            Widen();
        Console->SetLineWrap(Wrap);
    };
    shape(c.WrapAtMark, c.NarrowAtMark);
    Add({"ab cdefghijk mn opqrstuvwx yz", "M"});
    Window().MainMenu_Edir_SelectAllClick(nullptr);
    ASSERT_EQ(Window().SelectedLine(), Memo().Lines()->Count() - 1);
    // Only the shape changes between mark and Delete. If the mark were kept as a bare line number,
    // a different wrapping would make it point into the wrong text.
    shape(c.WrapAtDelete, c.NarrowAtDelete);
    // "after" becomes the last display line, so the marked block now ends one line before it, at
    // Count() - 2. Unwrapped that is 3 - 2 = 1.
    Console->WriteLn("after");
    // Still the last display line of the marked block, as the pane shows it now.
    EXPECT_EQ(Window().SelectedLine(), Memo().Lines()->Count() - 2);
    Window().MainMenu_Edit_Delete->Click();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"after"}));
    EXPECT_EQ(Window().SelectedLine(), -1);
}

// The rows change the width alone, the wrapping alone or neither text-changing setting: in the
// last row wrapping is off throughout, so widening must leave the mark where it was.
INSTANTIATE_TEST_SUITE_P(
    Commands, MarkAcrossAReWrap,
    ::testing::Values(MarkCase{"WrappedThenWidened", true, true, true, false},
                      MarkCase{"WrappedThenNarrowed", true, false, true, true},
                      MarkCase{"UnwrappedThenWrapped", false, true, true, true},
                      MarkCase{"WrappedThenUnwrapped", true, true, false, true},
                      MarkCase{"UnwrappedThenWidened", false, true, false, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// With no lines there is no last line to mark, so the mark must be -1 and not 0, which would name
// a first line that does not exist.
TEST_F(CommandsFixture, SelectAllOnAnEmptyPaneMarksNothingAndDeleteStaysDisabled) {
    Window().MainMenu_Edir_SelectAll->Click();
    EXPECT_EQ(Window().SelectedLine(), -1);
    EXPECT_EQ(State(), (EditState{false, false, false}));
    Window().MainMenu_Edit_Delete->Click();
    EXPECT_EQ(Memo().GetTextLen(), 0);
}

// A signed 16-bit index ends at 32,767, so 40,000 lines put the last index, 39999, well past it.
TEST_F(CommandsFixture, SelectAllMarksTheLastOfMoreLinesThanA16BitIndexHolds) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40000; ++i)
        lines.push_back(std::to_string(i));
    Add(lines);
    Window().MainMenu_Edir_SelectAll->Click();
    EXPECT_EQ(Window().SelectedLine(), 39999);

    // Select To Line past 32,767 marks the line it reaches, and Delete removes just that block.
    Select(static_cast<int>(Memo().Text().find("\r\n35000\r\n")) + 2, 1);
    Window().MainMenu_Edit_SelectToLine->Click();
    EXPECT_EQ(Window().SelectedLine(), 35000);
    Window().MainMenu_Edit_Delete->Click();
    ASSERT_EQ(Memo().Lines()->Count(), 4999);
    EXPECT_EQ(Memo().Lines()->Strings(0), "35001");
}

// SelStart and SelLength give the selection before the command; the Expected fields and
// LeftAfterDelete describe display lines and text after it.
struct SelectToLineCase {
    const char* Name;
    bool Wrap;
    int SelStart;
    int SelLength;
    int ExpectedLength; // the selection then runs from 0 for this many characters
    int ExpectedMark;
    std::vector<std::string> LeftAfterDelete;
};
void PrintTo(const SelectToLineCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class SelectToLine : public CommandsFixture,
                     public ::testing::WithParamInterface<SelectToLineCase> {};

// The pane holds "a", LongLine and "c" at NarrowColumns: with wrapping on its display lines are
// a | abcdefghij | klmnopqrst | uvwxy | c; its text is "a\r\n" LongLine "\r\nc\r\n" either way.
TEST_P(SelectToLine, ExtendsTheSelectionToTheTopAndMarksTheBlockThatDeleteRemoves) {
    const SelectToLineCase& c = GetParam();
    // The narrow width is set in the unwrapped case too, so that the wrapping setting alone
    // accounts for the difference in the shown lines.
    MakePaneNarrow();
    Console->SetLineWrap(c.Wrap);
    Add({"a", LongLine, "c"});
    // The expected marks count display lines, so the wrapping is checked before the command; if it
    // were different, the later numbers would say nothing about Select To Line.
    if (c.Wrap)
        ASSERT_EQ(Shown(),
                  (std::vector<std::string>{"a", "abcdefghij", "klmnopqrst", "uvwxy", "c"}));
    else
        ASSERT_EQ(Shown(), (std::vector<std::string>{"a", LongLine, "c"}));
    Select(c.SelStart, c.SelLength);

    Window().SpeedButton_Edit_SelectToLine->Click();
    EXPECT_EQ(Memo().SelStart(), 0);
    EXPECT_EQ(Memo().SelLength(), c.ExpectedLength);
    EXPECT_EQ(Window().SelectedLine(), c.ExpectedMark);
    // The command has made a mark, so it switches itself off and Delete on, while the extended
    // selection keeps Copy available.
    EXPECT_EQ(State(), (EditState{true, false, true}));

    Window().MainMenu_Edit_Delete->Click();
    EXPECT_EQ(Shown(), c.LeftAfterDelete);
    EXPECT_EQ(Window().SelectedLine(), -1);
    EXPECT_TRUE(Memo().ReadOnly());
    EXPECT_FALSE(Window().MainMenu_Edit_Delete->Enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SelectToLine,
    ::testing::Values(
        SelectToLineCase{"WrappedLineTakenWhole", true, 4, 1, 30, 3, {"c"}},
        SelectToLineCase{"WrappedLineFromItsLastDisplayLine", true, 26, 1, 30, 3, {"c"}},
        SelectToLineCase{"LongLineWithoutWrapping", false, 4, 1, 30, 1, {"c"}},
        SelectToLineCase{
            "FirstLineAlone", true, 0, 1, 3, 0, {"abcdefghij", "klmnopqrst", "uvwxy", "c"}},
        SelectToLineCase{"SelectionEndingOnALineBreak",
                         true,
                         1,
                         2,
                         3,
                         0,
                         {"abcdefghij", "klmnopqrst", "uvwxy", "c"}},
        SelectToLineCase{"LastLineTakesAll", true, 30, 1, 33, 4, {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// "b" is at offset 3 and its break at 4 and 5, so the extended selection covers offsets 0 to 5,
// which is 6 characters.
TEST_F(CommandsFixture, SelectToLineWithBSelectedTakesAAndBWithTheirLineBreaks) {
    Add({"a", "b", "c"});
    Select(3, 1);
    Window().MainMenu_Edit_SelectToLine->Click();
    EXPECT_EQ(Memo().SelStart(), 0);
    EXPECT_EQ(Memo().SelLength(), 6);
    EXPECT_EQ(Window().SelectedLine(), 1);
    Window().MainMenu_Edit_Delete->Click();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"c"}));
}

TEST_F(CommandsFixture, SelectToLineWithTheLineBreakAfterASelectedTakesAWithItsLineBreak) {
    Add({"a", "b", "c"});
    Select(1, 2);
    Window().MainMenu_Edit_SelectToLine->Click();
    EXPECT_EQ(Memo().SelStart(), 0);
    EXPECT_EQ(Memo().SelLength(), 3);
    EXPECT_EQ(Window().SelectedLine(), 0);
}

// A line written with line breaks in it: what the pane shows of it and of a line "z" after it.
struct BrokenLineCase {
    // Written goes to WriteLn as one string. Lines is what the pane must show for it and for the
    // "z" that follows, and ExpectedMark is an index into Lines.
    const char* Name;
    std::string Written;
    bool Wrap;
    std::vector<std::string> Lines;
    int SelStart; // one character selected here before Select To Line
    int ExpectedMark;
};
void PrintTo(const BrokenLineCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class LineBreaksInALine : public CommandsFixture,
                          public ::testing::WithParamInterface<BrokenLineCase> {};

// Takes a half-open range, so To itself is left out and an empty range gives an empty string. The
// last line gets its line end too, as in a saved file.
std::string WithLineEnds(std::vector<std::string>::const_iterator From,
                         std::vector<std::string>::const_iterator To) {
    std::string text;
    for (; From != To; ++From)
        text += *From + "\r\n";
    return text;
}

// The search resumes where the part was removed, since the text behind it has moved there;
// neighbouring occurrences are therefore all found, as in "a\r\n\r\nb", which becomes "ab". Part
// must not be empty, because an empty match would be found at the same place forever.
std::string Without(std::string Text, const std::string& Part) {
    for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at))
        Text.erase(at, Part.size());
    return Text;
}

// Lines, Select To Line, Copy, Delete and Save As agree on the display lines; the journal gets
// the bytes as written.
TEST_P(LineBreaksInALine, EndDisplayLinesThatEveryCommandAgreesOn) {
    const BrokenLineCase& c = GetParam();
    MakePaneNarrow();
    Console->SetLineWrap(c.Wrap);
    const std::string journal = FileIn("journal.txt");
    // The journal is named and logging turned on before the first WriteLn, so that the file holds
    // both lines from the start.
    Console->SetJournal(journal);
    Console->SetLogging(true);
    Console->WriteLn(c.Written);
    Console->WriteLn("z");
    const std::vector<std::string> lines = Shown();
    ASSERT_EQ(lines, c.Lines);
    // Breaks inside the written string stay as they were in the journal, and each WriteLn ends
    // with a carriage return and line feed. "one\ntwo" thus gives "one\ntwo\r\nz\r\n".
    EXPECT_EQ(FileBytes(journal), c.Written + "\r\nz\r\n");

    const std::string saved = FileIn("saved.txt");
    SaveAs(saved);
    // The saved file has a line end after each display line, including those made by wrapping,
    // which sets it apart from the journal.
    EXPECT_EQ(FileBytes(saved), WithLineEnds(lines.begin(), lines.end()));

    Select(c.SelStart, 1);
    Window().MainMenu_Edit_SelectToLine->Click();
    ASSERT_EQ(Window().SelectedLine(), c.ExpectedMark);
    // Points just past the marked line and splits the lines into those Delete must remove and
    // those it must leave. It points into the copy taken earlier, so it remains valid after the
    // pane changes.
    const auto afterMark = lines.begin() + c.ExpectedMark + 1;
    // The selection holds the marked display lines and ends with a line break; in the text
    // there is one only where a display line ends its logical line.
    EXPECT_EQ(Memo().SelStart(), 0);
    const std::string selected =
        Memo().Text().substr(0, static_cast<std::size_t>(Memo().SelLength()));
    EXPECT_TRUE(selected.ends_with("\r\n")) << selected;
    // Breaks are removed on both sides because wrapping adds none to the text. For a wrapped
    // "abcdefghijklm" the selection holds one break and the two display lines give two, yet both
    // reduce to the same 13 letters.
    EXPECT_EQ(Without(selected, "\r\n"), Without(WithLineEnds(lines.begin(), afterMark), "\r\n"));
    // Copied with the clipboard's line feeds.
    Window().MainMenu_Edit_CopyClick(nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString() + "\n",
              Without(selected, "\r") + "\n");
    Window().MainMenu_Edit_Delete->Click();
    EXPECT_EQ(Shown(), std::vector<std::string>(afterMark, lines.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineBreaksInALine,
    ::testing::Values(
        BrokenLineCase{"CarriageReturnAndLineFeed", "one\r\ntwo", true, {"one", "two", "z"}, 5, 1},
        BrokenLineCase{"CarriageReturn", "one\rtwo", true, {"one", "two", "z"}, 5, 1},
        BrokenLineCase{"LineFeed", "one\ntwo", false, {"one", "two", "z"}, 5, 1},
        BrokenLineCase{"BreakEndingTheLine", "one\n", true, {"one", "", "z"}, 1, 0},
        BrokenLineCase{"CarriageReturnThenAPair", "a\r\r\nb", false, {"a", "", "b", "z"}, 3, 1},
        BrokenLineCase{"WrappedBeforeTheBreak",
                       "abcdefghijklm\nxy",
                       true,
                       {"abcdefghij", "klm", "xy", "z"},
                       11,
                       1},
        BrokenLineCase{"UnwrappedBeforeTheBreak",
                       "abcdefghijklm\nxy",
                       false,
                       {"abcdefghijklm", "xy", "z"},
                       11,
                       0},
        BrokenLineCase{"BreakWhereThePaneWraps",
                       "abcdefghij\rklmnopqrst",
                       true,
                       {"abcdefghij", "klmnopqrst", "z"},
                       13,
                       1}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(CommandsFixture, SelectToLineOnAnEmptyPaneDoesNothing) {
    // As defined, the menu items are enabled and their buttons are not; nothing recomputes them.
    TConsoleForm& w = Window();
    w.MainMenu_Edit_SelectToLine->Click();
    EXPECT_EQ(w.SelectedLine(), -1);
    EXPECT_EQ(Memo().SelLength(), 0);
    // The items are read one by one here, since State() would report that the Delete item and its
    // button differ.
    EXPECT_TRUE(w.MainMenu_Edit_Copy->Enabled());
    EXPECT_TRUE(w.MainMenu_Edit_SelectToLine->Enabled());
    EXPECT_TRUE(w.MainMenu_Edit_Delete->Enabled());
    EXPECT_FALSE(w.SpeedButton_EditDelete->Enabled());
}

// No menu is opened in this test, so the mouse clicks themselves have to bring the states up to
// date.
TEST_F(CommandsFixture, AMouseClickInThePaneForgetsTheMark) {
    Add({"a", "b", "c"});
    Select(3, 1);
    Window().MainMenu_Edit_SelectToLine->Click();
    ASSERT_EQ(Window().SelectedLine(), 1);

    QWidget* viewport = View().viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(Window().SelectedLine(), -1);
    EXPECT_EQ(State(), (EditState{false, false, false}));

    // A shift-click extends a selection from the caret: Select To Line is offered again.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(40, viewport->height() / 2));
    ASSERT_GT(Memo().SelLength(), 0);
    EXPECT_EQ(State(), (EditState{true, true, false}));
}

// Offset 3 is the "s" of "first"; eight characters take "st", the two-character break and
// "caf\xe9". The clipboard gets seven, because the break shrinks to a line feed. The last byte
// must arrive as the Latin-1 character.
TEST_F(CommandsFixture, CopyPutsTheSelectionOnTheClipboardWithLinuxLineEnds) {
    Add({"first", "caf\xe9", "third"});
    QGuiApplication::clipboard()->clear();
    Select(3, 8); // "st\r\ncaf\xe9"
    Window().SpeedButton_EditCopy->Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1("st\ncaf\xe9"));
    EXPECT_EQ(State(), (EditState{true, true, false}));
}

// Three characters from offset 3 are "b" with its whole break, so the line disappears instead of
// leaving an empty one. The pane has to be read-only afterwards, or the user could type into the
// output.
TEST_F(CommandsFixture, CutTakesTheSelectionOutAndLeavesThePaneReadOnly) {
    Add({"a", "b", "c"});
    Select(3, 3);
    Window().MainMenu_Edit_CutClick(nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "b\n");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(Memo().ReadOnly());
    EXPECT_EQ(State(), (EditState{false, false, false}));
}

TEST_F(CommandsFixture, SaveAsWritesEveryDisplayLineSplitWhereThePaneWraps) {
    MakePaneNarrow();
    Add({"a", LongLine, "aaaa bbbbbbbb", "", "c"});
    const std::string name = FileIn("saved.txt");
    SaveAs(name);
    EXPECT_EQ(DialogTitle, "Save Console Contents");
    EXPECT_TRUE(HiddenDuringDialog);
    EXPECT_TRUE(Window().Visible());
    EXPECT_TRUE(Console->Active());
    // "aaaa bbbbbbbb" has 13 characters and wraps after the space, which stays at the end of the
    // first part. The empty line is kept as a bare line end.
    EXPECT_EQ(FileBytes(name),
              "a\r\nabcdefghij\r\nklmnopqrst\r\nuvwxy\r\naaaa \r\nbbbbbbbb\r\n\r\nc\r\n");
}

TEST_F(CommandsFixture, SaveAsOfAnEmptyPaneCreatesAnEmptyFile) {
    const std::string name = FileIn("empty.txt");
    SaveAs(name);
    // Existence is checked separately, so that a file that was not created cannot be mistaken for
    // an empty one.
    ASSERT_TRUE(FileExists(name));
    EXPECT_EQ(FileBytes(name), "");
    EXPECT_TRUE(Window().Visible());
}

TEST_F(CommandsFixture, CancellingSaveAsWritesNothingAndShowsTheWindowAgain) {
    Add({"a"});
    Answerer.CancelDialog();
    Window().SpeedButton_File_SaveAs->Click();
    EXPECT_EQ(Answerer.Pending(), 0);
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
    EXPECT_TRUE(Window().Visible());
}

TEST_F(CommandsFixture, SaveAsOverAnExistingFileAsksFirstAndKeepsItsPermissions) {
    Add({"new"});
    const std::string name = FileIn("existing.txt");
    WriteBytes(name, "old\r\n");
    // The mode differs from the 0644 that a new file gets under the common umask of 022, so a save
    // that replaced the file without carrying its mode over would show.
    ASSERT_EQ(::chmod(name.c_str(), 0640), 0);

    // Declining leaves the dialog open; cancelling it then keeps the file as it was.
    AnswerSaveDialog(name);
    AnswerReplace(QMessageBox::No);
    Answerer.CancelDialog();
    ChooseSaveAs();
    EXPECT_NE(ReplaceQuestion.find("already exists"), std::string::npos) << ReplaceQuestion;
    EXPECT_EQ(FileBytes(name), "old\r\n");
    EXPECT_TRUE(Window().Visible());

    AnswerSaveDialog(name);
    AnswerReplace(QMessageBox::Yes);
    ChooseSaveAs();
    EXPECT_EQ(FileBytes(name), "new\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission bits with set-user-ID,
    // set-group-ID and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // Hidden entries are listed as well, so a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"existing.txt"});
}

TEST_F(CommandsFixture, SaveAsToASymbolicLinkWritesTheFileItNamesAndKeepsTheLink) {
    Add({"new"});
    const std::string target = FileIn("target.txt");
    const std::string link = FileIn("link.txt");
    WriteBytes(target, "old\r\n");
    // The link's target is relative and is resolved from the link's own folder, while
    // symLinkTarget() returns an absolute path, which is why it is compared with the full name.
    ASSERT_EQ(::symlink("target.txt", link.c_str()), 0);
    AnswerSaveDialog(link);
    AnswerReplace(QMessageBox::Yes);
    ChooseSaveAs();
    EXPECT_EQ(FileBytes(target), "new\r\n");
    EXPECT_EQ(QFileInfo(QString::fromStdString(link)).symLinkTarget().toStdString(), target);
}

TEST_F(CommandsFixture, SaveAsUsesTheWholeNameUpTo255Characters) {
    Add({"kept"});
    const std::string folder = Folder.path().toStdString() + "/";
    // The limit applies to the whole path. The folder's length already includes the slash, so a
    // folder of 25 characters leaves 230 for the name. It must stay below 255, as the subtraction
    // is unsigned.
    const std::string name = folder + std::string(255 - folder.size(), 'n');
    SaveAs(name);
    EXPECT_EQ(FileBytes(name), "kept\r\n");
}

struct SaveFaultCase {
    const char* Name;
    // A plain function pointer, so each row can use a lambda without captures. It is called inside
    // the test, once the temporary folder exists, and may prepare files there before returning the
    // path to save to.
    std::string (*Target)(const std::string& Folder);
    const char* Message;
    bool Exists;           // the dialog asks before replacing it
    QStringList Left = {}; // what the folder holds after
    rlim_t SizeLimit = RLIM_INFINITY;
};
void PrintTo(const SaveFaultCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

enum class Placed { Floating, Docked };

class SaveAsFault : public CommandsFixture,
                    public ::testing::WithParamInterface<std::tuple<SaveFaultCase, Placed>> {};

// 44,000 bytes, more than the size limit below, which leaves room for what Qt writes of its
// own (the file dialog's settings): the save fails part-way.
const std::vector<std::string> LinesOverTheLimit(2000, "a line of twenty-two");
constexpr rlim_t SizeLimit = 16 * 1024;

TEST_P(SaveAsFault, ShowsTheWindowAgainThenItsMessageWhileTheFileKeepsWhatItHad) {
    const auto& [c, placed] = GetParam();
    QWidget dock;
    // A docked window is a child of another widget, so hiding it for the dialog and showing it
    // again must not take it out of its parent.
    if (placed == Placed::Docked) {
        dock.show();
        Console->Embed(&dock);
        ASSERT_TRUE(Window().Visible());
    }
    Add(LinesOverTheLimit);
    const std::string target = c.Target(Folder.path().toStdString());
    // A device has no bytes to keep.
    const bool regular = std::filesystem::is_regular_file(target);
    const std::string before = regular ? FileBytes(target) : std::string();
    AnswerSaveDialog(target);
    if (c.Exists)
        AnswerReplace(QMessageBox::Yes);
    bool shownAtTheMessage = false;
    std::string message;
    // The error's box comes last, so its answer is queued last. Capturing the locals by reference
    // works because ChooseSaveAs() runs the callback while they are still in scope.
    Answerer.Then([&](QWidget* Modal) {
        auto* box = qobject_cast<QMessageBox*>(Modal);
        if (!box)
            return Refuse(Modal, "the error's message box");
        // Read while the box is open, because a check after the command could not tell whether the
        // window came back before the message or after it.
        shownAtTheMessage = Window().Visible();
        message = box->text().toStdString();
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->button(QMessageBox::Ok)->click();
    });
    {
        // The limit lives only for this block, so the file reads and checks that follow run after
        // it has been destroyed.
        FileSizeLimited limit(c.SizeLimit);
        ChooseSaveAs();
    }
    EXPECT_EQ(message, c.Message);
    EXPECT_TRUE(shownAtTheMessage);
    EXPECT_TRUE(Window().Visible());
    EXPECT_TRUE(Console->Active());
    if (placed == Placed::Docked) {
        EXPECT_EQ(Console->Embedded()->parentWidget(), &dock);
    }
    if (regular) {
        EXPECT_EQ(FileBytes(target), before);
    }
    // QDir::System makes the listing include device nodes, without which the "full" entry would be
    // missing.
    EXPECT_EQ(QDir(Folder.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
              c.Left);
}

// Six faults, each with a floating and a docked window, make twelve tests.
INSTANTIATE_TEST_SUITE_P(
    Commands, SaveAsFault,
    ::testing::Combine(
        ::testing::Values(SaveFaultCase{"FullDevice",
                                        [](const std::string& Folder) {
                                            const std::string full = Folder + "/full";
                                            EXPECT_TRUE(MakeFullDevice(full))
                                                << "needs root to make a device node";
                                            return full;
                                        },
                                        "Disk full.", true, QStringList{"full"}},
                          SaveFaultCase{"MissingFolder",
                                        [](const std::string& Folder) {
                                            return Folder + "/missing/saved.txt";
                                        },
                                        "File not found.", false},
                          SaveFaultCase{"NameLongerThan255Characters",
                                        [](const std::string& Folder) {
                                            // Here the slash is not part of Folder's length, so
                                            // the path comes to 256 characters, one more than the
                                            // longest name accepted.
                                            return Folder + "/" +
                                                   std::string(255 - Folder.size(), 'n');
                                        },
                                        "Invalid filename.", false},
                          SaveFaultCase{
                              "NewFileOverTheSizeLimit",
                              [](const std::string& Folder) { return Folder + "/new.txt"; },
                              "Disk full.", false, QStringList{}, SizeLimit},
                          SaveFaultCase{"ReplacedByRenameOverTheSizeLimit",
                                        [](const std::string& Folder) {
                                            // The file is written before the dialog opens, so that
                                            // the question whether to replace it appears and its
                                            // old bytes can be compared afterwards.
                                            WriteBytes(Folder + "/old.txt", "old\r\n");
                                            return Folder + "/old.txt";
                                        },
                                        "Disk full.", true, QStringList{"old.txt"}, SizeLimit},
                          // A second link keeps the file from being replaced: it is rewritten in
                          // place.
                          SaveFaultCase{"RewrittenInPlaceOverTheSizeLimit",
                                        [](const std::string& Folder) {
                                            WriteBytes(Folder + "/old.txt", "old\r\n");
                                            // A hard link gives one file two names. Renaming a new
                                            // file over old.txt would part them, leaving link.txt
                                            // with the old contents.
                                            EXPECT_EQ(::link((Folder + "/old.txt").c_str(),
                                                             (Folder + "/link.txt").c_str()),
                                                      0);
                                            return Folder + "/old.txt";
                                        },
                                        "Disk full.", true, QStringList{"link.txt", "old.txt"},
                                        SizeLimit}),
        ::testing::Values(Placed::Floating, Placed::Docked)),
    [](const auto& Info) {
        // GoogleTest needs unique test names, and each fault occurs twice, so the placement is
        // appended, as in "FullDeviceDocked".
        return std::string(std::get<0>(Info.param).Name) +
               (std::get<1>(Info.param) == Placed::Docked ? "Docked" : "Floating");
    });

TEST_F(CommandsFixture, AFailedSaveOverAnExistingFileLeavesItsOldBytesAndNoTemporaryFile) {
    for (int i = 0; i < 50; ++i)
        Memo().Lines()->Add("a line of twenty-two");
    const std::string name = FileIn("kept.txt");
    WriteBytes(name, "old content\r\n");
    std::string message;
    {
        // SaveContents is called directly, with no dialog writing settings of its own, so the
        // limit can be small: 50 lines of 22 bytes are 1,100 bytes against 100.
        FileSizeLimited limit(100);
        try {
            Window().SaveContents(name);
        } catch (const EInOutError& e) {
            message = e.what();
        }
    }
    // The exception's text has no full stop, unlike the message box's "Disk full." If nothing were
    // thrown, message would still be empty and this would fail.
    EXPECT_EQ(message, "Disk full");
    EXPECT_EQ(FileBytes(name), "old content\r\n");
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"kept.txt"});
}

} // namespace
