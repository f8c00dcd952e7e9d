/*
 * Keeps text as lines that each end with CR LF and tells how they fall into display lines when
 * wrapped. FBytes holds the bytes, FStarts the 64-bit place where each line starts, and FLayout
 * what has been worked out about wrapping and widths. Places and display sums are absolute, so
 * appending a line or dropping the oldest leaves the numbers of the other lines alone; positions
 * given by callers count from the first line still held. An edit checks for room, changes bytes
 * and starts, and then either carries FLayout along or marks it stale. The const queries fill a
 * stale FLayout again when they need it.
 */
#include <vcl/LineBuffer.h>

#include "LineEnd.h"

#include "Utf8Layout.h"
#include <vcl/SysUtils.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vcl {

namespace {

// Display sums start far from both ends of the 64-bit range, because the base moves up when lines
// are dropped and can move down when the head of the text is rewritten.
constexpr std::uint64_t SumOrigin = std::uint64_t{1} << 62;
// The offset of the first byte stored: an insertion that rewrites the head stores it before.
constexpr std::uint64_t PlaceOrigin = std::uint64_t{1} << 62;
// Summed advances may differ from a product in the last bits; a width that fits exactly fits.
constexpr double Tolerance = 1e-6;

} // namespace

// Until SetAdvances is called each byte value counts as one unit wide. The wrap limits are derived
// values, so they are worked out here once as well.
LineBuffer::LineBuffer()
    : FBytes(PlaceOrigin)
    , FUtf8(std::make_unique<Utf8Layout>()) {
    FLayout.DisplayBase = SumOrigin;
    FAdvances.fill(1);
    UpdateWrapLimits();
}

// The destructor and the moves are defined here, where Utf8Layout is a complete type; unique_ptr
// needs that to delete it.
LineBuffer::~LineBuffer() = default;
LineBuffer::LineBuffer(LineBuffer&&) noexcept = default;
LineBuffer& LineBuffer::operator=(LineBuffer&&) noexcept = default;

// The measure affects UTF-8 text alone, so under another encoding the widths and the layout stay
// valid. It is stored all the same and used once the encoding changes.
void LineBuffer::SetCharacterMeasure(std::function<double(char32_t Code)> Measure) {
    FUtf8->SetMeasure(std::move(Measure));
    if (FTextEncoding == teUtf8) {
        InvalidateWidths();
        InvalidateLayout();
    }
}

double LineBuffer::Advance(const TUtf8Char& C) const {
    return FUtf8->Advance(C, FAdvances);
}

void LineBuffer::SetTextEncoding(TTextEncoding Value) {
    if (Value == FTextEncoding)
        return;
    FTextEncoding = Value;
    InvalidateWidths();
    InvalidateLayout();
}

// FFixedAdvance is the common advance when all are equal and 0 otherwise; 0 tells the measuring
// code to add up advances one by one. The limits divide by FMaxAdvance and depend on
// FFixedAdvance, so UpdateWrapLimits must follow both assignments.
void LineBuffer::SetAdvances(const TCharAdvances& Advances) {
    FAdvances = Advances;
    FMaxAdvance = *std::max_element(FAdvances.begin(), FAdvances.end());
    const bool fixed = std::all_of(FAdvances.begin(), FAdvances.end(),
                                   [&](double a) { return a == FAdvances[0]; });
    FFixedAdvance = fixed ? FAdvances[0] : 0;
    UpdateWrapLimits();
    InvalidateWidths();
    InvalidateLayout();
}

// Without word wrap the width has no influence on the layout, so it is just noted; SetWordWrap
// invalidates the layout when wrapping is turned on later.
void LineBuffer::SetWrapWidth(double Value) {
    if (Value == FWrapWidth)
        return;
    FWrapWidth = Value;
    UpdateWrapLimits();
    if (FWordWrap)
        InvalidateLayout();
}

void LineBuffer::SetWordWrap(bool Value) {
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    // The widest line matters only while nothing wraps; it is counted again when asked.
    if (FWordWrap)
        InvalidateWidths();
    InvalidateLayout();
}

void LineBuffer::UpdateWrapLimits() {
    // The tolerance keeps a line that fits exactly: with width 0.3 and advance 0.1 the plain
    // quotient is a little below 3 and would be cut to 2, while 0.300001 / 0.1 gives 3.
    FWidthLimit = FWrapWidth + Tolerance;
    // As many characters as fit even if each is the widest: width 100 and a widest advance of 8
    // give 12. A single-byte line no longer than this needs no measuring. With a fixed advance the
    // number is exact and serves as the column count too.
    FFitChars = FWidthLimit <= 0 ? 0 : static_cast<std::size_t>(FWidthLimit / FMaxAdvance);
    FColumns = FFixedAdvance > 0 ? FFitChars : 0;
}

void LineBuffer::InvalidateLayout() {
    FLayout.Applied = false;
    // SIZE_MAX stands for no line: Breaks then belongs to none and BreaksOf has to fill it.
    // DisplayBase keeps its value, and ApplyLayout counts on from it.
    FLayout.BreaksLine = SIZE_MAX;
    // Stale sums would only be counted anew.
    FLayout.DisplayEnds.clear();
}

std::size_t LineBuffer::CopyText(std::size_t Start, std::size_t Length, char* Out) const {
    const std::size_t length = TextLength();
    // Start is limited first, so that length - Start cannot go below zero. With 10 bytes of text,
    // Start 8 and Length 5 copy 2 bytes, and 2 is returned.
    Start = std::min(Start, length);
    Length = std::min(Length, length - Start);
    for (std::size_t copied = 0; copied < Length;) {
        // The bytes lie in several pieces; each round copies what one piece holds from this place
        // on, up to the length still wanted.
        const std::string_view piece = FBytes.PieceAt(PlaceOf(Start + copied));
        const std::size_t length = std::min(Length - copied, piece.size());
        std::memcpy(Out + copied, piece.data(), length);
        copied += length;
    }
    return Length;
}

std::string LineBuffer::Text(std::size_t Start, std::size_t Length) const {
    const std::size_t length = TextLength();
    Start = std::min(Start, length);
    std::string text(std::min(Length, length - Start), '\0');
    CopyText(Start, text.size(), text.data());
    return text;
}

// A position at or past the end gives LineCount(), which is no line's index, so callers must test
// for it before using the result. The bytes of a line break belong to the line they end.
std::size_t LineBuffer::LineOf(std::size_t Position) const {
    if (Position >= TextLength())
        return LineCount();
    const auto it = std::upper_bound(FStarts.begin(), FStarts.end(), PlaceOf(Position));
    return static_cast<std::size_t>(it - FStarts.begin()) - 1;
}

// Moves a position between CR and LF behind the LF, so that no edit splits a line break. In "ab"
// CR LF position 3 becomes 4, while 2, in front of the CR, stays.
std::size_t LineBuffer::OutsideLineBreak(std::size_t Position) const {
    const std::size_t line = LineOf(Position);
    if (line == LineCount())
        return Position;
    const std::size_t contentEnd = LineStart(line) + Line(line).size();
    return Position == contentEnd + 1 ? Position + 1 : Position;
}

namespace {

// Where the first line break of S starts: a carriage return or a line feed; npos for none.
std::size_t FirstLineBreak(std::string_view S) {
    const void* lineFeed = std::memchr(S.data(), '\n', S.size());
    const std::size_t until =
        lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - S.data())
                 : S.size();
    // A carriage return matters only if it comes before the line feed, so the search stops there;
    // text with many lines is not scanned to its end for each of them.
    const void* carriageReturn = std::memchr(S.data(), '\r', until);
    if (carriageReturn)
        return static_cast<std::size_t>(static_cast<const char*>(carriageReturn) - S.data());
    return lineFeed ? until : std::string_view::npos;
}

// The lines that the line breaks in S end, and the rest after the last break: CR LF, or a
// CR or an LF alone, ends a line.
std::vector<std::string_view> SplitAtLineBreaks(std::string_view S, std::size_t FirstBreak) {
    // The views point into the caller's text, which has to outlive them. FirstBreak is the result
    // of FirstLineBreak(S), passed in so that the first search is not repeated.
    std::vector<std::string_view> lines;
    for (std::size_t at = FirstBreak; at != std::string_view::npos; at = FirstLineBreak(S)) {
        lines.push_back(S.substr(0, at));
        const std::size_t breakLength =
            S[at] == '\r' && at + 1 < S.size() && S[at + 1] == '\n' ? 2 : 1;
        S.remove_prefix(at + breakLength);
    }
    // The rest is added even when it is empty: "a" LF gives two lines, "a" and an empty one.
    lines.push_back(S);
    return lines;
}

// The size the lines take once stored: each gets a two-byte CR LF, whichever break ended it in the
// input, and so does the last.
std::size_t BytesOf(const std::vector<std::string_view>& Lines) {
    std::size_t bytes = 0;
    for (std::string_view line : Lines)
        bytes += line.size() + 2;
    return bytes;
}

// Each line of Lines, a run of lines that each end with CR LF, in order.
template <class Visit> void ForEachLine(std::string_view Lines, Visit&& Visit_) {
    // The last line must have its CR LF as well: the step to the next line relies on find having
    // found one.
    for (std::size_t at = 0; at < Lines.size();) {
        const std::size_t end = Lines.find("\r\n", at);
        Visit_(Lines.substr(at, end - at));
        at = end + 2;
    }
}

void AppendWithLineBreak(std::string& Out, std::string_view Line) {
    Out.append(Line);
    Out.append("\r\n");
}

} // namespace

// Zero means no limit. A lower limit takes effect at once by dropping the oldest lines.
void LineBuffer::SetMaxLines(std::size_t Value) {
    FMaxLines = Value;
    DropBeyondMaxLines();
}

void LineBuffer::DropBeyondMaxLines() {
    if (FMaxLines && LineCount() > FMaxLines)
        DropOldest(LineCount() - FMaxLines);
}

// Both callbacks run before anything is removed, so the text and its positions are still the old
// ones when they are called. The range they are told covers whole lines, line breaks included.
void LineBuffer::DropOldest(std::size_t Count) {
    if (Count == 0)
        return;
    const std::size_t end = Count < LineCount() ? LineStart(Count) : TextLength();
    if (FOnRemoving)
        FOnRemoving(0, end);
    if (FOnDroppingOldest)
        FOnDroppingOldest(end);
    DropFirstLines(Count);
}

void LineBuffer::CheckRoom(std::size_t Bytes) const {
    // Bytes is compared with the capacity first, so the subtraction cannot wrap. With capacity 100
    // and 90 bytes of text, 12 more are refused because 90 > 88.
    if (Bytes > FCapacity || TextLength() > FCapacity - Bytes)
        throw Exception("Unable to insert a line");
}

// With a line limit set, the oldest lines give way to new text instead of the insertion failing.
// With none, or when Bytes exceeds the whole capacity, dropping is no option and CheckRoom
// decides.
void LineBuffer::MakeRoom(std::size_t Bytes) {
    if (!FMaxLines || Bytes > FCapacity)
        return CheckRoom(Bytes);
    std::size_t drop = 0;
    // Counts how many lines have to go before any is dropped, so the callbacks run once for all.
    // With capacity 100, lines of 40, 30 and 20 bytes and 30 bytes to add, one line goes: 90 > 70,
    // then 50 fits. Bytes is at most the capacity here, so the loop ends at the latest with no
    // text left.
    for (std::size_t length = TextLength(); length > FCapacity - Bytes; ++drop)
        length -= static_cast<std::size_t>(LineEndOffset(drop) - FStarts[drop]);
    DropOldest(drop);
}

void LineBuffer::Add(std::string_view S) {
    if (const std::size_t firstBreak = FirstLineBreak(S); firstBreak != std::string_view::npos)
        return AddLines(SplitAtLineBreaks(S, firstBreak));
    AddLine(S);
}

// Room is made for all the lines together, so a lack of it is found before the first is stored.
void LineBuffer::AddLines(const std::vector<std::string_view>& Lines) {
    MakeRoom(BytesOf(Lines));
    AppendLines(Lines);
    DropBeyondMaxLines();
}

void LineBuffer::AppendLines(const std::vector<std::string_view>& Lines) {
    const std::size_t count = LineCount();
    try {
        for (std::string_view line : Lines)
            AppendLine(line);
    } catch (...) {
        // AppendLine undoes its own failure; this takes back the lines stored before it, so that
        // the lines are added all or not at all. Room made earlier by dropping old lines is not
        // restored.
        if (LineCount() > count)
            Truncate(count);
        throw;
    }
}

void LineBuffer::AddLine(std::string_view S) {
    MakeRoom(S.size() + 2);
    AppendLine(S);
    DropBeyondMaxLines();
}

// Counting and measuring come before the line is stored, so an exception from them leaves the text
// as it was. What follows the storing is undone in the catch block.
void LineBuffer::AppendLine(std::string_view S) {
    const std::size_t count = FLayout.Applied ? CountDisplayLines(S, FLayout.Counted) : 0;
    // Counting found the new line's breaks (and under UTF-8 its characters) when it wraps;
    // output asks for its last display line next.
    const bool utf8 = FLayout.Applied && FWordWrap && Utf8Text(S);
    // Tells whether CountDisplayLines filled FLayout.Counted for S. For a short single-byte line
    // it returns 1 without touching the vector, which then still holds the breaks of some other
    // text.
    const bool counted = utf8 || (FLayout.Applied && FWordWrap && S.size() > FFitChars);
    const double width = !FLayout.WidestKnown ? 0
                         : utf8               ? FUtf8->BrokenTextWidth(FAdvances)
                                              : TextWidth(S);
    const std::size_t line = LineCount();
    // The end before appending is where the new line starts, and also the place to cut back to on
    // failure.
    const std::uint64_t offset = FBytes.End();
    PutLine(FBytes.Append(S.size() + LineEndSize), S);
    try {
        FStarts.push_back(offset);
        // Empty DisplayEnds under an applied layout means that every line is one display line. The
        // first line that wraps has the sums of those before it filled in: after three single
        // lines, one that takes two adds base+1, base+2, base+3 and then base+5.
        if (FLayout.Applied && (count != 1 || !FLayout.DisplayEnds.empty())) {
            if (FLayout.DisplayEnds.empty())
                SumsForSingleLines(line);
            FLayout.DisplayEnds.push_back(DisplayBefore(line) + count);
        }
        if (FLayout.WidestKnown)
            NoteWidth(line, width);
    } catch (...) {
        // The sums may have been filled in part: they are counted anew.
        FStarts.truncate(std::min(FStarts.size(), line));
        FBytes.Truncate(offset);
        InvalidateLayout();
        InvalidateWidths();
        throw;
    }
    if (counted) {
        FLayout.Breaks.swap(FLayout.Counted);
        FLayout.BreaksLine = line;
    }
}

// Inserts whole lines and returns the position behind the last inserted line break. "x" put at 2
// into the line "abcd" gives the lines "abx" and "cd" and returns 5. Unlike Add it drops no old
// lines to make room: CheckRoom throws when the text does not fit.
std::size_t LineBuffer::Insert(std::size_t Position, std::string_view S) {
    Position = OutsideLineBreak(std::min(Position, TextLength()));
    const std::size_t firstBreak = FirstLineBreak(S);
    const std::vector<std::string_view> lines = firstBreak == std::string_view::npos
                                                    ? std::vector<std::string_view>{S}
                                                    : SplitAtLineBreaks(S, firstBreak);
    const std::size_t bytes = BytesOf(lines);
    CheckRoom(bytes);
    if (Position == TextLength()) {
        AppendLines(lines);
        return Position + bytes;
    }
    // The line that holds Position ends with the first of the lines; the text after Position
    // makes a line of its own after the last.
    const std::size_t line = LineOf(Position);
    const std::size_t before = Position - LineStart(line);
    // This view points into the stored bytes, so the new text is put together in a string of its
    // own before ReplaceLines changes them.
    const std::string_view after = Line(line).substr(before);
    std::string rewritten;
    rewritten.reserve(before + bytes + after.size() + LineEndSize);
    rewritten.append(Line(line).substr(0, before));
    for (std::string_view added : lines)
        AppendWithLineBreak(rewritten, added);
    AppendWithLineBreak(rewritten, after);
    ReplaceLines(line, line + 1, rewritten);
    return Position + bytes;
}

void LineBuffer::Remove(std::size_t Start, std::size_t End) {
    const std::size_t length = TextLength();
    Start = OutsideLineBreak(std::min(Start, length));
    End = OutsideLineBreak(std::min(End, length));
    if (Start >= End)
        return;
    // The callback gets the range after both ends were moved out of line breaks, and is called
    // while the text is still whole.
    if (FOnRemoving)
        FOnRemoving(Start, End);
    const std::size_t startLine = LineOf(Start);
    if (End == length) {
        // From the start of a line to the end of the text whole lines go, with their breaks, and
        // no rewriting is needed.
        if (Start == LineStart(startLine))
            return Truncate(startLine);
        // Otherwise the line that holds Start remains and must still end with CR LF, so the final
        // break is spared. In "ab", "cd", 8 bytes long, removing 1 to 8 becomes 1 to 6 and leaves
        // "a".
        End = length - 2;
        if (Start >= End)
            return;
    }
    const std::size_t endLine = LineOf(End);
    // The top lines whole: nothing stays of them.
    if (Start == 0 && End == LineStart(endLine))
        return DropFirstLines(endLine);
    // The lines from startLine to endLine become one: the characters of startLine before Start
    // and those of endLine from End on.
    const std::string_view head = Line(startLine).substr(0, Start - LineStart(startLine));
    const std::string_view tail = Line(endLine).substr(End - LineStart(endLine));
    std::string joined;
    joined.reserve(head.size() + tail.size() + LineEndSize);
    joined.append(head);
    AppendWithLineBreak(joined, tail);
    // Joining the two remainders removes the breaks between them: taking 1 to 5 out of "ab", "cd"
    // leaves the single line "ad".
    ReplaceLines(startLine, endLine + 1, joined);
}

// Replaces lines First to Last - 1 with Lines, a run of lines that each end with CR LF. Either the
// lines before or those after get new places; the side with fewer bytes is chosen, so an edit near
// either end of a long text stays cheap.
void LineBuffer::ReplaceLines(std::size_t First, std::size_t Last, std::string_view Lines) {
    const std::uint64_t headBytes = StartOffset(First) - Origin();
    const std::uint64_t tailBytes = FBytes.End() - StartOffset(Last);
    if (headBytes < tailBytes)
        RewriteBefore(First, Last, Lines);
    else
        RewriteFrom(First, Last, Lines);
}

std::vector<std::size_t> LineBuffer::DisplayCounts(std::string_view Lines) const {
    std::vector<std::size_t> counts;
    if (FLayout.Applied)
        ForEachLine(Lines, [&](std::string_view S) {
            counts.push_back(CountDisplayLines(S, FLayout.Counted));
        });
    return counts;
}

namespace {

bool AllSingle(const std::vector<std::size_t>& Counts) {
    return std::all_of(Counts.begin(), Counts.end(), [](std::size_t C) { return C == 1; });
}

// Where each of Lines starts when they are stored from Begin on.
std::vector<std::uint64_t> StartsOf(std::string_view Lines, std::uint64_t Begin) {
    std::vector<std::uint64_t> starts;
    ForEachLine(Lines, [&](std::string_view S) {
        starts.push_back(Begin + static_cast<std::uint64_t>(S.data() - Lines.data()));
    });
    return starts;
}

// Values in place of elements First to Last - 1 of Deque, with Shift added (modulo 2^64) to
// the elements after them, or to those before them.
void SpliceShiftingAfter(BlockDeque<std::uint64_t>& Deque, std::size_t First, std::size_t Last,
                         const std::vector<std::uint64_t>& Values, std::uint64_t Shift) {
    const std::size_t size = Deque.size();
    const std::size_t removed = Last - First;
    if (Values.size() > removed) {
        const std::size_t more = Values.size() - removed;
        for (std::size_t i = 0; i < more; ++i)
            Deque.push_back(0);
        // Growing moves the elements from the back, shrinking from the front, so none is
        // overwritten before it has been moved. Replacing the 20 in 10, 20, 30 with 20, 25 and a
        // shift of 5 gives 10, 20, 25, 35.
        for (std::size_t i = size; i-- > Last;)
            Deque[i + more] = Deque[i] + Shift;
    } else {
        const std::size_t fewer = removed - Values.size();
        for (std::size_t i = Last; i < size; ++i)
            Deque[i - fewer] = Deque[i] + Shift;
        Deque.truncate(size - fewer);
    }
    for (std::size_t i = 0; i < Values.size(); ++i)
        Deque[First + i] = Values[i];
}

// The mirror image: room is made or given up at the front, and the elements from Last on keep
// their values. Replacing the 20 in 10, 20, 30 with 15, 20 and a shift of -5 gives 5, 15, 20, 30.
void SpliceShiftingBefore(BlockDeque<std::uint64_t>& Deque, std::size_t First, std::size_t Last,
                          const std::vector<std::uint64_t>& Values, std::uint64_t Shift) {
    const std::size_t removed = Last - First;
    if (Values.size() > removed) {
        const std::size_t more = Values.size() - removed;
        for (std::size_t i = 0; i < more; ++i)
            Deque.push_front(0);
        for (std::size_t i = 0; i < First; ++i)
            Deque[i] = Deque[i + more] + Shift;
    } else {
        const std::size_t fewer = removed - Values.size();
        for (std::size_t i = First; i-- > 0;)
            Deque[i + fewer] = Deque[i] + Shift;
        Deque.pop_front(fewer);
    }
    for (std::size_t i = 0; i < Values.size(); ++i)
        Deque[First + i] = Values[i];
}

} // namespace

// The lines before First keep their places and sums; those from Last on are shifted. Starts,
// counts and shifts are all taken from the old state, so they must be worked out before FBytes and
// the two deques change.
void LineBuffer::RewriteFrom(std::size_t First, std::size_t Last, std::string_view Lines) {
    const std::uint64_t begin = StartOffset(First);
    const std::uint64_t end = StartOffset(Last);
    const std::vector<std::uint64_t> starts = StartsOf(Lines, begin);
    const std::vector<std::size_t> counts = DisplayCounts(Lines);
    // Sums stay unneeded as long as all lines, old and new, take one display line each.
    const bool sums = FLayout.Applied && !(FLayout.DisplayEnds.empty() && AllSingle(counts));
    std::vector<std::uint64_t> ends;
    std::uint64_t displayShift = 0;
    if (sums) {
        if (FLayout.DisplayEnds.empty())
            SumsForSingleLines(LineCount());
        std::uint64_t sum = DisplayBefore(First);
        for (std::size_t count : counts)
            ends.push_back(sum += count);
        // May stand for a negative number: when three display lines become one it is 2^64 - 2, and
        // adding it wraps round to two less.
        displayShift = sum - DisplayBefore(Last);
    }
    FBytes.Replace(begin, end, Lines, TextChunks::TRenumber::After);
    SpliceShiftingAfter(FStarts, First, Last, starts, begin + Lines.size() - end);
    if (sums)
        SpliceShiftingAfter(FLayout.DisplayEnds, First, Last, ends, displayShift);
    // Breaks are kept for a line before First, whose text and index do not change.
    if (FLayout.BreaksLine != SIZE_MAX && FLayout.BreaksLine >= First)
        FLayout.BreaksLine = SIZE_MAX;
    InvalidateWidths();
}

// The lines from Last on keep their places and sums. The new lines are laid so that they end where
// line Last starts, and the lines before First move to meet them.
void LineBuffer::RewriteBefore(std::size_t First, std::size_t Last, std::string_view Lines) {
    const std::uint64_t headEnd = StartOffset(First);
    const std::uint64_t end = StartOffset(Last);
    const std::uint64_t begin = end - Lines.size();
    const std::vector<std::uint64_t> starts = StartsOf(Lines, begin);
    const std::vector<std::size_t> counts = DisplayCounts(Lines);
    const bool sums = FLayout.Applied && !(FLayout.DisplayEnds.empty() && AllSingle(counts));
    std::vector<std::uint64_t> ends;
    std::uint64_t base = FLayout.DisplayBase;
    if (FLayout.Applied) {
        if (sums && FLayout.DisplayEnds.empty())
            SumsForSingleLines(LineCount());
        const std::uint64_t head = DisplayBefore(First) - FLayout.DisplayBase;
        std::uint64_t sum = head;
        for (std::size_t count : counts)
            sum += count;
        // The base moves so that the sum before line Last stays the same. With four display lines
        // in the head and one replaced by three, that sum is base+5 and seven lines now come
        // before it, so the new base is the old one less 2.
        base = DisplayBefore(Last) - sum;
        sum = base + head;
        for (std::size_t count : counts)
            ends.push_back(sum += count);
    }
    // Records of the widest lines name a line by its place. Those of the head and the replaced
    // lines no longer hold; those of later lines do, and the loop below puts new ones in front of
    // them.
    while (!FLayout.Widest.empty() && FLayout.Widest.front().Start < end)
        FLayout.Widest.pop_front();

    FBytes.Replace(headEnd, end, Lines, TextChunks::TRenumber::Before);
    SpliceShiftingBefore(FStarts, First, Last, starts, begin - headEnd);
    if (sums)
        SpliceShiftingBefore(FLayout.DisplayEnds, First, Last, ends, base - FLayout.DisplayBase);
    // Set after the splice, whose shift is the difference from the old base.
    FLayout.DisplayBase = base;
    const std::size_t rewritten = First + starts.size();
    // A line is among the widest when it is wider than every line after it.
    if (FLayout.WidestKnown)
        for (std::size_t line = rewritten; line-- > 0;) {
            const double width = TextWidth(Line(line));
            if (FLayout.Widest.empty() || width > FLayout.Widest.front().Width)
                FLayout.Widest.push_front({FStarts[line], width});
        }
    if (FLayout.BreaksLine != SIZE_MAX)
        FLayout.BreaksLine =
            FLayout.BreaksLine < Last ? SIZE_MAX : FLayout.BreaksLine - Last + rewritten;
}

void LineBuffer::DropFirstLines(std::size_t Count) {
    if (Count == 0)
        return;
    if (Count >= LineCount()) {
        // Emptied, the text starts where it ended: no place is named twice.
        FStarts.clear();
        FLayout.DisplayEnds.clear();
        FLayout.DisplayBase = SumOrigin;
        FBytes.DropFront(FBytes.End());
        FLayout.Widest.clear();
        FLayout.BreaksLine = SIZE_MAX;
        return;
    }
    // The base takes over the sum before the first line kept, so the remaining sums need no
    // change: with base+1, base+3, base+4 and two lines dropped, base+3 is the new base. It has to
    // be read before the sums are popped.
    if (FLayout.Applied)
        FLayout.DisplayBase = DisplayBefore(Count);
    if (!FLayout.DisplayEnds.empty())
        FLayout.DisplayEnds.pop_front(Count);
    FStarts.pop_front(Count);
    // After the pop the front start is that of the first line kept, which is where the stored
    // bytes now begin.
    FBytes.DropFront(FStarts.front());
    while (!FLayout.Widest.empty() && FLayout.Widest.front().Start < FStarts.front())
        FLayout.Widest.pop_front();
    FLayout.BreaksLine = FLayout.BreaksLine != SIZE_MAX && FLayout.BreaksLine >= Count
                             ? FLayout.BreaksLine - Count
                             : SIZE_MAX;
}

// Removes the given line and all after it. Removing everything goes through DropFirstLines, so
// that an emptied buffer is reset in one way.
void LineBuffer::Truncate(std::size_t Line) {
    if (Line == 0)
        return DropFirstLines(LineCount());
    if (Line >= LineCount())
        return;
    FBytes.Truncate(FStarts[Line]);
    FStarts.truncate(Line);
    if (!FLayout.DisplayEnds.empty())
        FLayout.DisplayEnds.truncate(Line);
    if (FLayout.BreaksLine >= Line)
        FLayout.BreaksLine = SIZE_MAX;
    // The records cannot just be cut back: a removed wide line may have displaced narrower ones
    // before it, and one of those may be the widest now.
    InvalidateWidths();
}

void LineBuffer::Clear() {
    DropFirstLines(LineCount());
}

// The sum of display lines before Line, counted from DisplayBase. Line may equal LineCount(),
// which gives the sum of all. It needs an applied layout, since empty DisplayEnds are read as one
// display line per line.
std::uint64_t LineBuffer::DisplayBefore(std::size_t Line) const {
    if (FLayout.DisplayEnds.empty())
        return FLayout.DisplayBase + Line;
    return Line == 0 ? FLayout.DisplayBase : FLayout.DisplayEnds[Line - 1];
}

std::uint64_t LineBuffer::DisplayEnd(std::size_t Line) const {
    return FLayout.DisplayEnds.empty() ? FLayout.DisplayBase + Line + 1 : FLayout.DisplayEnds[Line];
}

// DisplayEnds must be empty, and the first Lines lines must be known to take one display line
// each.
void LineBuffer::SumsForSingleLines(std::size_t Lines) const {
    for (std::size_t line = 0; line < Lines; ++line)
        FLayout.DisplayEnds.push_back(FLayout.DisplayBase + line + 1);
}

void LineBuffer::ApplyLayout() const {
    if (FLayout.Applied)
        return;
    FLayout.DisplayEnds.clear();
    std::uint64_t sum = FLayout.DisplayBase;
    bool single = true; // every line so far is one display line
    for (std::size_t line = 0; line < LineCount(); ++line) {
        const std::size_t count = CountDisplayLines(Line(line), FLayout.Counted);
        // Sums are written from the first line that wraps on, with those before it filled in
        // afterwards. Counts of 1, 1 and 3 give base+1, base+2 and base+5; text in which nothing
        // wraps needs no sums at all.
        if (single && count != 1) {
            single = false;
            SumsForSingleLines(line);
        }
        sum += count;
        if (!single)
            FLayout.DisplayEnds.push_back(sum);
    }
    // Set last, so that an exception while counting leaves the layout stale and the next query
    // starts over.
    FLayout.Applied = true;
}

// Starts receives the offset of each display line within Text, but just when the text had to be
// looked at: under UTF-8 with word wrap, or when it is longer than FFitChars. Otherwise the result
// is 1 and Starts keeps its old contents.
std::size_t LineBuffer::CountDisplayLines(std::string_view Text,
                                          std::vector<std::size_t>& Starts) const {
    if (FWordWrap && Utf8Text(Text)) {
        FUtf8->Breaks(Text, FWidthLimit, FAdvances, Starts);
        return Starts.size();
    }
    if (!FWordWrap || Text.size() <= FFitChars)
        return 1;
    Starts.assign(1, 0);
    for (std::size_t p = WrapEnd(Text, 0); p < Text.size(); p = WrapEnd(Text, p))
        Starts.push_back(p);
    return Starts.size();
}

// Returns where the display line after the one at Begin starts, or the text's size when the rest
// fits. With 5 columns "ab cdef" breaks at 3, behind the space, and "abcdefg" at 5, inside the
// word.
std::size_t LineBuffer::WrapEnd(std::string_view Text, std::size_t Begin) const {
    if (Utf8Text(Text))
        return FUtf8->WrapEnd(Text, Begin, FWidthLimit, FAdvances);
    const std::size_t n = Text.size();
    std::size_t stop = Begin; // the first character that does not fit
    if (FFixedAdvance > 0) {
        stop = Begin + FColumns;
        if (stop >= n)
            return n;
    } else {
        double x = 0;
        while (stop < n && (x += FAdvances[static_cast<unsigned char>(Text[stop])]) <= FWidthLimit)
            ++stop;
        if (stop == n)
            return n;
    }
    // Spaces that no longer fit stay at the end of this display line, so the next one starts with
    // a word: with 5 columns "abcde  f" breaks at 7.
    if (Text[stop] == ' ') {
        while (stop < n && Text[stop] == ' ')
            ++stop;
        return stop;
    }
    std::size_t afterSpace = stop;
    while (afterSpace > Begin && Text[afterSpace - 1] != ' ')
        --afterSpace;
    if (afterSpace > Begin)
        return afterSpace;
    // No space to break at, so the word is cut. At least one character is taken even when none
    // fits; without that the loops that call this would not advance.
    return std::max(stop, Begin + 1);
}

// Holds the breaks of one line at a time, so the reference is good until another line is asked for
// or the text or layout changes. The first entry is 0, also for a line that does not wrap.
const std::vector<std::size_t>& LineBuffer::BreaksOf(std::size_t Index) const {
    if (FLayout.BreaksLine == Index)
        return FLayout.Breaks;
    const std::string_view text = Line(Index);
    FLayout.Breaks.assign(1, 0);
    if (FWordWrap && Utf8Text(text))
        FUtf8->Breaks(text, FWidthLimit, FAdvances, FLayout.Breaks);
    else if (FWordWrap && text.size() > FFitChars)
        for (std::size_t p = WrapEnd(text, 0); p < text.size(); p = WrapEnd(text, p))
            FLayout.Breaks.push_back(p);
    FLayout.BreaksLine = Index;
    return FLayout.Breaks;
}

std::size_t LineBuffer::DisplayCount() const {
    ApplyLayout();
    return LineCount() ? static_cast<std::size_t>(DisplayEnd(LineCount() - 1) - FLayout.DisplayBase)
                       : 0;
}

std::size_t LineBuffer::FirstDisplayLineOf(std::size_t Line) const {
    ApplyLayout();
    return static_cast<std::size_t>(DisplayBefore(Line) - FLayout.DisplayBase);
}

std::size_t LineBuffer::DisplayLinesOf(std::size_t Line) const {
    ApplyLayout();
    return static_cast<std::size_t>(DisplayEnd(Line) - DisplayBefore(Line));
}

LineBuffer::TDisplayLine LineBuffer::DisplayLine(std::size_t Index) const {
    ApplyLayout();
    const std::uint64_t sum = FLayout.DisplayBase + Index;
    // The last display line, which output asks for after every line added, needs no search.
    const std::size_t line =
        FLayout.DisplayEnds.empty() ? Index
        : sum + 1 == FLayout.DisplayEnds.back()
            ? FLayout.DisplayEnds.size() - 1
            : static_cast<std::size_t>(
                  std::upper_bound(FLayout.DisplayEnds.begin(), FLayout.DisplayEnds.end(), sum) -
                  FLayout.DisplayEnds.begin());
    const std::uint64_t before = DisplayBefore(line);
    const std::size_t segment = static_cast<std::size_t>(sum - before);
    const std::size_t length = Line(line).size();
    if (DisplayEnd(line) - before == 1)
        return {line, LineStart(line), length, true};
    const std::vector<std::size_t>& breaks = BreaksOf(line);
    const std::size_t begin = breaks[segment];
    const bool last = segment + 1 == breaks.size();
    // The length leaves out the CR LF, also for the last segment, so callers that remove the whole
    // line add 2.
    const std::size_t end = last ? length : breaks[segment + 1];
    return {line, LineStart(line) + begin, end - begin, last};
}

std::string_view LineBuffer::DisplayText(const TDisplayLine& Line) const {
    return {FBytes.At(PlaceOf(Line.Start)), Line.Length};
}

std::size_t LineBuffer::DisplayLineAt(std::size_t Position, bool AtLineEnd) const {
    const std::size_t line = LineOf(Position);
    if (line == LineCount())
        return DisplayCount();
    const std::size_t first = FirstDisplayLineOf(line);
    if (DisplayLinesOf(line) == 1)
        return first;
    const std::size_t offset = std::min(Position - LineStart(line), Line(line).size());
    const std::vector<std::size_t>& breaks = BreaksOf(line);
    std::size_t segment =
        static_cast<std::size_t>(std::upper_bound(breaks.begin(), breaks.end(), offset) -
                                 breaks.begin()) -
        1;
    // A position at a break is both the end of one display line and the start of the next. With
    // breaks 0 and 3, offset 3 gives segment 1, or segment 0 when AtLineEnd is set.
    if (AtLineEnd && segment > 0 && breaks[segment] == offset)
        --segment;
    return first + segment;
}

// A line that takes one display line goes with its line break. From a wrapped line just the
// characters of this part go, and what is left of the line is wrapped anew.
void LineBuffer::DeleteDisplayLine(std::size_t Index) {
    const TDisplayLine line = DisplayLine(Index);
    if (DisplayLinesOf(line.Line) == 1)
        Remove(line.Start, line.Start + line.Length + 2);
    else
        Remove(line.Start, line.Start + line.Length);
}

void LineBuffer::DeleteFirstDisplayLines(std::size_t Count) {
    if (Count == 0)
        return;
    if (Count >= DisplayCount())
        return Remove(0, TextLength());
    const TDisplayLine last = DisplayLine(Count - 1);
    if (last.LastOfLine)
        return Remove(0, last.Start + last.Length + 2);
    // The block ends inside a wrapped line (a mark made before the text was wrapped anew can).
    // Deleting that line's display lines lets those before them take in text from after, so
    // they go one by one; before them the block holds whole lines.
    const std::size_t wholeLinesEnd = LineStart(last.Line);
    const std::size_t first = FirstDisplayLineOf(last.Line);
    // From the last to the first, so that the index of a display line still to be deleted is not
    // changed by those already gone.
    for (std::size_t index = Count; index-- > first;)
        DeleteDisplayLine(index);
    // Still the right end, because the deletions above all took place behind it.
    Remove(0, wholeLinesEnd);
}

double LineBuffer::TextWidth(std::string_view Text) const {
    if (Utf8Text(Text))
        return FUtf8->TextWidth(Text, FAdvances);
    if (FFixedAdvance > 0)
        return static_cast<double>(Text.size()) * FFixedAdvance;
    double width = 0;
    for (char c : Text)
        width += FAdvances[static_cast<unsigned char>(c)];
    return width;
}

// Lines must be noted in order. Keeps Widest falling in width, so its front is the widest line:
// widths 5, 9, 7 leave 9 and 7, and when the line of 9 is dropped from the top, 7 is next. A line
// no wider than a later one can be forgotten, as it is dropped first.
void LineBuffer::NoteWidth(std::size_t Line, double Width) const {
    while (!FLayout.Widest.empty() && FLayout.Widest.back().Width <= Width)
        FLayout.Widest.pop_back();
    FLayout.Widest.push_back({FStarts[Line], Width});
}

void LineBuffer::InvalidateWidths() {
    FLayout.WidestKnown = false;
    FLayout.Widest.clear();
}

// Measures all lines once; after that AppendLine and dropping lines from the top keep the records
// up to date until something invalidates them. Empty text gives 0.
double LineBuffer::LongestLineWidth() const {
    if (!FLayout.WidestKnown) {
        FLayout.Widest.clear();
        for (std::size_t line = 0; line < LineCount(); ++line)
            NoteWidth(line, TextWidth(Line(line)));
        FLayout.WidestKnown = true;
    }
    return FLayout.Widest.empty() ? 0 : FLayout.Widest.front().Width;
}

} // namespace vcl
