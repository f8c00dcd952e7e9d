/*
 * Measures UTF-8 text and decides where its lines wrap at a given width. Text is first split into
 * FChars; EndIn then adds up advances and picks a break by character index, and WrapEnd and Breaks
 * turn that index into byte offsets. The costlier Unicode boundaries are worked out only when
 * EndIn needs them, and are kept in FBreaks until the next Split. These buffers are shared by the
 * const methods too, so calls on one object must not overlap.
 */
#include "Utf8Layout.h"

#include <algorithm>

#include <QString>
#include <QTextBoundaryFinder>

namespace vcl {

namespace {

// Lines are decoded this many bytes at a time, and twice as many each time that is too few.
constexpr std::size_t FirstWindow = 256;

} // namespace

// The cached advances came from the old measure, so they are dropped with it.
void Utf8Layout::SetMeasure(TMeasure Measure) {
    FMeasure = std::move(Measure);
    FPages.clear();
}

double Utf8Layout::Measured(char32_t Code) const {
    if (!FMeasure)
        return 1;
    // Advances are cached in pages of 256 codes, made on first use, with -1 for a code not yet
    // measured. U+0416 is slot 0x16 of page 4.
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

void Utf8Layout::Split(std::string_view Text) const {
    FChars.clear();
    SplitUtf8(Text, FChars);
    // An empty FBreaks tells FindBreaks that this text's boundaries are still to be found.
    FBreaks.clear();
}

void Utf8Layout::FindBreaks() const {
    if (!FBreaks.empty())
        return;
    // Qt's finders count UTF-16 units: each character's first one maps back to it.
    QString text;
    text.reserve(static_cast<qsizetype>(FChars.size()));
    std::vector<std::size_t> charAt;
    charAt.reserve(FChars.size() * 2 + 1);
    for (std::size_t i = 0; i < FChars.size(); ++i) {
        const char32_t code = FChars[i].Code;
        if (QChar::requiresSurrogates(code)) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
            charAt.push_back(i);
        } else {
            text += QChar(static_cast<char16_t>(code));
        }
        charAt.push_back(i);
    }
    // The extra entry maps the end of the text. For a, U+1F600 and b the table is 0, 1, 1, 2, 3,
    // so a boundary at unit 3 marks character 2.
    charAt.push_back(FChars.size());
    FBreaks.assign(FChars.size() + 1, 0);
    const auto mark = [&](QTextBoundaryFinder::BoundaryType Type, std::uint8_t Bit) {
        QTextBoundaryFinder finder(Type, text);
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
            FBreaks[charAt[static_cast<std::size_t>(at)]] |= Bit;
    };
    mark(QTextBoundaryFinder::Line, LineBreak);
    mark(QTextBoundaryFinder::Grapheme, ClusterStart);
}

double Utf8Layout::TextWidth(std::string_view Text, const TCharAdvances& Bytes) const {
    FChars.clear();
    SplitUtf8(Text, FChars);
    return BrokenTextWidth(Bytes);
}

// Takes the characters from FChars, so they must have been split beforehand.
double Utf8Layout::BrokenTextWidth(const TCharAdvances& Bytes) const {
    double width = 0;
    for (const TUtf8Char& c : FChars)
        width += Advance(c, Bytes);
    return width;
}

// Returns the index of the first character of the next line. Unless Whole is set, FChars is only
// the start of a longer text, and SIZE_MAX says that more of it is needed to decide.
std::size_t Utf8Layout::EndIn(std::size_t Begin, double WidthLimit, const TCharAdvances& Bytes,
                              bool Whole) const {
    const std::size_t count = FChars.size();
    std::size_t stop = Begin; // the first character that does not fit
    double x = 0;
    while (stop < count && (x += Advance(FChars[stop], Bytes)) <= WidthLimit)
        ++stop;
    if (stop == count)
        return Whole ? count : SIZE_MAX;
    // Spaces that overrun the limit stay on this line, so the next one does not begin with them.
    if (FChars[stop].Code == ' ') {
        while (stop < count && FChars[stop].Code == ' ')
            ++stop;
        return stop == count && !Whole ? SIZE_MAX : stop;
    }
    // Unicode's rules are asked only where they can differ from breaking after the last space
    // or inside the word: no character from U+1100 on (where ideographs and syllables begin)
    // since that space, and none from U+0300 on (where combining marks begin) to continue a
    // cluster at the break.
    std::size_t afterSpace = stop;
    while (afterSpace > Begin && FChars[afterSpace - 1].Code != ' ')
        --afterSpace;
    const bool breaksInside = std::any_of(FChars.begin() + static_cast<std::ptrdiff_t>(afterSpace),
                                          FChars.begin() + static_cast<std::ptrdiff_t>(stop) + 1,
                                          [](const TUtf8Char& C) { return C.Code >= 0x1100; });
    if (!breaksInside) {
        // With advances of 1 and a limit of 5, "one two" stops at w, index 5, and breaks at 4,
        // after the space.
        if (afterSpace > Begin)
            return afterSpace;
        // At least one character is taken even when it is wider than the limit; otherwise Breaks
        // would never advance.
        const std::size_t end = std::max(stop, Begin + 1);
        if (end >= count || FChars[end].Code < 0x300)
            return end;
    }
    FindBreaks();
    const auto breaksBefore = [&](std::size_t At) {
        // A line break opportunity counts only where a cluster starts too, so no cluster is cut in
        // two.
        return FChars[At - 1].Code == ' ' ||
               (FBreaks[At] & (LineBreak | ClusterStart)) == (LineBreak | ClusterStart);
    };
    std::size_t allowed = stop;
    while (allowed > Begin && !breaksBefore(allowed))
        --allowed;
    if (allowed > Begin)
        return allowed;
    // Inside the word: at the last cluster's start that fits, or after the first cluster.
    std::size_t end = stop;
    while (end > Begin && !(FBreaks[end] & ClusterStart))
        --end;
    if (end > Begin)
        return end;
    end = Begin + 1;
    while (end < count && !(FBreaks[end] & ClusterStart))
        ++end;
    // A cluster that reaches the end of a partial window may continue beyond it.
    return end == count && !Whole ? SIZE_MAX : end;
}

std::size_t Utf8Layout::WrapEnd(std::string_view Text, std::size_t Begin, double WidthLimit,
                                const TCharAdvances& Bytes) const {
    const std::size_t n = Text.size();
    for (std::size_t window = FirstWindow;; window *= 2) {
        // The window is cut at a character's start so that no sequence is split. Once it reaches
        // the end of the text EndIn gets Whole and always answers, which ends the loop: 600 bytes
        // take windows of 256, 512 and then all 600.
        const std::size_t end = Begin + window >= n ? n : Utf8CharStart(Text, Begin + window);
        Split(Text.substr(Begin, end - Begin));
        const std::size_t stop = EndIn(0, WidthLimit, Bytes, end == n);
        if (stop == SIZE_MAX)
            continue;
        std::size_t at = Begin;
        for (std::size_t i = 0; i < stop; ++i)
            at += FChars[i].Length;
        return at;
    }
}

void Utf8Layout::Breaks(std::string_view Text, double WidthLimit, const TCharAdvances& Bytes,
                        std::vector<std::size_t>& Out) const {
    Split(Text);
    // Out holds the byte offset where each line starts, so even empty text gives one entry, 0, and
    // the text's end is not listed. "one two" at a limit of 5 gives 0 and 4.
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
