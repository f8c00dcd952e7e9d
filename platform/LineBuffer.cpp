#include <vcl/LineBuffer.h>

#include <vcl/SysUtils.h>
#include <vcl/Utf8Layout.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vcl {

namespace {

constexpr std::uint64_t SumOrigin = std::uint64_t{1} << 62;
// Summed advances may differ from a product in the last bits; a width that fits exactly fits.
constexpr double Tolerance = 1e-6;
// Dropped bytes and table slots are reclaimed once there are at least this many and at least
// as many as are still in use, so that every kept byte is moved at most once per byte dropped.
constexpr std::size_t MinCompactBytes = 64 * 1024;
constexpr std::size_t MinCompactSlots = 4096;
constexpr std::size_t MinAllocation = 4096;

} // namespace

LineBuffer::LineBuffer()
    : FDisplayBase(SumOrigin)
    , FUtf8(std::make_unique<Utf8Layout>()) {
    FAdvances.fill(1);
    UpdateWrapLimits();
}

LineBuffer::~LineBuffer() = default;
LineBuffer::LineBuffer(LineBuffer&&) noexcept = default;
LineBuffer& LineBuffer::operator=(LineBuffer&&) noexcept = default;

void LineBuffer::SetCharacterMeasure(std::function<double(char32_t Code)> Measure) {
    FUtf8->SetMeasure(std::move(Measure));
    if (FTextEncoding == teUtf8) {
        FLongestValid = false;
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
    FLongestValid = false;
    InvalidateLayout();
}

void LineBuffer::SetAdvances(const TCharAdvances& Advances) {
    FAdvances = Advances;
    FMaxAdvance = *std::max_element(FAdvances.begin(), FAdvances.end());
    const bool fixed = std::all_of(FAdvances.begin(), FAdvances.end(),
                                   [&](double a) { return a == FAdvances[0]; });
    FFixedAdvance = fixed ? FAdvances[0] : 0;
    UpdateWrapLimits();
    FLongestValid = false;
    InvalidateLayout();
}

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
    InvalidateLayout();
}

void LineBuffer::UpdateWrapLimits() {
    FWidthLimit = FWrapWidth + Tolerance;
    FFitChars = FWidthLimit <= 0 ? 0 : static_cast<std::size_t>(FWidthLimit / FMaxAdvance);
    FColumns = FFixedAdvance > 0 ? FFitChars : 0;
}

void LineBuffer::InvalidateLayout() {
    FLayoutValid = false;
    FBreaksLine = SIZE_MAX;
}

std::size_t LineBuffer::CopyText(std::size_t Start, std::size_t Length, char* Out) const {
    const std::size_t length = TextLength();
    Start = std::min(Start, length);
    Length = std::min(Length, length - Start);
    if (Length)
        std::memcpy(Out, At(FStarts[FFirst] + Start), Length);
    return Length;
}

std::string LineBuffer::Text(std::size_t Start, std::size_t Length) const {
    const std::size_t length = TextLength();
    Start = std::min(Start, length);
    std::string text(std::min(Length, length - Start), '\0');
    CopyText(Start, text.size(), text.data());
    return text;
}

std::string_view LineBuffer::Line(std::size_t Index) const {
    return SlotText(FFirst + Index);
}

std::size_t LineBuffer::LineOf(std::size_t Position) const {
    if (Position >= TextLength())
        return LineCount();
    const auto first = FStarts.begin() + static_cast<std::ptrdiff_t>(FFirst);
    const auto it = std::upper_bound(first, FStarts.end(), FStarts[FFirst] + Position);
    return static_cast<std::size_t>(it - first) - 1;
}

std::size_t LineBuffer::OutsideLineBreak(std::size_t Position) const {
    const std::size_t line = LineOf(Position);
    if (line == LineCount())
        return Position;
    const std::size_t contentEnd = LineStart(line) + Line(line).size();
    return Position == contentEnd + 1 ? Position + 1 : Position;
}

void LineBuffer::Reserve(std::size_t Bytes) {
    Compact();
    const std::size_t tail = static_cast<std::size_t>(FEnd - FOrigin);
    if (tail + Bytes <= FAllocated)
        return;
    // A modest growth step keeps unused space small; realloc of a large block usually remaps
    // it in place instead of copying.
    const std::size_t size = std::max({tail + Bytes, FAllocated + FAllocated / 4, MinAllocation});
    void* grown = std::realloc(FBytes.get(), size);
    if (!grown)
        throw std::bad_alloc();
    FBytes.release();
    FBytes.reset(static_cast<char*>(grown));
    FAllocated = size;
}

void LineBuffer::Compact() {
    const std::size_t tail = static_cast<std::size_t>(FEnd - FOrigin);
    const std::size_t head =
        LineCount() ? static_cast<std::size_t>(FStarts[FFirst] - FOrigin) : tail;
    const std::size_t live = tail - head;
    if (head >= MinCompactBytes && head >= live) {
        std::memmove(FBytes.get(), FBytes.get() + head, live);
        FOrigin += head;
        if (FAllocated > 4 * live + MinCompactBytes) {
            const std::size_t size = std::max(live + live / 4, MinAllocation);
            if (void* shrunk = std::realloc(FBytes.get(), size)) {
                FBytes.release();
                FBytes.reset(static_cast<char*>(shrunk));
                FAllocated = size;
            }
        }
    }
    if (FFirst >= MinCompactSlots && FFirst >= LineCount()) {
        const auto dropped = static_cast<std::ptrdiff_t>(FFirst);
        FStarts.erase(FStarts.begin(), FStarts.begin() + dropped);
        FDisplayEnds.erase(FDisplayEnds.begin(), FDisplayEnds.begin() + dropped);
        FFirst = 0;
    }
}

namespace {

// Where the first line break of S starts: a carriage return or a line feed; npos for none.
std::size_t FirstLineBreak(std::string_view S) {
    const void* lineFeed = std::memchr(S.data(), '\n', S.size());
    const std::size_t until =
        lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - S.data())
                 : S.size();
    const void* carriageReturn = std::memchr(S.data(), '\r', until);
    if (carriageReturn)
        return static_cast<std::size_t>(static_cast<const char*>(carriageReturn) - S.data());
    return lineFeed ? until : std::string_view::npos;
}

// The lines that the line breaks in S end, and the rest after the last break: CR LF, or a
// CR or an LF alone, ends a line.
std::vector<std::string_view> SplitAtLineBreaks(std::string_view S, std::size_t FirstBreak) {
    std::vector<std::string_view> lines;
    for (std::size_t at = FirstBreak; at != std::string_view::npos; at = FirstLineBreak(S)) {
        lines.push_back(S.substr(0, at));
        const std::size_t breakLength =
            S[at] == '\r' && at + 1 < S.size() && S[at + 1] == '\n' ? 2 : 1;
        S.remove_prefix(at + breakLength);
    }
    lines.push_back(S);
    return lines;
}

std::size_t BytesOf(const std::vector<std::string_view>& Lines) {
    std::size_t bytes = 0;
    for (std::string_view line : Lines)
        bytes += line.size() + 2;
    return bytes;
}

} // namespace

void LineBuffer::Add(std::string_view S) {
    if (const std::size_t firstBreak = FirstLineBreak(S); firstBreak != std::string_view::npos)
        return AddLines(SplitAtLineBreaks(S, firstBreak));
    AddLine(S);
}

void LineBuffer::AddLines(const std::vector<std::string_view>& Lines) {
    const std::size_t bytes = BytesOf(Lines);
    if (bytes > FCapacity || TextLength() > FCapacity - bytes)
        throw Exception("Unable to insert a line");
    const std::size_t count = LineCount();
    try {
        for (std::string_view line : Lines)
            AddLine(line);
    } catch (...) {
        if (LineCount() > count)
            Truncate(count);
        throw;
    }
}

void LineBuffer::AddLine(std::string_view S) {
    const std::size_t bytes = S.size() + 2;
    if (bytes > FCapacity || TextLength() > FCapacity - bytes)
        throw Exception("Unable to insert a line");
    Reserve(bytes);
    const std::size_t slot = FStarts.size();
    FStarts.push_back(FEnd);
    try {
        FDisplayEnds.push_back(FLayoutValid ? DisplayBefore(slot) + CountDisplayLines(S) : 0);
    } catch (...) {
        FStarts.pop_back();
        throw;
    }
    char* at = At(FEnd);
    if (!S.empty())
        std::memcpy(at, S.data(), S.size());
    at[S.size()] = '\r';
    at[S.size() + 1] = '\n';
    FEnd += bytes;
    // Counting found the new line's breaks and characters; output asks for its last display
    // line next.
    const bool counted = FLayoutValid && FWordWrap && Utf8Text(S);
    if (FLongestValid) {
        if (counted)
            FLongestWidth = std::max(FLongestWidth, FUtf8->BrokenTextWidth(FAdvances));
        else
            NoteWidth(S);
    }
    if (counted) {
        FBreaks.swap(FUtf8Breaks);
        FBreaksLine = LineCount() - 1;
    }
}

std::size_t LineBuffer::Insert(std::size_t Position, std::string_view S) {
    Position = OutsideLineBreak(std::min(Position, TextLength()));
    const std::size_t firstBreak = FirstLineBreak(S);
    if (firstBreak == std::string_view::npos) {
        InsertLine(Position, S);
        return Position + S.size() + 2;
    }
    const std::vector<std::string_view> lines = SplitAtLineBreaks(S, firstBreak);
    const std::size_t bytes = BytesOf(lines);
    if (bytes > FCapacity || TextLength() > FCapacity - bytes)
        throw Exception("Unable to insert a line");
    const std::size_t start = Position;
    try {
        for (std::string_view line : lines) {
            InsertLine(Position, line);
            Position += line.size() + 2;
        }
    } catch (...) {
        Remove(start, Position);
        throw;
    }
    return Position;
}

void LineBuffer::InsertLine(std::size_t Position, std::string_view S) {
    const std::size_t length = TextLength();
    if (Position == length)
        return AddLine(S);
    const std::size_t bytes = S.size() + 2;
    if (bytes > FCapacity || length > FCapacity - bytes)
        throw Exception("Unable to insert a line");
    Reserve(bytes);
    const std::size_t slot = FFirst + LineOf(Position);
    const std::uint64_t offset = FStarts[FFirst] + Position;
    FStarts.insert(FStarts.begin() + static_cast<std::ptrdiff_t>(slot) + 1, offset);
    FDisplayEnds.insert(FDisplayEnds.begin() + static_cast<std::ptrdiff_t>(slot) + 1, 0);
    char* at = At(offset);
    std::memmove(at + bytes, at, length - Position);
    if (!S.empty())
        std::memcpy(at, S.data(), S.size());
    at[S.size()] = '\r';
    at[S.size() + 1] = '\n';
    FEnd += bytes;
    // The text from Position on now starts a line of its own after the new line break.
    for (std::size_t i = slot + 1; i < FStarts.size(); ++i)
        FStarts[i] += bytes;
    if (FLayoutValid) {
        const std::uint64_t before = DisplayBefore(slot);
        const std::uint64_t old = FDisplayEnds[slot] - before;
        const std::uint64_t first = CountDisplayLines(SlotText(slot));
        const std::uint64_t second = CountDisplayLines(SlotText(slot + 1));
        FDisplayEnds[slot] = before + first;
        FDisplayEnds[slot + 1] = before + first + second;
        const std::uint64_t delta = first + second - old;
        for (std::size_t i = slot + 2; i < FDisplayEnds.size(); ++i)
            FDisplayEnds[i] += delta;
    }
    FBreaksLine = SIZE_MAX;
    if (FLongestValid) {
        NoteWidth(SlotText(slot));
        NoteWidth(SlotText(slot + 1));
    }
}

void LineBuffer::Remove(std::size_t Start, std::size_t End) {
    const std::size_t length = TextLength();
    Start = OutsideLineBreak(std::min(Start, length));
    End = OutsideLineBreak(std::min(End, length));
    if (Start >= End)
        return;
    if (FOnRemoving)
        FOnRemoving(Start, End);
    const std::size_t la = LineOf(Start);
    if (End == length) {
        if (Start == LineStart(la))
            return Truncate(la);
        End = length - 2;
        if (Start >= End)
            return;
    }
    const std::size_t lb = LineOf(End);
    const std::size_t a = FFirst + la;
    const std::size_t b = FFirst + lb;
    const std::size_t d = b - a;
    const std::uint64_t removed = End - Start;
    const std::uint64_t oldCount = FLayoutValid ? FDisplayEnds[b] - DisplayBefore(a) : 0;
    // Lines la to lb become one: la's characters before Start and lb's from End on. Whichever
    // side of the removal is shorter moves.
    if (Start <= length - End) {
        char* head = At(FStarts[FFirst]);
        std::memmove(head + removed, head, Start);
        for (std::size_t i = a + 1; i-- > FFirst;)
            FStarts[i + d] = FStarts[i] + removed;
        if (FLayoutValid) {
            const std::uint64_t delta = oldCount - CountDisplayLines(SlotText(b));
            for (std::size_t i = a; i-- > FFirst;)
                FDisplayEnds[i + d] = FDisplayEnds[i] + delta;
            FDisplayBase += delta;
        }
        FFirst += d;
    } else {
        char* at = At(FStarts[FFirst] + Start);
        std::memmove(at, at + removed, length - End);
        FEnd -= removed;
        for (std::size_t i = b + 1; i < FStarts.size(); ++i)
            FStarts[i] -= removed;
        const auto from = static_cast<std::ptrdiff_t>(a) + 1;
        const auto to = static_cast<std::ptrdiff_t>(b) + 1;
        FStarts.erase(FStarts.begin() + from, FStarts.begin() + to);
        if (FLayoutValid) {
            const std::uint64_t count = CountDisplayLines(SlotText(a));
            const std::uint64_t delta = oldCount - count;
            for (std::size_t i = b + 1; i < FDisplayEnds.size(); ++i)
                FDisplayEnds[i] -= delta;
            FDisplayEnds[a] = DisplayBefore(a) + count;
        }
        FDisplayEnds.erase(FDisplayEnds.begin() + from, FDisplayEnds.begin() + to);
    }
    FBreaksLine = SIZE_MAX;
    FLongestValid = false;
    Compact();
}

void LineBuffer::Truncate(std::size_t Line) {
    const std::size_t slot = FFirst + Line;
    FEnd = FStarts[slot];
    FStarts.resize(slot);
    FDisplayEnds.resize(slot);
    FBreaksLine = SIZE_MAX;
    FLongestValid = false;
    if (LineCount() == 0)
        ResetEmpty();
}

void LineBuffer::ResetEmpty() {
    FStarts.clear();
    FDisplayEnds.clear();
    FFirst = 0;
    FEnd = FOrigin;
    FDisplayBase = SumOrigin;
    FBreaksLine = SIZE_MAX;
    FLongestWidth = 0;
    FLongestValid = true;
}

void LineBuffer::Clear() {
    FBytes.reset();
    FAllocated = 0;
    FOrigin = 0;
    ResetEmpty();
    FStarts.shrink_to_fit();
    FDisplayEnds.shrink_to_fit();
}

std::uint64_t LineBuffer::DisplayBefore(std::size_t Slot) const {
    return Slot == FFirst ? FDisplayBase : FDisplayEnds[Slot - 1];
}

void LineBuffer::ApplyLayout() const {
    if (FLayoutValid)
        return;
    std::uint64_t sum = FDisplayBase;
    for (std::size_t slot = FFirst; slot < FStarts.size(); ++slot) {
        sum += CountDisplayLines(SlotText(slot));
        FDisplayEnds[slot] = sum;
    }
    FLayoutValid = true;
}

std::size_t LineBuffer::CountDisplayLines(std::string_view Text) const {
    if (FWordWrap && Utf8Text(Text)) {
        FUtf8->Breaks(Text, FWidthLimit, FAdvances, FUtf8Breaks);
        return FUtf8Breaks.size();
    }
    if (!FWordWrap || Text.size() <= FFitChars)
        return 1;
    std::size_t count = 0;
    for (std::size_t p = 0; p < Text.size(); p = WrapEnd(Text, p))
        ++count;
    return count;
}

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
    return std::max(stop, Begin + 1);
}

const std::vector<std::size_t>& LineBuffer::BreaksOf(std::size_t Line) const {
    if (FBreaksLine == Line)
        return FBreaks;
    const std::string_view text = SlotText(FFirst + Line);
    FBreaks.assign(1, 0);
    if (FWordWrap && Utf8Text(text))
        FUtf8->Breaks(text, FWidthLimit, FAdvances, FBreaks);
    else if (FWordWrap && text.size() > FFitChars)
        for (std::size_t p = WrapEnd(text, 0); p < text.size(); p = WrapEnd(text, p))
            FBreaks.push_back(p);
    FBreaksLine = Line;
    return FBreaks;
}

std::size_t LineBuffer::DisplayCount() const {
    ApplyLayout();
    return LineCount() ? static_cast<std::size_t>(FDisplayEnds.back() - FDisplayBase) : 0;
}

std::size_t LineBuffer::FirstDisplayLineOf(std::size_t Line) const {
    ApplyLayout();
    return static_cast<std::size_t>(DisplayBefore(FFirst + Line) - FDisplayBase);
}

std::size_t LineBuffer::DisplayLinesOf(std::size_t Line) const {
    ApplyLayout();
    const std::size_t slot = FFirst + Line;
    return static_cast<std::size_t>(FDisplayEnds[slot] - DisplayBefore(slot));
}

LineBuffer::TDisplayLine LineBuffer::DisplayLine(std::size_t Index) const {
    ApplyLayout();
    const std::uint64_t sum = FDisplayBase + Index;
    // The last display line, which output asks for after every line added, needs no search.
    const std::size_t slot =
        sum + 1 == FDisplayEnds.back()
            ? FDisplayEnds.size() - 1
            : static_cast<std::size_t>(
                  std::upper_bound(FDisplayEnds.begin() + static_cast<std::ptrdiff_t>(FFirst),
                                   FDisplayEnds.end(), sum) -
                  FDisplayEnds.begin());
    const std::size_t line = slot - FFirst;
    const std::uint64_t before = DisplayBefore(slot);
    const std::size_t segment = static_cast<std::size_t>(sum - before);
    const std::size_t length = SlotText(slot).size();
    if (FDisplayEnds[slot] - before == 1)
        return {line, LineStart(line), length, true};
    const std::vector<std::size_t>& breaks = BreaksOf(line);
    const std::size_t begin = breaks[segment];
    const bool last = segment + 1 == breaks.size();
    const std::size_t end = last ? length : breaks[segment + 1];
    return {line, LineStart(line) + begin, end - begin, last};
}

std::string_view LineBuffer::DisplayText(const TDisplayLine& Line) const {
    return {At(FStarts[FFirst] + Line.Start), Line.Length};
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
    if (AtLineEnd && segment > 0 && breaks[segment] == offset)
        --segment;
    return first + segment;
}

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
    for (std::size_t index = Count; index-- > first;)
        DeleteDisplayLine(index);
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

void LineBuffer::NoteWidth(std::string_view Text) const {
    if (static_cast<double>(Text.size()) * FMaxAdvance > FLongestWidth || Utf8Text(Text))
        FLongestWidth = std::max(FLongestWidth, TextWidth(Text));
}

double LineBuffer::LongestLineWidth() const {
    if (!FLongestValid) {
        FLongestWidth = 0;
        for (std::size_t slot = FFirst; slot < FStarts.size(); ++slot)
            NoteWidth(SlotText(slot));
        FLongestValid = true;
    }
    return FLongestWidth;
}

} // namespace vcl
