#include "HostedConsole.h"
#include "StoredConsole.h"
#include "TestFiles.h"

#include <vcl/LineView.h>
#include <vcl/Menus.h>
#include <vcl/SysUtils.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace console;
using namespace vcl;

// A shown console that journals every line to a file in a folder of its own.
class Scrollback : public HostedConsole {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        ASSERT_TRUE(Console->Show());
        Console->SetJournal(Journal());
        Console->SetLogging(true);
    }

    std::string Journal() const { return Folder.filePath("journal.log").toStdString(); }
    TMemo& Memo() const { return *Window().Memo_Out; }
    QAbstractScrollArea& View() const {
        return *static_cast<QAbstractScrollArea*>(Memo().Widget());
    }
    std::string ShownLine(int Index) const { return Memo().Lines()->Strings(Index); }
    std::string TopText() const { return ShownLine(Memo().TopLine()); }
    // What Save As writes, and the display lines it must be.
    std::string Saved() const {
        const TFill fill = Memo().SavedText();
        std::string text;
        char piece[4096];
        while (const std::size_t count = fill(piece, sizeof piece))
            text.append(piece, count);
        return text;
    }
    std::string DisplayLinesAsLineFile() const {
        std::string text;
        for (int i = 0; i < Memo().Lines()->Count(); ++i)
            text += ShownLine(i) + "\r\n";
        return text;
    }

    // Line Index of a run; every fifth one is long enough to wrap in the console's window.
    static std::string Numbered(int Index) {
        char text[16];
        std::snprintf(text, sizeof text, "line %06d", Index);
        std::string line = text;
        if (Index % 5 == 4)
            for (int word = 0; word < 20; ++word)
                line += " and more";
        return line;
    }
    // Lines From to To - 1 of a run as a line file holds them.
    static std::string LineFile(int From, int To) {
        std::string text;
        for (int i = From; i < To; ++i)
            text += Numbered(i) + "\r\n";
        return text;
    }
    void WriteLines(int From, int To) {
        for (int i = From; i < To; ++i)
            Console->WriteLn(Numbered(i));
    }
    // Lines From to To - 1 written by another thread; returns once the pane shows the last.
    void WriteLinesFromAWorker(int From, int To) {
        std::atomic<bool> done = false;
        std::thread writer([&] {
            for (int i = From; i < To; ++i)
                Console->WriteLn(Numbered(i));
            done = true;
        });
        const std::string last = Numbered(To - 1) + "\r\n";
        QDeadlineTimer deadline(60000);
        while (!(done && Memo().Text().ends_with(last)) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        writer.join();
        ASSERT_TRUE(Memo().Text().ends_with(last)) << "the last line did not arrive";
    }

    QTemporaryDir Folder;
};

enum class Writer { GuiThread, Worker };

struct CapCase {
    int MaxLines;
    Writer By;
    bool Wrap;
};
void PrintTo(const CapCase& Case, std::ostream* Out) {
    *Out << Case.MaxLines << (Case.By == Writer::Worker ? " by a worker" : " one at a time")
         << (Case.Wrap ? " wrapped" : " unwrapped");
}

class Cap : public Scrollback, public ::testing::WithParamInterface<CapCase> {};

// The pane holds the newest MaxLines lines as written, however many display lines they make;
// the journal holds them all.
TEST_P(Cap, ThePaneKeepsTheNewestLinesAndTheJournalAll) {
    const CapCase& c = GetParam();
    Console->SetLineWrap(c.Wrap);
    Console->SetMaxLines(c.MaxLines);
    const int total = c.MaxLines * 3 + 7;
    if (c.By == Writer::Worker)
        WriteLinesFromAWorker(0, total);
    else
        WriteLines(0, total);
    EXPECT_EQ(Memo().Text(), LineFile(total - c.MaxLines, total));
    EXPECT_EQ(FileBytes(Journal()), LineFile(0, total));
    EXPECT_EQ(Saved(), DisplayLinesAsLineFile());
    if (!c.Wrap) {
        EXPECT_EQ(Saved(), Memo().Text());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Cap,
    ::testing::Values(CapCase{1, Writer::GuiThread, true}, CapCase{2, Writer::GuiThread, false},
                      CapCase{1000, Writer::GuiThread, true},
                      CapCase{1000, Writer::GuiThread, false}, CapCase{1, Writer::Worker, false},
                      CapCase{2, Writer::Worker, true}, CapCase{1000, Writer::Worker, true},
                      CapCase{1000, Writer::Worker, false}));

class ScrolledView : public Scrollback, public ::testing::WithParamInterface<bool> {};

// Scrolled up, the view shows the same text while lines above it go, until that text goes too;
// at the end it follows the new lines.
TEST_P(ScrolledView, KeepsItsTopTextUntilThatGoesAndFollowsAtTheEnd) {
    Console->SetLineWrap(GetParam());
    Console->SetMaxLines(200);
    WriteLines(0, 200);
    QCoreApplication::processEvents();
    View().verticalScrollBar()->setValue(Memo().Lines()->Count() / 2);
    QCoreApplication::processEvents();
    const std::string top = TopText();
    const int topLine = Memo().TopLine();
    ASSERT_GT(topLine, 0);
    for (int i = 200; i < 260; ++i) {
        Console->WriteLn(Numbered(i));
        QCoreApplication::processEvents();
        ASSERT_EQ(TopText(), top) << "after line " << i;
    }
    EXPECT_LT(Memo().TopLine(), topLine);
    // Its own text gone, the view shows the oldest line left.
    WriteLines(260, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(Memo().TopLine(), 0);
    EXPECT_EQ(TopText(), Numbered(200));

    QScrollBar& bar = *View().verticalScrollBar();
    bar.setValue(bar.maximum());
    WriteLines(400, 450);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_TRUE(Memo().Text().ends_with(LineFile(449, 450)));
}

INSTANTIATE_TEST_SUITE_P(Wrap, ScrolledView, ::testing::Bool());

// The mark and the selection keep to their text while the lines above them go.
TEST_F(Scrollback, AMarkedBlockPartlyGoneDeletesWhatIsLeftOfIt) {
    Console->SetLineWrap(false);
    Console->SetMaxLines(10);
    WriteLines(0, 10);
    Memo().SetSelStart(static_cast<int>(Memo().Text().find(Numbered(4))) + 1);
    Memo().SetSelLength(1);
    Window().MainMenu_Edit_SelectToLine->Click();
    ASSERT_EQ(Window().SelectedLine(), 4);
    WriteLines(10, 13); // lines 0 to 2 go
    EXPECT_EQ(Window().SelectedLine(), 1);
    EXPECT_EQ(Memo().SelStart(), 0);
    EXPECT_EQ(Memo().SelLength(), static_cast<int>(LineFile(3, 5).size()));
    Window().MainMenu_Edit_Delete->Click();
    EXPECT_EQ(Memo().Text(), LineFile(5, 13));
}

TEST_F(Scrollback, AMarkedBlockGoneEntirelyIsNoLongerMarked) {
    Console->SetMaxLines(10);
    WriteLines(0, 10);
    Memo().SetSelStart(static_cast<int>(Memo().Text().find(Numbered(2))) + 1);
    Memo().SetSelLength(1);
    Window().MainMenu_Edit_SelectToLine->Click();
    ASSERT_EQ(Window().SelectedLine(), Memo().LineAt(static_cast<int>(LineFile(0, 3).size()) - 1));
    WriteLines(10, 13);
    EXPECT_EQ(Window().SelectedLine(), -1);
    EXPECT_EQ(Memo().SelLength(), 0);
    Window().MainMenu_EditClick(nullptr);
    EXPECT_FALSE(Window().MainMenu_Edit_Delete->Enabled());
    Window().MainMenu_Edit_DeleteClick(nullptr);
    EXPECT_EQ(Memo().Text(), LineFile(3, 13));
}

TEST_F(Scrollback, ASelectionWhoseTextWentIsGoneAndOnePartlyGoneKeepsTheRest) {
    Console->SetLineWrap(false);
    Console->SetMaxLines(5);
    WriteLines(0, 5);
    const int start = static_cast<int>(LineFile(0, 1).size()) + 2; // in line 1
    Memo().SetSelStart(start);
    Memo().SetSelLength(static_cast<int>(LineFile(0, 3).size()) - start);
    WriteLines(5, 7); // lines 0 and 1 go
    EXPECT_EQ(Memo().SelStart(), 0);
    EXPECT_EQ(Memo().SelLength(), static_cast<int>(LineFile(2, 3).size()));
    WriteLines(7, 8);
    EXPECT_EQ(Memo().SelLength(), 0);
    Window().MainMenu_Edit_CopyClick(nullptr);
    Window().MainMenu_EditClick(nullptr);
    EXPECT_FALSE(Window().MainMenu_Edit_Copy->Enabled());
}

// A full text store of a capped pane makes room by dropping its oldest lines; uncapped, it
// raises before the line reaches the journal.
TEST_F(Scrollback, ACappedPaneWhoseStoreIsFullDropsTheOldestLines) {
    // Room for a few lines; each fits alone.
    Memo().SetCapacity(LineFile(0, 5).size());
    Console->SetMaxLines(1000);
    for (int i = 0; i < 40; ++i)
        ASSERT_NO_THROW(Console->WriteLn(Numbered(i))) << i;
    EXPECT_EQ(FileBytes(Journal()), LineFile(0, 40));
    const std::string text = Memo().Text();
    EXPECT_LE(text.size(), Memo().Capacity());
    ASSERT_TRUE(text.ends_with(Numbered(39) + "\r\n"));
    // Newest lines only, and as many as fit.
    int first = 39;
    while (first > 0 && LineFile(first - 1, 40).size() <= Memo().Capacity())
        --first;
    EXPECT_EQ(text, LineFile(first, 40));

    Console->SetMaxLines(0);
    try {
        Console->WriteLn("one too many");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to insert a line");
    }
    EXPECT_EQ(FileBytes(Journal()), LineFile(0, 40));
    EXPECT_EQ(Memo().Text(), text);
}

TEST(ConsoleMaxLines, IsStoredOnlyWhenSetAndLoadsBackIntoThePane) {
    const StoredConsole stored([](TConsole& Made) { Made.SetMaxLines(100000); });
    EXPECT_EQ(stored.Before.find("MaxLines"), std::string::npos);
    EXPECT_NE(stored.After.find("    MaxLines = 100000\n"), std::string::npos) << stored.After;
    TConsole* read = stored.Read;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->MaxLines(), 100000);
    EXPECT_EQ(read->ConsoleForm()->Memo_Out->MaxLines(), 100000u);
    EXPECT_THROW(read->SetMaxLines(-1), Exception);
    EXPECT_EQ(read->MaxLines(), 100000);
}

} // namespace
