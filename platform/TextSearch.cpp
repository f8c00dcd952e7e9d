#include <vcl/TextSearch.h>

#include "BudgetedExpression.h"
#include "LineEnd.h"

#include <vcl/SysUtils.h>
#include <vcl/TextCodec.h>
#include <vcl/Utf8Text.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace vcl {

namespace {

constexpr std::size_t NotFound = std::string_view::npos;

bool IsWordCharacter(char32_t Code) {
    return Code == '_' || QChar::isLetterOrNumber(Code);
}

bool IsAsciiText(const QString& Text) {
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

// A line's characters as a QString, with the byte offset where each of its UTF-16 units
// starts (and the line's length after the last).
struct TextSearch::TDecoded {
    TDecoded(std::string_view Line, TTextEncoding Encoding) {
        if (Encoding == teLatin1) {
            Text = DecodeText(Line, teLatin1);
            return;
        }
        std::vector<TUtf8Char> characters;
        SplitUtf8(Line, characters);
        Text.reserve(static_cast<qsizetype>(characters.size()));
        Offsets.reserve(characters.size() + 1);
        std::size_t at = 0;
        for (const TUtf8Char& c : characters) {
            const char32_t code[] = {c.Code};
            const QString units = QString::fromUcs4(code, 1);
            for (qsizetype i = 0; i < units.size(); ++i)
                Offsets.push_back(at);
            Text += units;
            at += c.Length;
        }
        Offsets.push_back(at);
    }
    // Under Latin-1 the offsets are the indexes themselves.
    std::size_t ByteOf(qsizetype Index) const {
        return Offsets.empty() ? static_cast<std::size_t>(Index)
                               : Offsets[static_cast<std::size_t>(Index)];
    }
    qsizetype IndexOf(std::size_t Byte) const {
        if (Offsets.empty())
            return static_cast<qsizetype>(std::min<std::size_t>(Byte, Text.size()));
        return std::lower_bound(Offsets.begin(), Offsets.end(), Byte) - Offsets.begin();
    }

    QString Text;
    std::vector<std::size_t> Offsets;
};

TextSearch::TextSearch(const QString& Text, TFindOptions Options, TTextEncoding Encoding)
    : FEncoding(Encoding)
    , FWholeWord(Options.Contains(foWholeWord))
    , FText(Text)
    , FCase(Options.Contains(foMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive) {
    FNeverMatches = Text.isEmpty();
    if (Options.Contains(foRegularExpression)) {
        FExpression = std::make_unique<BudgetedExpression>(Text, FCase == Qt::CaseInsensitive);
        return;
    }
    const bool matchCase = FCase == Qt::CaseSensitive;
    ByteFinder::TFold fold;
    for (std::size_t c = 0; c < fold.size(); ++c)
        fold[c] = static_cast<unsigned char>(c);
    std::string needle;
    if (Encoding == teLatin1) {
        const bool latin1 =
            std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
        FNeverMatches = FNeverMatches || !latin1;
        if (!matchCase)
            for (std::size_t c = 0; c < fold.size(); ++c) {
                const char16_t folded = QChar(static_cast<char16_t>(c)).toCaseFolded().unicode();
                if (folded <= 0xFF)
                    fold[c] = static_cast<unsigned char>(folded);
            }
        needle = EncodeText(Text, teLatin1);
    } else if (matchCase) {
        // UTF-8 is self-synchronising: the bytes of a whole character match only where a
        // character starts. U+FFFD also stands for bytes outside any sequence, which only
        // decoding tells.
        needle = Text.toStdString();
        FDecodeBeyondAscii = Text.contains(QChar::ReplacementCharacter);
    } else {
        // Lines beyond ASCII are folded by Unicode's rules; a line of ASCII folds to ASCII, so
        // it holds a match only of a needle that folds to ASCII.
        FDecodeBeyondAscii = true;
        const QString folded = Text.toCaseFolded();
        FAsciiLinesMatch = IsAsciiText(folded);
        for (std::size_t c = 'A'; c <= 'Z'; ++c)
            fold[c] = static_cast<unsigned char>(c - 'A' + 'a');
        needle = folded.toStdString();
    }
    for (char& c : needle)
        c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
    // Lines hold no line breaks, so a scan over whole lines never finds one across a line end.
    FNeverMatches = FNeverMatches || needle.find_first_of("\r\n") != std::string::npos;
    FNeedle = ByteFinder(std::move(needle), fold);
}

TextSearch::~TextSearch() = default;
TextSearch::TextSearch(TextSearch&&) noexcept = default;

bool TextSearch::ByteSearched(std::string_view Line) const {
    return !FDecodeBeyondAscii || IsAscii(Line);
}

std::optional<TLineMatch> TextSearch::FirstInLine(std::string_view Line, std::size_t From) const {
    if (FNeverMatches || From > Line.size())
        return std::nullopt;
    if (!FExpression && ByteSearched(Line))
        return BytesIn(Line, From);
    return CharactersIn(Line, From);
}

std::optional<TLineMatch> TextSearch::BytesIn(std::string_view Text, std::size_t From) const {
    // Only lines of ASCII come here when the needle is folded beyond it.
    if (!FAsciiLinesMatch)
        return std::nullopt;
    for (std::size_t at = FNeedle.First(Text, From); at != NotFound;
         at = FNeedle.First(Text, at + 1)) {
        const std::size_t end = at + FNeedle.Size();
        // Line ends are no word characters: the text around the match need not be cut to its line.
        if (!FWholeWord || !WordAround(Text, at, end))
            return TLineMatch{at, end};
    }
    return std::nullopt;
}

std::optional<TLineMatch> TextSearch::CharactersIn(std::string_view Line, std::size_t From) const {
    const TDecoded decoded(Line, FEncoding);
    const QString& text = decoded.Text;
    for (qsizetype at = decoded.IndexOf(From); at <= text.size();) {
        qsizetype start = 0;
        qsizetype end = 0;
        if (FExpression) {
            const auto match = FExpression->Match(text, at);
            if (!match)
                return std::nullopt;
            std::tie(start, end) = *match;
        } else {
            start = text.indexOf(FText, at, FCase);
            if (start < 0)
                return std::nullopt;
            end = start + FText.size();
        }
        const TLineMatch found{decoded.ByteOf(start), decoded.ByteOf(end)};
        if (end > start && (!FWholeWord || !WordAround(Line, found.Start, found.End)))
            return found;
        // On from the next character.
        at = start + (start + 1 < text.size() && text[start].isHighSurrogate() ? 2 : 1);
    }
    return std::nullopt;
}

// Whether a word character stands just before Start or just after End.
bool TextSearch::WordAround(std::string_view Line, std::size_t Start, std::size_t End) const {
    const auto codeAt = [&](std::size_t Begin) -> char32_t {
        if (FEncoding == teLatin1)
            return static_cast<unsigned char>(Line[Begin]);
        std::vector<TUtf8Char> character;
        SplitUtf8(Line.substr(Begin, 4), character);
        return character.front().Code;
    };
    if (Start > 0) {
        const std::size_t before =
            FEncoding == teLatin1 ? Start - 1 : Utf8CharStart(Line, Start - 1);
        if (IsWordCharacter(codeAt(before)))
            return true;
    }
    return End < Line.size() && IsWordCharacter(codeAt(End));
}

std::optional<TLineMatch> TextSearch::LastInLine(std::string_view Line, std::size_t Before) const {
    std::optional<TLineMatch> last;
    for (auto match = FirstInLine(Line, 0); match && match->Start < Before;
         match = FirstInLine(Line, match->End))
        last = match;
    return last;
}

} // namespace vcl
