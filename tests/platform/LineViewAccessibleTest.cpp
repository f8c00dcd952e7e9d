/*
 * Drives a TMemo through Qt's accessibility interfaces the way assistive technology would, and
 * compares the answers with the text put in. AccessiblePane shows a pane of fixed size and font
 * and hands out its interfaces; its tests query text, offsets, character places and link children.
 * AnnouncingPane adds listening: Listen, installed as Qt's update handler, writes the pane's
 * events into the fixture's Events through the globals Hearing and Listened, and the tests run the
 * event loop until an announcement arrives. Two counts run side by side throughout: positions in
 * the store are bytes with two for a line break, while accessible offsets are UTF-16 units with
 * one for a break.
 */
#include "Accessibility.h"

#include "LineViewWidget.h"
#include <vcl/LineView.h>
#include <vcl/TextSearch.h>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// The announcement period of the pane; it matches LineViewAnnouncer::Period.
constexpr qint64 PeriodMs = 250;

// "one two", "é😀" (2 + 4 bytes), "", "end": positions 0, 9, 17, 19; 24 in all.
const std::vector<std::string> Sample = {"one two", "\xC3\xA9\xF0\x9F\x98\x80", "", "end"};

class AccessiblePane : public testing::Test {
protected:
    // A font set in pixels and a fixed size keep the number of rows in view small and steady,
    // which the tests of places and links rely on. The pane must be on screen before they ask for
    // rectangles.
    void SetUp() override {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(13);
        View()->setFont(font);
        View()->resize(300, 200);
        View()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(View()));
    }

    // The cast is unchecked, so it holds only as long as the pane's widget derives from
    // QAbstractScrollArea.
    QAbstractScrollArea* View() const { return static_cast<QAbstractScrollArea*>(Memo->Widget()); }
    // Qt keeps and owns the interface it returns; callers must not delete it.
    QAccessibleInterface* Accessible() const {
        return QAccessible::queryAccessibleInterface(View());
    }
    // Null if the pane has no interface or the interface offers no text, which is why tests assert
    // on it before the first use.
    QAccessibleTextInterface* Text() const {
        QAccessibleInterface* accessible = Accessible();
        return accessible ? accessible->textInterface() : nullptr;
    }
    void Add(const std::vector<std::string>& Lines) {
        for (const std::string& line : Lines)
            Memo->Lines()->Add(line);
    }

    // As a member of the base class it is destroyed after the members of derived fixtures and
    // after TearDown.
    std::unique_ptr<TMemo> Memo = std::make_unique<TMemo>(nullptr);
};

TEST_F(AccessiblePane, IsReadOnlyMultiLineTextWithATextInterface) {
    QAccessibleInterface* accessible = Accessible();
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().readOnly);
    EXPECT_TRUE(accessible->state().multiLine);
    EXPECT_NE(accessible->textInterface(), nullptr);
}

// A stretch of accessible text from Start up to but not including End, with the text found there.
// A query that finds nothing is expected to answer -1, -1 and an empty text.
struct Range {
    int Start;
    int End;
    QString Text;
    bool operator==(const Range&) const = default;
};
// GoogleTest finds this overload by argument type, so it must stay in the namespace of Range;
// failures then print the range and not its bytes.
void PrintTo(const Range& R, std::ostream* Out) {
    *Out << "[" << R.Start << ", " << R.End << ") \"" << R.Text.toStdString() << "\"";
}

// Selects which of textAtOffset, textBeforeOffset and textAfterOffset a table row calls.
enum class Query { At, Before, After };
struct TextQuery {
    const char* Name;
    Query Kind;
    QAccessible::TextBoundaryType Boundary;
    int Offset;
    Range Expected;
};

struct EncodingCase {
    TTextEncoding Encoding;
    QString WholeText;
    std::vector<TextQuery> Queries;
    // After Shift+Right twice and Shift+Down from the start of the second line.
    Range ShiftSelection;
};
void PrintTo(const EncodingCase& C, std::ostream* Out) {
    *Out << (C.Encoding == teUtf8 ? "utf8" : "latin1");
}

// AccessiblePane already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class AccessibleText : public AccessiblePane, public testing::WithParamInterface<EncodingCase> {};

TEST_P(AccessibleText, AnswersFromTheStoreInTheEncodingsCharacters) {
    const EncodingCase& c = GetParam();
    Memo->SetTextEncoding(c.Encoding);
    Add(Sample);
    QAccessibleTextInterface* text = Text();
    ASSERT_NE(text, nullptr);
    // The sample takes 24 positions in the store. Four line breaks shrink by one each, giving 20
    // characters under Latin-1; under UTF-8 the é saves one more and the emoji, four bytes but two
    // units, saves two, giving 17.
    EXPECT_EQ(text->characterCount(), c.WholeText.size());
    EXPECT_EQ(text->text(0, text->characterCount()), c.WholeText);
    // The second argument is an end, not a length: 2 to 10 is eight characters.
    EXPECT_EQ(text->text(2, 10), c.WholeText.mid(2, 8));
    for (const TextQuery& q : c.Queries) {
        Range got;
        if (q.Kind == Query::At)
            got.Text = text->textAtOffset(q.Offset, q.Boundary, &got.Start, &got.End);
        else if (q.Kind == Query::Before)
            got.Text = text->textBeforeOffset(q.Offset, q.Boundary, &got.Start, &got.End);
        else
            got.Text = text->textAfterOffset(q.Offset, q.Boundary, &got.Start, &got.End);
        EXPECT_EQ(got, q.Expected) << q.Name;
    }

    Memo->SelectAll();
    Range all;
    text->selection(0, &all.Start, &all.End);
    EXPECT_EQ(text->selectionCount(), 1);
    EXPECT_EQ(all.Start, 0);
    EXPECT_EQ(all.End, c.WholeText.size());

    // Position 9 is the start of the second line: seven bytes and a two-byte break precede it. Its
    // accessible offset is 8.
    Memo->SetSelStart(9);
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(View(), Qt::Key_Right, Qt::ShiftModifier);
    // Down from the second line lands on the empty third line, at its only column, whatever column
    // the two steps right had reached. The selection thus ends at position 17 in both encodings,
    // which is offset 15 under Latin-1 and 12 under UTF-8.
    QTest::keyClick(View(), Qt::Key_Down, Qt::ShiftModifier);
    Range selected;
    text->selection(0, &selected.Start, &selected.End);
    selected.Text = text->text(selected.Start, selected.End);
    EXPECT_EQ(selected, c.ShiftSelection);
    EXPECT_EQ(text->cursorPosition(), c.ShiftSelection.End);

    // Offsets turn back into the same positions.
    text->setSelection(0, c.ShiftSelection.Start, c.ShiftSelection.End);
    EXPECT_EQ(Memo->SelStart(), 9);
    // Six bytes of text and two of the break, although the client named 7 characters under Latin-1
    // and 4 under UTF-8.
    EXPECT_EQ(Memo->SelLength(), 8);
}

// Under Latin-1 each of the six bytes of the second line is a character of its own, so with its
// break the line covers offsets 8 to 15.
const QString Latin1Text = QStringLiteral("one two\n\u00C3\u00A9\u00F0   \n\nend\n");
const QString Utf8Text = QString::fromUtf8("one two\n\xC3\xA9\xF0\x9F\x98\x80\n\nend\n");

// Lines start at offsets 0, 8, 15 and 16 under Latin-1 with the end at 20, and at 0, 8, 12 and 13
// under UTF-8 with the end at 17. The end itself is a valid offset with an empty line, while one
// further answers -1, -1. A line includes its break, so offset 7 still belongs to the first line.
// The blank between two words counts as a unit of its own, and a surrogate pair is returned whole.
INSTANTIATE_TEST_SUITE_P(
    BothEncodings, AccessibleText,
    testing::Values(
        EncodingCase{
            teLatin1,
            Latin1Text,
            {
                {"line at its start", Query::At, QAccessible::LineBoundary, 0, {0, 8, "one two\n"}},
                {"line at its end", Query::At, QAccessible::LineBoundary, 7, {0, 8, "one two\n"}},
                {"next line",
                 Query::At,
                 QAccessible::LineBoundary,
                 8,
                 {8, 15, Latin1Text.mid(8, 7)}},
                {"empty line", Query::At, QAccessible::LineBoundary, 15, {15, 16, "\n"}},
                {"line before", Query::Before, QAccessible::LineBoundary, 8, {0, 8, "one two\n"}},
                {"line after", Query::After, QAccessible::LineBoundary, 15, {16, 20, "end\n"}},
                {"nothing after the last line",
                 Query::After,
                 QAccessible::LineBoundary,
                 17,
                 {-1, -1, ""}},
                {"at the end", Query::At, QAccessible::LineBoundary, 20, {20, 20, ""}},
                {"word", Query::At, QAccessible::WordBoundary, 5, {4, 7, "two"}},
                {"word before", Query::Before, QAccessible::WordBoundary, 4, {3, 4, " "}},
                {"character", Query::At, QAccessible::CharBoundary, 9, {9, 10, "\u00A9"}},
                {"paragraph", Query::At, QAccessible::ParagraphBoundary, 17, {16, 20, "end\n"}},
                {"past the end", Query::At, QAccessible::CharBoundary, 21, {-1, -1, ""}},
            },
            {8, 15, Latin1Text.mid(8, 7)}},
        EncodingCase{
            teUtf8,
            Utf8Text,
            {
                {"line at its start", Query::At, QAccessible::LineBoundary, 0, {0, 8, "one two\n"}},
                {"line at its end", Query::At, QAccessible::LineBoundary, 7, {0, 8, "one two\n"}},
                {"next line", Query::At, QAccessible::LineBoundary, 8, {8, 12, Utf8Text.mid(8, 4)}},
                {"empty line", Query::At, QAccessible::LineBoundary, 12, {12, 13, "\n"}},
                {"line before", Query::Before, QAccessible::LineBoundary, 8, {0, 8, "one two\n"}},
                {"line after", Query::After, QAccessible::LineBoundary, 12, {13, 17, "end\n"}},
                {"nothing after the last line",
                 Query::After,
                 QAccessible::LineBoundary,
                 14,
                 {-1, -1, ""}},
                {"at the end", Query::At, QAccessible::LineBoundary, 17, {17, 17, ""}},
                {"word", Query::At, QAccessible::WordBoundary, 5, {4, 7, "two"}},
                {"word before", Query::Before, QAccessible::WordBoundary, 4, {3, 4, " "}},
                {"a character of two units",
                 Query::At,
                 QAccessible::CharBoundary,
                 9,
                 {9, 11, Utf8Text.mid(9, 2)}},
                {"paragraph", Query::At, QAccessible::ParagraphBoundary, 14, {13, 17, "end\n"}},
                {"past the end", Query::At, QAccessible::CharBoundary, 18, {-1, -1, ""}},
            },
            {8, 12, Utf8Text.mid(8, 4)}}));

// Under UTF-8 the offsets of line starts are kept between queries: every edit must leave them
// right, whichever lines a query had counted before it.
TEST_F(AccessiblePane, Utf8OffsetsFollowEveryEdit) {
    Memo->SetTextEncoding(teUtf8);
    // The reference is made from the store's full text on each call, independent of any offsets
    // kept for queries. Store breaks are two bytes, and the accessible text has a single newline.
    const auto expected = [&] {
        QString text = QString::fromUtf8(Memo->Text());
        return text.replace("\r\n", "\n");
    };
    // The ASSERTs leave only this lambda, so later steps still run after a failure; Step tells
    // which edit broke the offsets. Each check is also a query, and so sets up what the next edit
    // has to keep right.
    const auto check = [&](const char* Step) {
        QAccessibleTextInterface* text = Text();
        ASSERT_NE(text, nullptr);
        const QString whole = expected();
        ASSERT_EQ(text->characterCount(), whole.size()) << Step;
        EXPECT_EQ(text->text(0, text->characterCount()), whole) << Step;
        if (whole.isEmpty())
            return;
        // The start of the last paragraph depends on the length of all lines before it, so one
        // stale line start shows here.
        Range last;
        last.Text = text->textAtOffset(static_cast<int>(whole.size()) - 1,
                                       QAccessible::ParagraphBoundary, &last.Start, &last.End);
        // The search begins before the final newline and finds the break that ends the paragraph
        // before. With a single line, as in "é\n", it finds none, and -1 + 1 gives 0.
        const auto start = static_cast<int>(whole.lastIndexOf('\n', whole.size() - 2) + 1);
        EXPECT_EQ(last, (Range{start, static_cast<int>(whole.size()), whole.mid(start)})) << Step;
    };
    // Byte and character counts differ in these lines: "0 é€ 😀" is 12 bytes but 7 UTF-16 units, so
    // an offset counted in bytes by mistake cannot pass.
    for (int i = 0; i < 40; ++i)
        Memo->Lines()->Add(std::to_string(i) + " \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80");
    check("added");
    Memo->Lines()->Add("\xC3\xA9nd");
    check("added after a query");
    Memo->DeleteFirstLines(5);
    check("top lines deleted");
    // 36 lines are left at this point, so the cap drops six at once; the next line added then
    // drops exactly one.
    Memo->SetMaxLines(30);
    check("the cap set");
    Memo->Lines()->Add("\xE2\x82\xAC capped");
    check("the cap dropped a line for one added");
    Memo->SetMaxLines(0);
    Memo->Lines()->Delete(10);
    check("a middle line deleted");
    Memo->Lines()->Insert(3, "\xE2\x82\xAC inserted");
    check("a line inserted");
    // By now the first three lines take 15 positions each, break included. Position 20 is just
    // before the € of the second line and 50 lies after "€ i" in the inserted fourth line, so the
    // cut takes whole characters and joins "13 é" with "nserted".
    Memo->SetSelStart(20);
    Memo->SetSelLength(30);
    // The pane is read-only by default, and the cut has to change the text.
    Memo->SetReadOnly(false);
    Memo->CutToClipboard();
    check("a cut across lines");
    // Going through the other encoding leaves the bytes alone but changes what they count for, so
    // line starts kept from before must not be reused.
    Memo->SetTextEncoding(teLatin1);
    Memo->SetTextEncoding(teUtf8);
    check("encoded anew");
    Memo->Clear();
    check("cleared");
    Memo->Lines()->Add("\xC3\xA9");
    check("added after clearing");
}

TEST_F(AccessiblePane, LinesAreTheDisplayLinesAsShown) {
    // Leaves room for eight characters of the fixed-width font between margins and frame. "abcd
    // efgh" needs nine, so the line wraps after "abcd ".
    View()->resize(QFontMetrics(View()->font()).horizontalAdvance("abcdefgh") +
                       2 * LineViewWidget::TextMargin + 2 * View()->frameWidth(),
                   200);
    Memo->SetWordWrap(true);
    Add({"abcd efgh ijkl", "z"});
    // With word wrap on, Count() gives display lines, so this confirms the wrapping before offsets
    // are tested against it.
    ASSERT_EQ(Memo->Lines()->Count(), 4); // "abcd ", "efgh ", "ijkl", "z"
    QAccessibleTextInterface* text = Text();
    ASSERT_NE(text, nullptr);
    Range line;
    line.Text = text->textAtOffset(6, QAccessible::LineBoundary, &line.Start, &line.End);
    EXPECT_EQ(line, (Range{5, 10, "efgh "}));
    line.Text = text->textAtOffset(11, QAccessible::LineBoundary, &line.Start, &line.End);
    // A row ended by wrapping adds no character; only the last row of a line carries its newline.
    // The third row is therefore 10 to 15, four letters and the break.
    EXPECT_EQ(line, (Range{10, 15, "ijkl\n"}));
}

TEST_F(AccessiblePane, CharacterPlacesAndPointsAgree) {
    Add(Sample);
    QAccessibleTextInterface* text = Text();
    ASSERT_NE(text, nullptr);
    const QRect first = text->characterRect(0);
    // Offset 8 is the first character of the second line, so the two rectangles should lie one
    // line spacing apart.
    const QRect nextLine = text->characterRect(8);
    ASSERT_FALSE(first.isEmpty());
    // Character rectangles are in screen coordinates and must be mapped back before they are
    // compared with the viewport.
    EXPECT_TRUE(
        View()->viewport()->rect().contains(View()->viewport()->mapFromGlobal(first.center())));
    EXPECT_EQ(nextLine.top() - first.top(), QFontMetrics(View()->font()).lineSpacing());
    // One pixel left of the centre, taking the character under the point and rounding to the
    // nearer edge both give 5.
    EXPECT_EQ(text->offsetAtPoint(text->characterRect(5).center() - QPoint(1, 0)), 5);
}

// What an update handler hears from the pane.
struct Heard {
    QAccessible::Event Type;
    int Position;
    // Text inserted or removed; for TextUpdated the text inserted. For TextSelectionChanged it is
    // the selection's length as a decimal number, with Position as its start, so "12" at 0 means
    // offsets 0 to 12.
    QString Text;
    QString Removed = {}; // of a TextUpdated
};
// Qt takes a plain function as update handler, which cannot carry the fixture along, so Listen
// finds its target through these two. Null in Hearing means that nobody listens.
std::vector<Heard>* Hearing = nullptr;
QObject* Listened = nullptr;

void Listen(QAccessibleEvent* Event) {
    // The handler hears events of all objects in the application; those of others, or coming after
    // TearDown, must not reach a test's list.
    if (!Hearing || Event->object() != Listened)
        return;
    // The event type decides which class the event has, so each cast is valid only inside its own
    // case.
    switch (Event->type()) {
    case QAccessible::TextInserted: {
        auto* e = static_cast<QAccessibleTextInsertEvent*>(Event);
        Hearing->push_back({e->type(), e->changePosition(), e->textInserted()});
        break;
    }
    case QAccessible::TextRemoved: {
        auto* e = static_cast<QAccessibleTextRemoveEvent*>(Event);
        Hearing->push_back({e->type(), e->changePosition(), e->textRemoved()});
        break;
    }
    case QAccessible::TextUpdated: {
        auto* e = static_cast<QAccessibleTextUpdateEvent*>(Event);
        Hearing->push_back({e->type(), e->changePosition(), e->textInserted(), e->textRemoved()});
        break;
    }
    case QAccessible::TextSelectionChanged: {
        auto* e = static_cast<QAccessibleTextSelectionEvent*>(Event);
        Hearing->push_back({e->type(), e->selectionStart(),
                            QString::number(e->selectionEnd() - e->selectionStart())});
        break;
    }
    // Other events, such as those of focus, are left out, so that tests can count the ones they
    // care about.
    default:
        break;
    }
}

class AnnouncingPane : public AccessiblePane {
protected:
    void SetUp() override {
        AccessiblePane::SetUp();
        // The handler and its target are in place before accessibility is switched on, so that no
        // early announcement is missed.
        Hearing = &Events;
        Listened = View();
        QAccessible::installUpdateHandler(Listen);
        ASSERT_TRUE(SetAccessibilityActive(true));
        ASSERT_NE(Text(), nullptr);
    }
    // Events belongs to this class and is gone before the base class destroys the pane. Hearing
    // has to be cleared first, or an event sent while the pane goes down would be written to a
    // dead vector.
    void TearDown() override {
        SetAccessibilityActive(false);
        QAccessible::installUpdateHandler(nullptr);
        Hearing = nullptr;
    }
    // Waits until an announcement brought an event of Type.
    bool HeardOf(QAccessible::Event Type) {
        // Runs the event loop until the event is found or Qt's default timeout passes, then
        // returns false. All of Events is searched, so a test has to clear it before waiting for
        // another event of the same type; an old one would end the wait at once.
        return QTest::qWaitFor([&] {
            for (const Heard& h : Events)
                if (h.Type == Type)
                    return true;
            return false;
        });
    }
    // Adds 100,000 lines in batches, letting announcements come between them, and waits until
    // one covered the last line; returns the milliseconds that took.
    qint64 Flood() {
        constexpr int Lines = 100'000;
        constexpr int Batch = 500;
        QElapsedTimer clock;
        clock.start();
        // 200 batches of 500 lines. The pane's announcements can come only while events are
        // processed, so without that call they would all collapse into one after the loop.
        for (int i = 0; i < Lines; i += Batch) {
            for (int j = i; j < i + Batch; ++j)
                Memo->Lines()->Add("line " + std::to_string(j));
            QCoreApplication::processEvents();
        }
        // Complete when the latest event is an insertion that reaches the current end of the text
        // and ends with the last line. Checking the end against characterCount() also works when a
        // cap has removed lines from the top.
        const auto covered = [&] {
            const int count = Text()->characterCount();
            return !Events.empty() && Events.back().Type == QAccessible::TextInserted &&
                   Events.back().Position + Events.back().Text.size() == count &&
                   Events.back().Text.endsWith("line 99999\n");
        };
        // EXPECT and not ASSERT, because ASSERT can be used only in functions returning void. On a
        // timeout the elapsed time is still returned.
        EXPECT_TRUE(QTest::qWaitFor(covered));
        return clock.elapsed();
    }
    std::vector<Heard> Events;
};

// Text as a client holds it that applies Events to it in order; what a removal names must be
// there.
QString Applied(QString Text, const std::vector<Heard>& Events) {
    // Positions refer to the text as the events before left it, so the order matters. Updates and
    // selection changes are passed over; a test expecting a TextUpdated has to look at it
    // directly.
    for (const Heard& h : Events) {
        if (h.Type == QAccessible::TextInserted) {
            // QString::insert pads with blanks when the position lies past the end, which would
            // hide a wrong position without this check.
            EXPECT_LE(h.Position, Text.size());
            Text.insert(h.Position, h.Text);
        } else if (h.Type == QAccessible::TextRemoved) {
            EXPECT_EQ(Text.mid(h.Position, h.Text.size()), h.Text);
            Text.remove(h.Position, h.Text.size());
        }
    }
    return Text;
}

TEST_F(AnnouncingPane, InsertedRemovedAndSelectedTextIsAnnounced) {
    Add({"first", "second"});
    ASSERT_TRUE(HeardOf(QAccessible::TextInserted));
    // Both lines were added before the event loop ran, so they arrive as a single insertion.
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Position, 0);
    EXPECT_EQ(Events[0].Text, "first\nsecond\n");

    Events.clear();
    Add({"third"});
    Memo->Lines()->Delete(1);
    ASSERT_TRUE(HeardOf(QAccessible::TextInserted));
    // The edits may also move the selection; those events are dropped here so that the count
    // covers text changes alone.
    std::erase_if(Events,
                  [](const Heard& H) { return H.Type == QAccessible::TextSelectionChanged; });
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].Type, QAccessible::TextRemoved);
    EXPECT_EQ(Events[0].Position, 6);
    EXPECT_EQ(Events[0].Text, "second\n");
    EXPECT_EQ(Events[1].Type, QAccessible::TextInserted);
    // Offset 6 counts after the removal. In the text before it, with "second\n" still there,
    // "third" would have been at 13.
    EXPECT_EQ(Events[1].Position, 6);
    EXPECT_EQ(Events[1].Text, "third\n");

    Events.clear();
    Memo->SelectAll();
    ASSERT_TRUE(HeardOf(QAccessible::TextSelectionChanged));
    EXPECT_EQ(Events.back().Position, 0);
    EXPECT_EQ(Events.back().Text, "12"); // "first\nthird\n"

    Events.clear();
    Memo->DeleteFirstLines(2);
    ASSERT_TRUE(HeardOf(QAccessible::TextRemoved));
    EXPECT_EQ(Events[0].Type, QAccessible::TextRemoved);
    EXPECT_EQ(Events[0].Position, 0);
    EXPECT_EQ(Events[0].Text, "first\nthird\n");
}

TEST_F(AnnouncingPane, AFloodIsAnnouncedAFewTimesASecondCoveringEveryLine) {
    const qint64 elapsed = Flood();

    // Announcements are a period apart at least, the first one at once.
    EXPECT_LE(static_cast<qint64>(Events.size()), elapsed / PeriodMs + 1);
    int next = 0;
    QAccessibleTextInterface* text = Text();
    for (const Heard& h : Events) {
        EXPECT_EQ(h.Type, QAccessible::TextInserted);
        EXPECT_GE(h.Position, next) << "each covers what came since the one before";
        // Nothing is dropped from this pane, so the offsets of earlier announcements still name
        // the same text when the flood is over.
        EXPECT_EQ(text->text(h.Position, h.Position + static_cast<int>(h.Text.size())), h.Text);
        next = h.Position + static_cast<int>(h.Text.size());
    }
}

// A client that applies every announcement in order holds the text as it is.
TEST_F(AnnouncingPane, ACappedFloodIsAnnouncedAFewTimesASecondAndInOrder) {
    Memo->SetMaxLines(1000);
    const qint64 elapsed = Flood();

    const auto announced = [&](QAccessible::Event Type) {
        return std::count_if(Events.begin(), Events.end(),
                             [&](const Heard& H) { return H.Type == Type; });
    };
    EXPECT_GT(announced(QAccessible::TextRemoved), 0);
    // Removals and insertions are limited separately, since one announcement may bring both.
    EXPECT_LE(announced(QAccessible::TextRemoved), elapsed / PeriodMs + 1);
    EXPECT_LE(announced(QAccessible::TextInserted), elapsed / PeriodMs + 1);
    for (const Heard& h : Events)
        EXPECT_TRUE(h.Type != QAccessible::TextRemoved || h.Position == 0) << h.Position;
    // The client starts empty and gets its text from the events alone. A removal announced too
    // late, or counted wrongly, would leave it with other text than the pane.
    const QString applied = Applied({}, Events);
    EXPECT_EQ(applied, Text()->text(0, Text()->characterCount()));
    EXPECT_TRUE(applied.startsWith("line 99000\n"));
    EXPECT_TRUE(applied.endsWith("line 99999\n"));
}

// Lines that the cap drops are removed at the start, counted in the encoding's characters,
// before what was added meanwhile is inserted after what stays.
struct DropCase {
    TTextEncoding Encoding;
    QString ShownSample1; // Sample[1] as the encoding shows it
};
void PrintTo(const DropCase& C, std::ostream* Out) {
    *Out << (C.Encoding == teUtf8 ? "utf8" : "latin1");
}

class AnnouncedDrops : public AnnouncingPane, public testing::WithParamInterface<DropCase> {};

TEST_P(AnnouncedDrops, AreRemovedFromTheStartBeforeTheLinesAdded) {
    Memo->SetTextEncoding(GetParam().Encoding);
    Memo->SetMaxLines(3);
    Add({Sample[1], "ab", "c"});
    ASSERT_TRUE(HeardOf(QAccessible::TextInserted));
    // What the client holds after the first announcement; it is carried from step to step, so an
    // error in one step also shows in those after it.
    QString client = Applied({}, Events);

    struct Step {
        const char* Name;
        std::vector<std::string> Added;
        QString Removed;
        QString Remaining;
    };
    // With a cap of 3, adding "d" and "e" drops the first two lines, which must come as one
    // removal. In the second step "f" is added and dropped again before any announcement, so the
    // client never had it: the removal names only "c", "d" and "e", and the insertion starts at
    // "g".
    const std::vector<Step> steps = {
        {"two drops, one removal", {"d", "e"}, GetParam().ShownSample1 + "\nab\n", "c\nd\ne\n"},
        {"a drop of lines not yet announced", {"f", "g", "h", "i"}, "c\nd\ne\n", "g\nh\ni\n"},
    };
    for (const Step& step : steps) {
        Events.clear();
        Add(step.Added);
        ASSERT_TRUE(HeardOf(QAccessible::TextInserted)) << step.Name;
        // One removal and one insertion per step, however many lines were dropped in between.
        ASSERT_EQ(Events.size(), 2u) << step.Name;
        EXPECT_EQ(Events[0].Type, QAccessible::TextRemoved) << step.Name;
        EXPECT_EQ(Events[0].Position, 0) << step.Name;
        EXPECT_EQ(Events[0].Text, step.Removed) << step.Name;
        client = Applied(client, Events);
        EXPECT_EQ(client, step.Remaining) << step.Name;
        EXPECT_EQ(Text()->text(0, Text()->characterCount()), step.Remaining) << step.Name;
    }
}

// The second line without its break: six characters under Latin-1, three units under UTF-8, the
// emoji being two of them.
INSTANTIATE_TEST_SUITE_P(BothEncodings, AnnouncedDrops,
                         testing::Values(DropCase{teLatin1, Latin1Text.mid(8, 6)},
                                         DropCase{teUtf8, Utf8Text.mid(8, 3)}));

// The selection that assistive technology last heard of moves with the text a drop takes.
TEST_F(AnnouncingPane, ASelectionSetAfterADropIsAnnouncedAtItsNewOffsets) {
    Memo->SetMaxLines(3);
    Add({"aaaa", "bbbb", "cccc"});
    // The lines start at positions 0, 6 and 12 in the store; two breaks before the third line make
    // position 12 offset 10.
    Memo->SetSelStart(12); // "cc": offsets 10 to 12
    Memo->SetSelLength(2);
    ASSERT_TRUE(HeardOf(QAccessible::TextSelectionChanged));

    Events.clear();
    Add({"dddd"}); // "cc" moves to 5 to 7
    ASSERT_TRUE(HeardOf(QAccessible::TextRemoved));
    Events.clear();
    // These are the same offsets as those announced before the drop. A pane that still remembered
    // 10 to 12, and not the shifted 5 to 7, would see no change and stay silent.
    Memo->SetSelStart(12); // "dd": offsets 10 to 12 again
    Memo->SetSelLength(2);
    ASSERT_TRUE(HeardOf(QAccessible::TextSelectionChanged));
    EXPECT_EQ(Events.back().Position, 10);
    EXPECT_EQ(Events.back().Text, "2");
}

// Under a filter assistive technology reads only the lines shown, in either encoding, also
// after the cap dropped hidden and shown lines; its lines are the rows shown.
class FilteredText : public AccessiblePane, public testing::WithParamInterface<TTextEncoding> {};

TEST_P(FilteredText, IsTheLinesShown) {
    Memo->SetTextEncoding(GetParam());
    Memo->SetMaxLines(8);
    Add({"drop 0", "keep \xC3\xA9 1", "drop 2", "keep 3", "drop 4", "drop 5"});
    Memo->SetFilter(std::make_shared<TextSearch>("keep", TFindOptions{}, GetParam()), false);
    // Asserted at once, without running the event loop: a text this small has to be filtered
    // within SetFilter.
    ASSERT_TRUE(Memo->FilterDone());
    // Two characters under Latin-1, one under UTF-8.
    const QString e =
        GetParam() == teUtf8 ? QString::fromUtf8("\xC3\xA9") : QString::fromLatin1("\xC3\xA9");
    const QString first = "keep " + e + " 1\n";
    // The second shown line starts at 10 under Latin-1 and at 9 under UTF-8, so the expectations
    // below are relative to it.
    const auto second = static_cast<int>(first.size());
    EXPECT_EQ(Text()->text(0, Text()->characterCount()), first + "keep 3\n");
    int start = 0;
    int end = 0;
    EXPECT_EQ(Text()->textAtOffset(second, QAccessible::LineBoundary, &start, &end), "keep 3\n");
    EXPECT_EQ(start, second);
    // The caret's offset: at a line shown, and in a hidden line at the next one shown.
    Memo->SetSelStart(static_cast<int>(Memo->Buffer().LineStart(3)) + 2);
    EXPECT_EQ(Text()->cursorPosition(), second + 2);
    Memo->SetSelStart(static_cast<int>(Memo->Buffer().LineStart(2)));
    EXPECT_EQ(Text()->cursorPosition(), second);

    // Ten lines against a cap of 8. "drop 0" was hidden and "keep é 1" shown, so only the latter
    // shortens the accessible text; three lines of seven characters remain.
    Add({"keep 6", "drop 7", "keep 8", "drop 9"}); // drops lines 0 and 1
    EXPECT_EQ(Text()->text(0, Text()->characterCount()), "keep 3\nkeep 6\nkeep 8\n");
    EXPECT_EQ(Text()->characterCount(), 21);
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, FilteredText, testing::Values(teLatin1, teUtf8));

// A filter set or taken off is one change from the text before to the text after; lines that
// come later are announced as ever, only the ones shown.
TEST_F(AnnouncingPane, AFilterChangeIsAnnouncedAsOneChange) {
    Add({"keep 0", "drop 1", "keep 2"});
    ASSERT_TRUE(HeardOf(QAccessible::TextInserted));
    QString client = Text()->text(0, Text()->characterCount());
    Events.clear();
    Memo->SetFilter(std::make_shared<TextSearch>("keep", TFindOptions{}, teLatin1), false);
    ASSERT_TRUE(HeardOf(QAccessible::TextUpdated));
    // Waiting two periods gives a second announcement time to arrive, so that the count of one is
    // meaningful.
    QTest::qWait(2 * PeriodMs);
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Position, 0);
    // The update names the whole text before and the whole filtered text after, both at offset 0.
    EXPECT_EQ(Events[0].Removed, client);
    EXPECT_EQ(Events[0].Text, "keep 0\nkeep 2\n");

    client = Events[0].Text;
    Events.clear();
    Add({"drop 3", "keep 4"});
    ASSERT_TRUE(HeardOf(QAccessible::TextInserted));
    // "drop 3" is hidden and must not be announced, nor may it shift the offset at which "keep 4"
    // is inserted.
    EXPECT_EQ(Applied(client, Events), "keep 0\nkeep 2\nkeep 4\n");

    Events.clear();
    // A null search takes the filter off, and the lines hidden until now, "drop 3" among them,
    // come back in one update.
    Memo->SetFilter(nullptr, false);
    ASSERT_TRUE(HeardOf(QAccessible::TextUpdated));
    QTest::qWait(2 * PeriodMs);
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Text, "keep 0\ndrop 1\nkeep 2\ndrop 3\nkeep 4\n");
}

} // namespace

namespace {

// Filters by role because the pane can have children that are not links. The pointers belong to Qt
// and stand for links in view, so the list is gathered anew after scrolling.
QList<QAccessibleInterface*> LinkChildren(QAccessibleInterface* Pane) {
    QList<QAccessibleInterface*> links;
    for (int i = 0; i < Pane->childCount(); ++i)
        if (QAccessibleInterface* child = Pane->child(i); child->role() == QAccessible::Link)
            links.push_back(child);
    return links;
}

// What the link handler was called with; Line and Column are the numbers that followed the target
// in the text.
struct Clicked {
    std::string Target;
    int Line = 0;
    int Column = 0;
};

// Scrolled to the top, the view shows the first three lines' links; "out.log:3" is below them.
const std::vector<std::string> Linked = {"see src/main.cpp:42:7 and https://example.org/a",
                                         "plain",
                                         "file:///tmp/x",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "out.log:3"};

} // namespace

TEST_F(AccessiblePane, LinksInViewAreLinkChildrenThatAPressActivates) {
    Memo->SetLinks(true);
    Add(Linked);
    QTest::qWait(50); // the frame that shows the end
    // The pane follows its end as lines come, so it is scrolled back to bring the first links into
    // view.
    View()->verticalScrollBar()->setValue(0);
    std::vector<Clicked> clicked;
    Memo->SetOnLinkClick([&](TObject*, const std::string& Target, int Line, int Column) {
        clicked.push_back({Target, Line, Column});
    });
    QAccessibleInterface* pane = Accessible();
    const QList<QAccessibleInterface*> links = LinkChildren(pane);
    // Two links in the first line and one in the third. At 13 pixels a row, the 19 lines cannot
    // all fit into a height of 200, so the last line's link is left out.
    ASSERT_EQ(links.size(), 3);
    const QStringList names = {"src/main.cpp:42:7", "https://example.org/a", "file:///tmp/x"};
    // A link's name is its text as shown; the description is the target without line and column,
    // as the handler receives it.
    const QStringList targets = {"src/main.cpp", "https://example.org/a", "file:///tmp/x"};
    // Accessible rectangles are in screen coordinates, so the viewport is converted to them too.
    const QRect viewport(View()->viewport()->mapToGlobal(QPoint(0, 0)), View()->viewport()->size());
    for (int i = 0; i < links.size(); ++i) {
        EXPECT_EQ(links[i]->text(QAccessible::Name), names[i]);
        EXPECT_EQ(links[i]->text(QAccessible::Description), targets[i]);
        EXPECT_TRUE(viewport.contains(links[i]->rect())) << names[i].toStdString();
        EXPECT_EQ(links[i]->parent(), pane);
        // Links come after the pane's other children, in text order, so the three take the last
        // three indexes.
        EXPECT_EQ(pane->indexOfChild(links[i]), pane->childCount() - 3 + i);
        // The same link is the same interface while it is in view.
        EXPECT_EQ(LinkChildren(pane)[i], links[i]);
    }
    // "see " is four characters long, so the link must begin exactly where the character at offset
    // 4 does.
    EXPECT_EQ(links[0]->rect().left(), Text()->characterRect(4).left());
    ASSERT_NE(links[0]->actionInterface(), nullptr);
    // Pressing through the accessible action has to reach the same handler as a click, and before
    // doAction returns, as the next check does not wait.
    links[0]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0].Target, "src/main.cpp");
    EXPECT_EQ(clicked[0].Line, 42);
    EXPECT_EQ(clicked[0].Column, 7);

    // Scrolled to the end, the last line's link is the only one in view.
    View()->verticalScrollBar()->setValue(View()->verticalScrollBar()->maximum());
    const QList<QAccessibleInterface*> atEnd = LinkChildren(pane);
    ASSERT_EQ(atEnd.size(), 1);
    EXPECT_EQ(atEnd[0]->text(QAccessible::Name), "out.log:3");

    // Switching links off must remove the children at once, even with a link still in view.
    Memo->SetLinks(false);
    EXPECT_TRUE(LinkChildren(pane).empty());
}

// SetLinks is not called here, so this also fixes that links are off by default.
TEST_F(AccessiblePane, HasNoLinkChildrenWhileLinksAreOff) {
    Add(Linked);
    EXPECT_TRUE(LinkChildren(Accessible()).empty());
}
