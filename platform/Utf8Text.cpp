#include <vcl/Utf8Text.h>

#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace vcl {

namespace {

constexpr char32_t Replacement = 0xFFFD;

std::uint8_t EncodedLength(char32_t Code) {
    return Code < 0x80 ? 1 : Code < 0x800 ? 2 : Code < 0x10000 ? 3 : 4;
}

// Appends the characters that Decoded holds for the bytes Run; returns the bytes accounted for.
// ASCII bytes are characters of their own. Qt's decoder gives one U+FFFD for each byte that is
// part of no valid sequence, and every valid sequence its shortest form; so a U+FFFD stands for
// one byte unless the bytes there encode U+FFFD itself.
std::size_t MapDecoded(std::string_view Run, const QChar* Decoded, const QChar* End,
                       std::vector<TUtf8Char>& Out) {
    std::size_t at = 0;
    for (const QChar* p = Decoded; p < End && at < Run.size(); ++p) {
        char32_t code = p->unicode();
        if (code < 0x80) {
            Out.push_back({code, 1});
            ++at;
            continue;
        }
        if (p->isHighSurrogate() && p + 1 < End && (p + 1)->isLowSurrogate()) {
            code = QChar::surrogateToUcs4(*p, *(p + 1));
            ++p;
        }
        std::uint8_t length = EncodedLength(code);
        if (code == Replacement && Run.substr(at, 3) != "\xEF\xBF\xBD")
            length = 1;
        length = static_cast<std::uint8_t>(std::min<std::size_t>(length, Run.size() - at));
        Out.push_back({code, length});
        at += length;
    }
    return at;
}

// Decodes Run with Decoder into Out; returns the bytes accounted for.
std::size_t DecodeRun(QStringDecoder& Decoder, std::string_view Run, std::vector<TUtf8Char>& Out) {
    const QByteArrayView bytes(Run.data(), static_cast<qsizetype>(Run.size()));
    QVarLengthArray<QChar, 512> decoded(Decoder.requiredSpace(bytes.size()));
    const QChar* end = Decoder.appendToBuffer(decoded.data(), bytes);
    return MapDecoded(Run, decoded.data(), end, Out);
}

// A leading byte order mark is a character like any other here.
constexpr auto DecoderFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

constexpr std::uint64_t HighBits = 0x8080808080808080u;

bool BeyondAscii(char C) {
    return static_cast<unsigned char>(C) >= 0x80;
}

// Whether a byte of the 8 from At is beyond ASCII.
bool WordBeyondAscii(const char* At) {
    std::uint64_t word;
    std::memcpy(&word, At, 8);
    return (word & HighBits) != 0;
}

} // namespace

bool IsAscii(std::string_view Text) {
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= Text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, Text.data() + i, 8);
        high |= word;
    }
    for (; i < Text.size(); ++i)
        high |= static_cast<unsigned char>(Text[i]);
    return (high & HighBits) == 0;
}

std::size_t FirstBeyondAscii(std::string_view Text, std::size_t From) {
    std::size_t i = From;
    while (i + 8 <= Text.size() && !WordBeyondAscii(Text.data() + i))
        i += 8;
    for (; i < Text.size(); ++i)
        if (BeyondAscii(Text[i]))
            return i;
    return std::string_view::npos;
}

std::size_t LastBeyondAscii(std::string_view Text) {
    std::size_t end = Text.size();
    while (end >= 8 && !WordBeyondAscii(Text.data() + end - 8))
        end -= 8;
    while (end-- > 0)
        if (BeyondAscii(Text[end]))
            return end;
    return std::string_view::npos;
}

void SplitUtf8(std::string_view Text, std::vector<TUtf8Char>& Out) {
    // Stateless, so one decoder serves every call.
    thread_local QStringDecoder decoder(QStringConverter::Utf8, DecoderFlags);
    DecodeRun(decoder, Text, Out);
}

std::size_t Utf8CharStart(std::string_view Text, std::size_t Position) {
    // A valid sequence that holds Position starts at most 3 bytes before it, with a lead byte,
    // which no other sequence can hold; so it is found by decoding from there.
    if (Position >= Text.size())
        return Position;
    std::vector<TUtf8Char> first;
    for (std::size_t back = 1; back <= 3 && back <= Position; ++back) {
        first.clear();
        SplitUtf8(Text.substr(Position - back, 4), first);
        if (first.front().Length > back)
            return Position - back;
    }
    return Position;
}

std::size_t Utf8CharEnd(std::string_view Text, std::size_t Position) {
    const std::size_t start = Utf8CharStart(Text, Position);
    if (start == Position)
        return Position;
    std::vector<TUtf8Char> first;
    SplitUtf8(Text.substr(start, 4), first);
    return start + first.front().Length;
}

std::size_t Utf8FinishedLength(std::string_view Text) {
    // A sequence still to come has at most 3 of its bytes at the end.
    const std::string_view tail = Text.substr(Text.size() - std::min<std::size_t>(3, Text.size()));
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    std::vector<TUtf8Char> chars;
    const std::size_t finished = DecodeRun(decoder, tail, chars);
    return Text.size() - (tail.size() - finished);
}

} // namespace vcl
