#pragma once

#include <vcl/ByteFinder.h>
#include <vcl/Export.h>
#include <vcl/FlagSet.h>
#include <vcl/SysUtils.h>
#include <vcl/TextEncoding.h>

#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vcl {

class BudgetedExpression;
class LineBuffer;

// A regular expression's search gave up: the engine reached its limits on a line, or a find
// used up its time. The text may hold matches that were not found.
class TEXTCONSOLEKIT_EXPORT ESearchGaveUp : public Exception {
public:
    ESearchGaveUp()
        : Exception("The expression is too complex to search") {}
};

enum TFindOption { foBackward, foMatchCase, foWholeWord, foRegularExpression };
using TFindOptions = TFlagSet<TFindOption>;
enum class TFindDirection { Forward, Backward };

// A match in a buffer's text, in text positions.
struct TEXTCONSOLEKIT_EXPORT TTextMatch {
    std::size_t Start = 0;
    std::size_t Length = 0;
    bool operator==(const TTextMatch&) const = default;
};

// A match in one line, in byte offsets from the line's start.
struct TEXTCONSOLEKIT_EXPORT TLineMatch {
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
// regular expression, and under UTF-8 without foMatchCase for lines beyond ASCII. In a buffer
// (Next, Previous, CountInLines) the scan runs over whole pieces of the store at a time; only
// the lines that are decoded are taken one by one.
//
// A regular expression runs under a budget (see BudgetedExpression): a line that the engine
// gives up on raises ESearchGaveUp from any member, and Next and Previous raise it too once
// they have searched for FindBudget.
class TEXTCONSOLEKIT_EXPORT TextSearch {
public:
    // Raises vcl::Exception with the engine's message when Text is not a valid regular
    // expression.
    TextSearch(const QString& Text, TFindOptions Options, TTextEncoding Encoding);
    ~TextSearch();
    TextSearch(TextSearch&&) noexcept;

    static constexpr std::chrono::milliseconds FindBudget{1000};

    // The first match in Line that starts at byte From or later.
    std::optional<TLineMatch> FirstInLine(std::string_view Line, std::size_t From) const;
    // The last of the matches in Line one after the other, each looked for from the end of the
    // one before, that starts before byte Before.
    std::optional<TLineMatch> LastInLine(std::string_view Line, std::size_t Before) const;

    // The first match that starts at From or after it, else the first from the start.
    std::optional<TTextMatch> Next(const LineBuffer& Buffer, std::size_t From) const;
    // The last match that starts before Before, else the last one before the end.
    std::optional<TTextMatch> Previous(const LineBuffer& Buffer, std::size_t Before) const;
    // The matches in lines First to End - 1, those of each line taken one after the other as
    // LastInLine takes them.
    std::size_t CountInLines(const LineBuffer& Buffer, std::size_t First, std::size_t End) const;
    // The first match in lines First to End - 1, and the last one as LastInLine takes them.
    std::optional<TTextMatch> FirstInLines(const LineBuffer& Buffer, std::size_t First,
                                           std::size_t End) const;
    std::optional<TTextMatch> LastInLines(const LineBuffer& Buffer, std::size_t First,
                                          std::size_t End) const;
    // The first of lines First to End - 1 that holds a match; End when none does.
    std::size_t FirstLineWithMatch(const LineBuffer& Buffer, std::size_t First,
                                   std::size_t End) const;

private:
    struct TDecoded;
    // Part of a buffer's text, from text position Start: whole lines with their line breaks,
    // searched as bytes, or the characters of one line, matched by FirstInLine.
    struct TRun {
        std::size_t Start = 0;
        std::string_view Text;
        bool OneLine = false;
        // Where the text after the run starts, and a match in the run in text positions.
        std::size_t End() const;
        TTextMatch Match(const TLineMatch& InRun) const;
    };
    // The first run from Begin to End, and the last one; Begin and End are line starts or the
    // end of the text. A piece of the store makes one run of bytes, less the lines that only
    // FirstInLine matches, which are runs of their own.
    std::optional<TRun> NextRun(const LineBuffer& Buffer, std::size_t Begin, std::size_t End) const;
    std::optional<TRun> PreviousRun(const LineBuffer& Buffer, std::size_t Begin,
                                    std::size_t End) const;
    // In a piece of whole lines, a byte of the first line, and of the last line, that only
    // FirstInLine matches (its characters, or its carriage return); npos for none.
    std::size_t FirstLineToMatch(std::string_view Piece) const;
    std::size_t LastLineToMatch(std::string_view Piece) const;
    std::optional<TLineMatch> FirstInRun(const TRun& Run, std::size_t From) const;
    // The last match in Run as LastInLine takes them in each of its lines.
    std::optional<TTextMatch> LastInRun(const TRun& Run) const;
    // The first match of the runs from Begin to End, and the last one.
    std::optional<TTextMatch> FirstBetween(const LineBuffer& Buffer, std::size_t Begin,
                                           std::size_t End) const;
    std::optional<TTextMatch> LastBetween(const LineBuffer& Buffer, std::size_t Begin,
                                          std::size_t End) const;

    // Whether Line is searched as bytes rather than as decoded characters.
    bool ByteSearched(std::string_view Line) const;
    // Text is a line, or whole lines with their line breaks.
    std::optional<TLineMatch> BytesIn(std::string_view Text, std::size_t From) const;
    std::optional<TLineMatch> CharactersIn(std::string_view Line, std::size_t From) const;
    bool WordAround(std::string_view Line, std::size_t Start, std::size_t End) const;

    TTextEncoding FEncoding;
    bool FWholeWord = false;
    bool FNeverMatches = false;
    // Plain text: the needle's bytes, folded when case does not count.
    ByteFinder FNeedle;
    // Lines beyond ASCII searched by characters, and whether a line of ASCII can match at all.
    bool FDecodeBeyondAscii = false;
    bool FAsciiLinesMatch = true;
    QString FText;
    Qt::CaseSensitivity FCase = Qt::CaseSensitive;
    std::unique_ptr<const BudgetedExpression> FExpression;
};

} // namespace vcl
