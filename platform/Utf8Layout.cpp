#include <vcl/Utf8Layout.h>

namespace vcl {

namespace {

// Lines are decoded this many bytes at a time, and twice as many each time that is too few.
constexpr std::size_t FirstWindow = 256;

} // namespace

void Utf8Layout::SetMeasure(TMeasure Measure) {
    FMeasure = std::move(Measure);
    FPages.clear();
}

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
    double width = 0;
    for (const TUtf8Char& c : FChars)
        width += Advance(c, Bytes);
    return width;
}

std::size_t Utf8Layout::WrapEnd(std::string_view Text, std::size_t Begin, double WidthLimit,
                                const TCharAdvances& Bytes) const {
    const std::size_t n = Text.size();
    for (std::size_t window = FirstWindow;; window *= 2) {
        const std::size_t end = Begin + window >= n ? n : Utf8CharStart(Text, Begin + window);
        const bool whole = end == n;
        FChars.clear();
        SplitUtf8(Text.substr(Begin, end - Begin), FChars);
        const std::size_t count = FChars.size();
        // The first character that does not fit, and the byte where it starts.
        std::size_t stop = 0;
        std::size_t stopByte = Begin;
        double x = 0;
        while (stop < count && (x += Advance(FChars[stop], Bytes)) <= WidthLimit)
            stopByte += FChars[stop++].Length;
        if (stop == count) {
            if (whole)
                return n;
            continue;
        }
        if (FChars[stop].Code == ' ') {
            while (stop < count && FChars[stop].Code == ' ')
                stopByte += FChars[stop++].Length;
            if (stop == count && !whole)
                continue;
            return stopByte;
        }
        std::size_t afterSpace = stop;
        std::size_t afterSpaceByte = stopByte;
        while (afterSpace > 0 && FChars[afterSpace - 1].Code != ' ')
            afterSpaceByte -= FChars[--afterSpace].Length;
        if (afterSpace > 0)
            return afterSpaceByte;
        return stop > 0 ? stopByte : Begin + FChars[0].Length;
    }
}

} // namespace vcl
