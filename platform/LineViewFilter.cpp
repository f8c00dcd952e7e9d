// The pane's filter: which lines it shows, kept in step with the text.

#include "LineViewWidget.h"

#include "LineEnd.h"
#include "LineFilter.h"
#include "LineViewAnnouncer.h"
#include "LineViewCharacters.h"

#include <vcl/LineView.h>

#include <algorithm>

namespace vcl {

namespace {

// A slice of filtering holds up the events behind it for about this long.
constexpr auto FilterSliceTime = std::chrono::milliseconds(8);

} // namespace

// FRows and FCharacters hold a bare pointer to the filter, so it is taken from both before the
// assignment to FFilter destroys it. A null Search leaves no filter: FilterSlice then has nothing
// to check and reports completion at once.
void LineViewWidget::SetFilter(std::shared_ptr<const TextSearch> Search, bool Invert) {
    EnsureLaidOut();
    KeepEndInSight();
    SaveTopAnchor();
    FAnnouncer->FilterChanging();
    FRows.SetFilter(nullptr);
    FCharacters->SetFilter(nullptr);
    FFilter = Search ? std::make_unique<LineFilter>(std::move(Search), Invert) : nullptr;
    FRows.SetFilter(FFilter.get());
    FCharacters->SetFilter(FFilter.get());
    FilterSlice();
}

std::size_t LineViewWidget::ShownLines() const {
    return FFilter ? FFilter->ShownCount() : FBuffer.LineCount();
}

bool LineViewWidget::FilterDone() const {
    return !FFilter || FFilter->Checked() == FBuffer.LineCount();
}

// While lines remain, a zero timer calls this again from timerEvent, so that waiting events are
// handled between slices. The layout is marked dirty after each slice, but FilterChanged and
// FilterChecked follow only the last one.
void LineViewWidget::FilterSlice() {
    FFilterSlice.stop();
    const bool done = !FFilter || FFilter->Advance(FBuffer, FilterSliceTime);
    MarkLayoutDirty();
    FCharacters->ChangedFrom(0);
    if (!done) {
        FFilterSlice.start(0, this);
        return;
    }
    FAnnouncer->FilterChanged();
    if (FilterChecked)
        FilterChecked();
}

// A line added is checked at once unless lines are still waiting for a slice.
void LineViewWidget::FilterLinesAdded() {
    if (!FFilter || FFilterSlice.isActive())
        return;
    // Up to BlockLines waiting lines are checked here without a word to the announcer. More go to
    // the timer, and the FilterChanging below is answered by FilterChanged once FilterSlice is
    // done.
    if (FBuffer.LineCount() - FFilter->Checked() <= LineFilter::BlockLines) {
        FFilter->CheckAdded(FBuffer);
        return;
    }
    FAnnouncer->FilterChanging();
    FFilterSlice.start(0, this);
}

void LineViewWidget::FilterDroppingTop(std::size_t End) {
    if (!FFilter)
        return;
    // The cap drops a line or a few at a time: they are counted from the first.
    std::size_t lines = 0;
    // With lines starting at 0, 5 and 9, an End of 9 drops two.
    while (lines < FBuffer.LineCount() && FBuffer.LineStart(lines) < End)
        ++lines;
    // The rows need the number of shown lines among those dropped, which has to be asked for
    // before the filter forgets them.
    FRows.DroppingShown(FFilter->ShownAtFrontBefore(lines));
    FFilter->DroppingFirst(lines);
}

void LineViewWidget::FilterAfterEdit() {
    if (!FFilter)
        return;
    FAnnouncer->FilterChanging();
    FFilter->Restart();
    FilterSlice();
}

// With lines starting at 0, 10 and 20 and the middle one hidden, Start 5 and Length 20 give bytes
// 5 to 10 and 20 to 25.
std::string LineViewWidget::ShownText(std::size_t Start, std::size_t Length) const {
    if (!FFilter)
        return FBuffer.Text(Start, Length);
    const std::size_t end = std::min(Start + Length, FBuffer.TextLength());
    std::string text;
    for (std::size_t i = FFilter->ShownBefore(FBuffer.LineOf(Start)); i < FFilter->ShownCount();
         ++i) {
        const std::size_t line = FFilter->ShownLine(i);
        const std::size_t lineStart = FBuffer.LineStart(line);
        if (lineStart >= end)
            break;
        const std::size_t from = std::max(lineStart, Start);
        const std::size_t to = std::min(lineStart + FBuffer.Line(line).size() + LineEndSize, end);
        text += FBuffer.Text(from, to - from);
    }
    return text;
}

// A position in a hidden line moves to the start of the row that RowAt finds for it, or to the end
// of the text if there is no such row.
std::size_t LineViewWidget::ShownForward(std::size_t Position) const {
    if (!FFilter || Position >= FBuffer.TextLength() || FFilter->Shown(FBuffer.LineOf(Position)))
        return Position;
    const std::size_t row = FRows.RowAt(Position);
    return row < FRows.Count() ? FRows.Row(row).Start : FBuffer.TextLength();
}

std::size_t LineViewWidget::ShownBackward(std::size_t Position) const {
    if (!FFilter || Position >= FBuffer.TextLength() || FFilter->Shown(FBuffer.LineOf(Position)))
        return Position;
    const std::size_t row = FRows.RowAt(Position);
    // No row lies before the first, so the position goes forward instead of staying in a hidden
    // line.
    if (row == 0)
        return ShownForward(Position);
    const LineBuffer::TDisplayLine before = FRows.Row(row - 1);
    return before.Start + before.Length;
}

void TMemo::SetFilter(std::shared_ptr<const TextSearch> Search, bool Invert) {
    // Set before the view's SetFilter, which may finish in its first slice and call it straight
    // away.
    FView->FilterChecked = [this] {
        if (FOnFilterChecked)
            FOnFilterChecked(this);
    };
    FView->SetFilter(std::move(Search), Invert);
}

bool TMemo::Filtered() const {
    return FView->Filter() != nullptr;
}

std::size_t TMemo::ShownLines() const {
    return FView->ShownLines();
}

bool TMemo::FilterDone() const {
    return FView->FilterDone();
}

std::size_t TMemo::FilterGaveUp() const {
    const LineFilter* filter = FView->Filter();
    return filter ? filter->GaveUp() : 0;
}

} // namespace vcl
