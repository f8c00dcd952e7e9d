#include "AnsiText.h"

#include <algorithm>

namespace vcl {

namespace {

constexpr char Bell = '\x07';

bool InRange(char C, int Low, int High) {
    const auto byte = static_cast<unsigned char>(C);
    return byte >= Low && byte <= High;
}

// Parameters past this are unknown anyway; saturating keeps a huge one from wrapping into a
// known one.
constexpr unsigned MaxParameter = 65535;

// The numbers between semicolons; an empty one is 0, one with a colon (sub-parameters) is
// unknown, which MaxParameter stands for.
std::vector<unsigned> SgrParameters(std::string_view Text) {
    std::vector<unsigned> parameters;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = std::min(Text.find(';', at), Text.size());
        unsigned value = 0;
        for (std::size_t i = at; i < end; ++i)
            value = Text[i] >= '0' && Text[i] <= '9'
                        ? std::min(MaxParameter, value * 10 + static_cast<unsigned>(Text[i] - '0'))
                        : MaxParameter;
        parameters.push_back(value);
        if (end == Text.size())
            return parameters;
        at = end + 1;
    }
}

// The colour of 38 or 48 at Parameters[I]: 5;n or 2;r;g;b after it. Moves I to its last
// parameter; leaves Color alone when the form is unknown or a value out of range.
void ExtendedColor(const std::vector<unsigned>& Parameters, std::size_t& I, TAnsiColor& Color) {
    const std::size_t left = Parameters.size() - I - 1;
    if (left >= 2 && Parameters[I + 1] == 5) {
        if (Parameters[I + 2] <= 255)
            Color = TAnsiColor::FromIndex(static_cast<std::uint8_t>(Parameters[I + 2]));
        I += 2;
    } else if (left >= 4 && Parameters[I + 1] == 2) {
        if (std::all_of(Parameters.begin() + static_cast<std::ptrdiff_t>(I) + 2,
                        Parameters.begin() + static_cast<std::ptrdiff_t>(I) + 5,
                        [](unsigned v) { return v <= 255; }))
            Color = TAnsiColor::FromRgb(static_cast<std::uint8_t>(Parameters[I + 2]),
                                        static_cast<std::uint8_t>(Parameters[I + 3]),
                                        static_cast<std::uint8_t>(Parameters[I + 4]));
        I += 4;
    } else {
        // An unknown form: what follows cannot be told from its values.
        I = Parameters.size();
    }
}

void ApplySgr(std::string_view ParameterText, TAnsiStyle& Style) {
    const std::vector<unsigned> parameters = SgrParameters(ParameterText);
    const auto set = [&](TAnsiAttribute A, bool On) {
        Style.Attributes =
            static_cast<std::uint8_t>(On ? Style.Attributes | A : Style.Attributes & ~A);
    };
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const unsigned p = parameters[i];
        if (p == 0)
            Style = TAnsiStyle{};
        else if (p == 1 || p == 22)
            set(aaBold, p == 1);
        else if (p == 3 || p == 23)
            set(aaItalic, p == 3);
        else if (p == 4 || p == 24)
            set(aaUnderline, p == 4);
        else if (p == 7 || p == 27)
            set(aaInverse, p == 7);
        else if (p >= 30 && p <= 37)
            Style.Foreground = TAnsiColor::FromIndex(static_cast<std::uint8_t>(p - 30));
        else if (p >= 90 && p <= 97)
            Style.Foreground = TAnsiColor::FromIndex(static_cast<std::uint8_t>(p - 90 + 8));
        else if (p == 39)
            Style.Foreground = TAnsiColor{};
        else if (p >= 40 && p <= 47)
            Style.Background = TAnsiColor::FromIndex(static_cast<std::uint8_t>(p - 40));
        else if (p >= 100 && p <= 107)
            Style.Background = TAnsiColor::FromIndex(static_cast<std::uint8_t>(p - 100 + 8));
        else if (p == 49)
            Style.Background = TAnsiColor{};
        else if (p == 38)
            ExtendedColor(parameters, i, Style.Foreground);
        else if (p == 48)
            ExtendedColor(parameters, i, Style.Background);
    }
}

// Where the escape sequence at Bytes[At] (an ESC) ends: the index after it, or the index of
// the byte that broke it. SGR parameters, when it is an SGR sequence, go to Sgr.
std::size_t SequenceEnd(std::string_view Bytes, std::size_t At, std::string_view& Sgr,
                        bool& IsSgr) {
    IsSgr = false;
    const std::size_t size = Bytes.size();
    if (At + 1 >= size)
        return size;
    const char kind = Bytes[At + 1];
    if (kind == '[') {
        std::size_t i = At + 2;
        while (i < size && InRange(Bytes[i], 0x30, 0x3F))
            ++i;
        const std::size_t parametersEnd = i;
        while (i < size && InRange(Bytes[i], 0x20, 0x2F))
            ++i;
        if (i == size || !InRange(Bytes[i], 0x40, 0x7E))
            return i;
        const std::string_view parameters = Bytes.substr(At + 2, parametersEnd - At - 2);
        // A leading <, =, > or ? makes it a private sequence, whatever its final byte.
        IsSgr = Bytes[i] == 'm' && parametersEnd == i &&
                (parameters.empty() || !InRange(parameters.front(), 0x3C, 0x3F));
        Sgr = parameters;
        return i + 1;
    }
    if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
        for (std::size_t i = At + 2; i < size; ++i) {
            if (Bytes[i] == Bell)
                return i + 1;
            if (Bytes[i] == AnsiEscape)
                return i + 1 < size && Bytes[i + 1] == '\\' ? i + 2 : i;
        }
        return size;
    }
    std::size_t i = At + 1;
    while (i < size && InRange(Bytes[i], 0x20, 0x2F))
        ++i;
    if (i < size && InRange(Bytes[i], 0x30, 0x7E))
        return i + 1;
    return i;
}

bool IsContinuation(char C) {
    return (static_cast<unsigned char>(C) & 0xC0) == 0x80;
}

// The bytes a UTF-8 sequence that starts with Lead takes, 0 for a byte that starts none.
std::size_t SequenceLength(char Lead) {
    const auto byte = static_cast<unsigned char>(Lead);
    return byte >= 0xC2 && byte <= 0xDF   ? 2
           : byte >= 0xE0 && byte <= 0xEF ? 3
           : byte >= 0xF0 && byte <= 0xF4 ? 4
                                          : 0;
}

// Where the character that Text ends in the middle of starts, or Text's size.
std::size_t UnfinishedCharacter(std::string_view Text) {
    std::size_t start = Text.size();
    while (start > 0 && Text.size() - start < 3 && IsContinuation(Text[start - 1]))
        --start;
    if (start == 0)
        return Text.size();
    --start;
    const std::size_t length = SequenceLength(Text[start]);
    return length > Text.size() - start ? start : Text.size();
}

// Turns each byte of the character cut off at the end of Line's text into U+FFFD, moving the
// runs that start among them along.
void ReplaceUnfinishedCharacter(TAnsiLine& Line) {
    static constexpr std::string_view Replacement = "\xEF\xBF\xBD";
    const std::size_t start = UnfinishedCharacter(Line.Text);
    const std::size_t cut = Line.Text.size() - start;
    if (cut == 0)
        return;
    for (TAnsiRun& run : Line.Runs)
        if (run.Start > start)
            run.Start = start + (run.Start - start) * Replacement.size();
    Line.Text.resize(start);
    for (std::size_t i = 0; i < cut; ++i)
        Line.Text += Replacement;
}

} // namespace

TAnsiLine ParseAnsiLine(std::string_view Bytes, TTextEncoding Encoding) {
    TAnsiLine line;
    line.Text.reserve(Bytes.size());
    TAnsiStyle style;
    std::size_t at = 0;
    while (at < Bytes.size()) {
        const std::size_t escape = std::min(Bytes.find(AnsiEscape, at), Bytes.size());
        line.Text.append(Bytes.substr(at, escape - at));
        if (escape == Bytes.size())
            break;
        std::string_view sgr;
        bool isSgr = false;
        at = SequenceEnd(Bytes, escape, sgr, isSgr);
        if (Encoding == teUtf8 && at < Bytes.size() && IsContinuation(Bytes[at]))
            ReplaceUnfinishedCharacter(line);
        if (!isSgr)
            continue;
        ApplySgr(sgr, style);
        const std::size_t start = line.Text.size();
        if (!line.Runs.empty() && line.Runs.back().Start == start)
            line.Runs.pop_back();
        const TAnsiStyle& before = line.Runs.empty() ? TAnsiStyle{} : line.Runs.back().Style;
        if (style != before)
            line.Runs.push_back({start, style});
    }
    // A style set at the very end shows on nothing.
    if (!line.Runs.empty() && line.Runs.back().Start == line.Text.size())
        line.Runs.pop_back();
    return line;
}

} // namespace vcl
