/*
 * Measures UTF-8 text and finds the byte offsets where it wraps at a width limit. Text is first
 * split into FChars, then widths and breaks are worked out on those characters. FChars and the
 * cached advances are changed even by const methods, so one object must not be used from two
 * threads at once.
 */
#include "Utf8Layout.h"

namespace vcl {

namespace {

// Lines are decoded this many bytes at a time, and twice as many each time that is too few.
constexpr std::size_t FirstWindow = 256;

} // namespace

void Utf8Layout::SetMeasure(TMeasure Measure) {
    FMeasure = std::move(Measure);
    // The cached advances came from the previous measure.
    FPages.clear();
}

// Advances are cached in pages of 256 codes, allocated on demand: U+20AC is slot 0xAC of page
// 0x20. A negative entry means not measured yet. Without a measure each character is 1 wide.
double Utf8Layout::Measured(char32_t Code) const {
    if (!FMeasure)
        return 1;
    const std::size_t page = Code >> 8;
    if (page >= FPages.size())
        FPages.resize(page + 1);
    if (!FPages[page]) {
        FPages[page] = std::make_unique<TPage>();
        FPages[page]->fill(-1);
    }
    double& advance = (*FPages[page])[Code & 0xFF];
    if (advance < 0)
        advance = FMeasure(Code);
    return advance;
}

double Utf8Layout::TextWidth(std::string_view Text, const TCharAdvances& Bytes) const {
    FChars.clear();
    SplitUtf8(Text, FChars);
    return BrokenTextWidth(Bytes);
}

double Utf8Layout::BrokenTextWidth(const TCharAdvances& Bytes) const {
    double width = 0;
    for (const TUtf8Char& c : FChars)
        width += Advance(c, Bytes);
    return width;
}

// Returns the index just past the line starting at Begin, or SIZE_MAX if more text is needed to
// decide. With a limit of 3 and characters 1 wide, "ab cd" breaks after the space at 3, and "abcd"
// breaks inside the word at 3.
std::size_t Utf8Layout::EndIn(std::size_t Begin, double WidthLimit, const TCharAdvances& Bytes,
                              bool Whole) const {
    const std::size_t count = FChars.size();
    std::size_t stop = Begin; // the first character that does not fit
    double x = 0;
    while (stop < count && (x += Advance(FChars[stop], Bytes)) <= WidthLimit)
        ++stop;
    if (stop == count)
        return Whole ? count : SIZE_MAX;
    // Spaces that do not fit stay on this line, so "abc d" at a limit of 3 breaks at 4. If they
    // reach the end of a partial window, more may follow.
    if (FChars[stop].Code == ' ') {
        while (stop < count && FChars[stop].Code == ' ')
            ++stop;
        return stop == count && !Whole ? SIZE_MAX : stop;
    }
    std::size_t afterSpace = stop;
    while (afterSpace > Begin && FChars[afterSpace - 1].Code != ' ')
        --afterSpace;
    if (afterSpace > Begin)
        return afterSpace;
    // Takes at least one character even if it is too wide, or callers would loop without
    // advancing.
    return std::max(stop, Begin + 1);
}

std::size_t Utf8Layout::WrapEnd(std::string_view Text, std::size_t Begin, double WidthLimit,
                                const TCharAdvances& Bytes) const {
    const std::size_t n = Text.size();
    for (std::size_t window = FirstWindow;; window *= 2) {
        // The window is cut back to a character's start so that no sequence is split. Once it
        // reaches the end of the text, EndIn gets Whole as true and must give an answer, which
        // ends the loop.
        const std::size_t end = Begin + window >= n ? n : Utf8CharStart(Text, Begin + window);
        FChars.clear();
        SplitUtf8(Text.substr(Begin, end - Begin), FChars);
        const std::size_t stop = EndIn(0, WidthLimit, Bytes, end == n);
        if (stop == SIZE_MAX)
            continue;
        std::size_t at = Begin;
        for (std::size_t i = 0; i < stop; ++i)
            at += FChars[i].Length;
        return at;
    }
}

// Out receives the byte offset where each line starts, so it begins with 0 even for empty text,
// and the end of the text is not added.
void Utf8Layout::Breaks(std::string_view Text, double WidthLimit, const TCharAdvances& Bytes,
                        std::vector<std::size_t>& Out) const {
    FChars.clear();
    SplitUtf8(Text, FChars);
    Out.assign(1, 0);
    std::size_t at = 0;
    for (std::size_t begin = 0, end; begin < FChars.size(); begin = end) {
        end = EndIn(begin, WidthLimit, Bytes, true);
        for (std::size_t i = begin; i < end; ++i)
            at += FChars[i].Length;
        if (end < FChars.size())
            Out.push_back(at);
    }
}

} // namespace vcl
