#pragma once

#include <vcl/FlagSet.h>
#include <vcl/TextEncoding.h>

#include <QRegularExpression>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vcl {

class LineBuffer;

enum TFindOption { foBackward, foMatchCase, foWholeWord, foRegularExpression };
using TFindOptions = TFlagSet<TFindOption>;
enum class TFindDirection { Forward, Backward };

// A match in a buffer's text, in text positions.
struct TTextMatch {
    std::size_t Start = 0;
    std::size_t Length = 0;
    bool operator==(const TTextMatch&) const = default;
};

// A match in one line, in byte offsets from the line's start.
struct TLineMatch {
    std::size_t Start = 0;
    std::size_t End = 0;
};

// What a find looks for, matched on the characters that the bytes stand for in an encoding:
// plain text (foMatchCase compares characters as they are, else by Unicode's case folding,
// within Latin-1 under teLatin1) or a QRegularExpression (foRegularExpression); foWholeWord
// takes only matches with no letter, digit or underscore just before or after them. A match
// lies within one line and never splits a character; an empty one is never taken.
//
// Plain text is found by a scan of the stored bytes; the characters are decoded only for a
// regular expression, and under UTF-8 without foMatchCase for lines beyond ASCII.
class TextSearch {
public:
    // Raises vcl::Exception with Qt's message when Text is not a valid regular expression.
    TextSearch(const QString& Text, TFindOptions Options, TTextEncoding Encoding);

    // The first match in Line that starts at byte From or later.
    std::optional<TLineMatch> FirstInLine(std::string_view Line, std::size_t From) const;
    // The matches in Line one after the other, each looked for from the end of the one before.
    std::size_t CountInLine(std::string_view Line) const;
    // The last of those matches that starts before byte Before.
    std::optional<TLineMatch> LastInLine(std::string_view Line, std::size_t Before) const;

    // The first match that starts at From or after it, else the first from the start.
    std::optional<TTextMatch> Next(const LineBuffer& Buffer, std::size_t From) const;
    // The last match that starts before Before, else the last one before the end.
    std::optional<TTextMatch> Previous(const LineBuffer& Buffer, std::size_t Before) const;

private:
    struct TDecoded;
    // Whether Line is searched as bytes rather than as decoded characters.
    bool ByteSearched(std::string_view Line) const;
    std::optional<TLineMatch> BytesIn(std::string_view Line, std::size_t From) const;
    std::optional<TLineMatch> CharactersIn(std::string_view Line, std::size_t From) const;
    // The byte offset of the needle at or after From, or npos.
    std::size_t ScanBytes(std::string_view Line, std::size_t From) const;
    bool WordAround(std::string_view Line, std::size_t Start, std::size_t End) const;

    TTextEncoding FEncoding;
    bool FWholeWord = false;
    bool FNeverMatches = false;
    // Plain text: the needle's bytes, folded when case does not count, and the fold and the
    // skip per byte for the scan (a Horspool search, which beats memmem on short lines).
    std::string FNeedle;
    std::array<unsigned char, 256> FFold{};
    std::array<std::size_t, 256> FSkip{};
    // Lines beyond ASCII searched by characters, and whether a line of ASCII can match at all.
    bool FDecodeBeyondAscii = false;
    bool FAsciiLinesMatch = true;
    QString FText;
    Qt::CaseSensitivity FCase = Qt::CaseSensitive;
    std::optional<QRegularExpression> FExpression;
};

} // namespace vcl
