/*
 * Checks that a memo pane which reads ANSI sequences keeps its text in the right styles while
 * lines are added, inserted, deleted, cut and wrapped anew. The expected style comes from the
 * character itself, so a check needs nothing but the buffer's text and the colour runs of the same
 * line. One long test draws its edits from a generator with a fixed seed and checks the whole
 * buffer after each step, so a failing step comes back on the next run. Two short tests cover the
 * text as shown and copied, and the pane with colours off.
 */
#include "LineViewWidget.h"
#include <vcl/LineView.h>

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using vcl::TAnsiStyle;

// Text whose every character says the style it must show in, so that the runs can be checked
// after any edit without knowing how the edit moved the text: r red, g bold green, v inverse,
// everything else plain.
TAnsiStyle StyleOf(char C) {
    TAnsiStyle style;
    if (C == 'r')
        style.Foreground = vcl::TAnsiColor::FromIndex(1);
    if (C == 'g') {
        style.Foreground = vcl::TAnsiColor::FromIndex(2);
        style.Attributes = vcl::aaBold;
    }
    if (C == 'v')
        style.Attributes = vcl::aaInverse;
    return style;
}

const char* SequenceOf(char C) {
    switch (C) {
    case 'r':
        return "\x1b[31m";
    case 'g':
        return "\x1b[1;32m";
    case 'v':
        return "\x1b[7m";
    default:
        return "\x1b[0m";
    }
}

// Words of one letter each, in their styles, with plain spaces; Seed picks them.
std::string ColouredLine(std::uint32_t Seed) {
    static const char Letters[] = "rgvp";
    std::string line;
    // The body changes the seed that the bound is computed from, so the bound can move from word
    // to word: at least two words come out and at most five.
    for (int word = 0; word < 2 + static_cast<int>(Seed % 4); ++word) {
        Seed = Seed * 1103515245 + 12345;
        const char letter = Letters[Seed >> 16 & 3];
        // The reset comes before the space, so the space is plain. It also keeps bold or inverse
        // from running on into the next word, since the sequence for red sets no more than the
        // foreground.
        line += SequenceOf(letter) + std::string(1 + (Seed >> 20) % 9, letter) + "\x1b[0m ";
    }
    return line;
}

class PaneColours : public testing::Test {
protected:
    void SetUp() override {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(13);
        Memo->Widget()->setFont(font);
        Memo->SetAnsiColors(true);
        Memo->SetReadOnly(false);
        Memo->SetWidth(200);
        Memo->SetHeight(200);
        Memo->Widget()->show();
    }

    const vcl::LineViewWidget& View() const {
        return *static_cast<const vcl::LineViewWidget*>(Memo->Widget());
    }

    // Every character of every line shows in the style its letter names.
    void ExpectEveryCharacterInItsStyle(const std::string& After) {
        const vcl::LineBuffer& buffer = View().Buffer();
        for (std::size_t line = 0; line < buffer.LineCount(); ++line) {
            const std::string_view text = buffer.Line(line);
            const vcl::LineColors::TRuns runs = View().Colors().RunsOf(line);
            TAnsiStyle style;
            std::size_t run = 0;
            // Merges the sorted runs with the columns: a style holds until the next run starts.
            // With runs at 0 and 3, columns 0 to 2 take the first and column 3 the second. Text
            // before the first run must be plain.
            for (std::size_t column = 0; column < text.size(); ++column) {
                while (run < runs.size() && runs[run].Start <= column)
                    style = runs[run++].Style;
                ASSERT_EQ(style, StyleOf(text[column]))
                    << After << ": line " << line << " '" << text << "', column " << column;
            }
        }
    }

    std::unique_ptr<vcl::TMemo> Memo = std::make_unique<vcl::TMemo>(nullptr);
};

TEST_F(PaneColours, RunsFollowTheirTextThroughEveryEdit) {
    std::uint32_t seed = 1;
    const auto next = [&seed](std::uint32_t Below) {
        seed = seed * 1103515245 + 12345;
        // The shift drops the lowest bits, which repeat after a few draws in a generator of this
        // kind. Below must not be 0, hence the count + 1 and the guard on count in the steps.
        return (seed >> 8) % Below;
    };
    for (int i = 0; i < 40; ++i)
        Memo->Lines()->Add(ColouredLine(next(1000)));
    ExpectEveryCharacterInItsStyle("adding");
    // A fatal failure in the check returns from that helper alone, so the loop itself has to ask
    // whether to stop.
    for (int step = 0; step < 400 && !HasFatalFailure(); ++step) {
        const int count = Memo->Lines()->Count();
        std::string what;
        switch (next(7)) {
        case 0:
            // Plain texts must do without the letters r, g and v, for which StyleOf would demand a
            // style.
            Memo->Lines()->Add(next(3) ? ColouredLine(next(1000))
                                       : "plain pp " + std::to_string(step));
            what = "Add";
            break;
        case 1:
            if (count > 0) {
                const int index = static_cast<int>(next(static_cast<std::uint32_t>(count)));
                Memo->Lines()->Delete(index);
                what = "Delete " + std::to_string(index);
            }
            break;
        case 2: {
            const int index = static_cast<int>(next(static_cast<std::uint32_t>(count + 1)));
            Memo->Lines()->Insert(index, next(2) ? ColouredLine(next(1000)) : "pp\r\npp p");
            what = "Insert " + std::to_string(index);
            break;
        }
        case 3: {
            // With 40 lines this gives 0 to 11; with none it gives 0 or 1, so the pane is also
            // asked to drop more than it has.
            const int lines = static_cast<int>(next(static_cast<std::uint32_t>(count / 4 + 2)));
            Memo->DeleteFirstLines(lines);
            what = "DeleteFirstLines " + std::to_string(lines);
            break;
        }
        case 4: {
            const int length = Memo->GetTextLen();
            const int start = static_cast<int>(next(static_cast<std::uint32_t>(length + 1)));
            Memo->SetSelStart(start);
            // The length may reach past the end of the text, and the start may be the end itself.
            Memo->SetSelLength(static_cast<int>(next(40)));
            Memo->CutToClipboard();
            what = "Cut at " + std::to_string(start);
            break;
        }
        case 5:
            Memo->SetWidth(120 + static_cast<int>(next(200)));
            what = "resize";
            break;
        default:
            // The pane is cut through a wrapped line: the rest of it keeps its styles.
            Memo->Lines()->Insert(0, ColouredLine(next(1000)) + ColouredLine(next(1000)));
            Memo->DeleteFirstLines(1);
            what = "delete the first row of a wrapped line";
            break;
        }
        ExpectEveryCharacterInItsStyle(std::to_string(step) + " " + what);
    }
    Memo->Clear();
    EXPECT_TRUE(View().Colors().Empty());
}

TEST_F(PaneColours, ShownTextHasNoSequencesAndCopiesWithout) {
    // Besides the colours this holds a window title sequence, ended by the bell character: the
    // word "title" must go with it.
    Memo->Lines()->Add("\x1b[31mred\x1b[0m and \x1b]0;title\x07plain");
    EXPECT_EQ(Memo->Text(), "red and plain\r\n");
    Memo->SelectAll();
    Memo->CopyToClipboard();
    // The clipboard gets plain line feeds where Text() gives a carriage return and a line feed.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("red and plain\n"));
}

TEST_F(PaneColours, OffTheBytesStayAsTheyAre) {
    Memo->SetAnsiColors(false);
    Memo->Lines()->Add("\x1b[31mred");
    EXPECT_EQ(Memo->Lines()->Strings(0), "\x1b[31mred");
    EXPECT_TRUE(View().Colors().Empty());
}

} // namespace
