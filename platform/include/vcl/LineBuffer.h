#pragma once

// How LineBuffer stores its text (for the next one to change it):
//
// Offsets. Bytes are named by 64-bit offsets rather than by their place in memory: FBytes
// (TextChunks) holds the bytes from offset FBytes.Begin() to FBytes.End() in chunks, each line
// with its CR LF inside one chunk, and FStarts holds each logical line's start offset. A text
// position is an offset less the first line's start, Origin(). Dropping the top lines pops
// their starts and frees the chunks they emptied; adding a line appends its bytes and its
// start. Neither moves or renumbers what stays, so an offset (a place, PlaceOf) keeps naming
// its character across both, which is what a cap on the number of lines and anchors such as a
// mark rely on. Emptying the text leaves Origin() at the end.
//
// Edits inside the text (Insert, Remove) replace the lines they touch and rewrite one side of
// them: the lines after them, stored anew after the new lines (RewriteFrom), or the lines
// before them, stored anew in front of the new lines (RewriteBefore), whichever is shorter. The
// side's chunks are renumbered, not copied (only the bytes that share a chunk with the edit
// are), its starts shifted and its display sums carried over, so only the new lines are
// counted: the edit costs time for the lines of the side rewritten, and the places of the other
// side stay as they were. An insertion that rewrites the head moves Origin() back by what it
// inserted: offsets start at 2^62 so that it never wraps.
//
// Display sums. While the layout is applied, FLayout.DisplayEnds holds, per line, the running
// sum of display lines up to and including it, counted on from FLayout.DisplayBase, the sum
// before the first line; display line N is the one whose sum first exceeds DisplayBase + N.
// While every line is one display line (wrapping off, or no line wider than the pane)
// DisplayEnds is left empty and line N is display line N, which spares 8 bytes a line. The base
// moves both ways (a head rewritten can wrap into more display lines than it had); it starts at
// 2^62, so that the unsigned sums never wrap however the text is edited.
//
// Widest line. FLayout.Widest holds, by start offset, the lines that are wider than every line
// after them, widest first: the widest line is its front; a line added pops the narrower ones
// before it, a line dropped from the front leaves with its entry. So appending and dropping the
// top lines keep the width in amortised O(1); other edits have it counted anew when next asked.

#include <vcl/BlockDeque.h>
#include <vcl/CharAdvances.h>
#include <vcl/Export.h>
#include <vcl/TextChunks.h>
#include <vcl/TextEncoding.h>
#include <vcl/Utf8Text.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vcl {

class Utf8Layout;

// The text of a multi-line view and its split into display lines.
//
// The text is a list of logical lines, each followed by carriage return and line feed; text
// positions count those two characters. A line given with line breaks in it (CR LF, or a CR or
// an LF alone) is added as the logical lines that they separate.
//
// While wrapping is on, a logical line wider than the wrap width is shown as several display
// lines: each breaks after the last space that fits, or inside a word wider than the width; a
// run of spaces at a break stays at the end of the display line it ends, so the display lines
// of a logical line partition it exactly. Without wrapping every logical line is one display
// line. The split is computed lazily: a change of width, advances or wrapping is applied on
// the next query.
//
// Bytes are appended at the end and dropped from the front in chunks; the table of line starts
// and the running sum of display lines per logical line are kept in the same way, so removing
// the top lines costs time for what is removed, not for what stays (see the note at the top of
// this file). With MaxLines set, adding lines drops the oldest ones beyond it.
//
// With the UTF-8 encoding, lines that hold bytes beyond ASCII are measured and wrapped by
// characters (see Utf8Layout), and breaks fall between characters; positions still count bytes.
class TEXTCONSOLEKIT_EXPORT LineBuffer {
public:
    // The most characters the text may hold, line breaks included: 1 GiB.
    static constexpr std::size_t DefaultCapacity = std::size_t{1} << 30;

    struct TDisplayLine {
        std::size_t Line = 0;    // the logical line it belongs to
        std::size_t Start = 0;   // text position of its first character
        std::size_t Length = 0;  // its characters, without a line break
        bool LastOfLine = false; // its logical line's line break follows it
    };

    LineBuffer();
    ~LineBuffer();
    LineBuffer(LineBuffer&&) noexcept;
    LineBuffer& operator=(LineBuffer&&) noexcept;

    // Adding a line that would make the text longer than this raises "Unable to insert a
    // line", unless MaxLines is set: then the oldest lines go to make room. A line that makes
    // the text exactly this long fits. Lowering it below the current length keeps the text.
    // The default is DefaultCapacity.
    std::size_t Capacity() const { return FCapacity; }
    void SetCapacity(std::size_t Value) { FCapacity = Value; }
    // The most logical lines that Add keeps: a line beyond it drops the oldest. 0, the default,
    // keeps every line. Setting it drops the oldest lines beyond it at once.
    std::size_t MaxLines() const { return FMaxLines; }
    void SetMaxLines(std::size_t Value);

    // Advances of the drawing font, none negative. The default advance is 1
    // for every byte, which makes widths count characters.
    void SetAdvances(const TCharAdvances& Advances);
    double Advance(unsigned char C) const { return FAdvances[C]; }
    // The advance of each character beyond ASCII in UTF-8 text, asked once per character.
    void SetCharacterMeasure(std::function<double(char32_t Code)> Measure);
    double Advance(const TUtf8Char& C) const;
    // The default is teLatin1.
    TTextEncoding TextEncoding() const { return FTextEncoding; }
    void SetTextEncoding(TTextEncoding Value);
    // Whether Text is measured by characters rather than by bytes.
    bool Utf8Text(std::string_view Text) const { return FTextEncoding == teUtf8 && !IsAscii(Text); }
    // The width that display lines must fit into. The default is 80.
    double WrapWidth() const { return FWrapWidth; }
    void SetWrapWidth(double Value);
    // The default is true.
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);

    std::size_t TextLength() const { return static_cast<std::size_t>(FBytes.End() - Origin()); }
    // A place names a character by its offset in the store rather than by its text position:
    // it keeps naming that character while lines are added at the end or dropped from the
    // front (by MaxLines, or by removing the top lines), and a place whose character was
    // dropped lies before Origin(), the place of position 0. Edits inside the text renumber the
    // places of the lines they rewrite.
    std::uint64_t Origin() const { return FBytes.Begin(); }
    std::uint64_t PlaceOf(std::size_t Position) const { return Origin() + Position; }
    // The Length characters from Start on (clipped to the text) are copied to Out.
    std::size_t CopyText(std::size_t Start, std::size_t Length, char* Out) const;
    std::string Text(std::size_t Start, std::size_t Length) const;
    // The stored text from Position on, and before it, that lies in one piece of memory with
    // it; empty at the end, and at the start. Every line lies in one piece with its line break,
    // so between line starts a piece holds whole lines.
    std::string_view PieceAt(std::size_t Position) const {
        return FBytes.PieceAt(PlaceOf(Position));
    }
    std::string_view PieceBefore(std::size_t Position) const {
        return FBytes.PieceBefore(PlaceOf(Position));
    }

    std::size_t LineCount() const { return FStarts.size(); }
    // A logical line's characters without its line break.
    std::string_view Line(std::size_t Index) const {
        return {FBytes.At(FStarts[Index]),
                static_cast<std::size_t>(LineEndOffset(Index) - 2 - FStarts[Index])};
    }
    std::size_t LineStart(std::size_t Index) const {
        return static_cast<std::size_t>(FStarts[Index] - Origin());
    }
    // The logical line whose characters or line break hold Position; LineCount() for the end.
    std::size_t LineOf(std::size_t Position) const;
    // Position itself, or the position after the line break when Position lies between its
    // carriage return and its line feed.
    std::size_t OutsideLineBreak(std::size_t Position) const;

    // Appends S as a logical line, or as the lines its line breaks separate, then drops the
    // oldest lines beyond MaxLines. Raises vcl::Exception "Unable to insert a line" and adds
    // nothing when the text would exceed Capacity() and no MaxLines is set, or when S alone
    // exceeds it.
    void Add(std::string_view S);
    // Inserts S as Add does at Position, which is clipped to the text and moved out of a line
    // break: inside a line, the line is split there. Returns the position after what it
    // inserted. It raises at Capacity() and keeps every line, whatever MaxLines says.
    std::size_t Insert(std::size_t Position, std::string_view S);
    // Removes the text from Start to End (clipped to the text). A bound between carriage return
    // and line feed is taken as after the line feed. The text keeps ending with a line break:
    // when the removal reaches the end but leaves characters of its first line, that line's
    // break stays.
    void Remove(std::size_t Start, std::size_t End);
    void Clear();
    // Told by Remove, and so by every removal, and before MaxLines drops the oldest lines,
    // before text from Start to End goes, both outside line breaks, Start < End: for what is
    // kept beside the text by line.
    void SetOnRemoving(std::function<void(std::size_t Start, std::size_t End)> Handler) {
        FOnRemoving = std::move(Handler);
    }
    // Told after OnRemoving when MaxLines drops the oldest lines, those before End, just before
    // they go: for what counts the text from its start.
    void SetOnDroppingOldest(std::function<void(std::size_t End)> Handler) {
        FOnDroppingOldest = std::move(Handler);
    }

    std::size_t DisplayCount() const;
    // Whether display lines are known without wrapping the text anew.
    bool LayoutApplied() const { return FLayout.Applied; }
    TDisplayLine DisplayLine(std::size_t Index) const;
    std::string_view DisplayText(const TDisplayLine& Line) const;
    // Reads the text as saving writes it; see SavedTextReader.
    class SavedTextReader;
    // The first display line of a logical line, and how many it has.
    std::size_t FirstDisplayLineOf(std::size_t Line) const;
    std::size_t DisplayLinesOf(std::size_t Line) const;
    // The display line that holds Position (DisplayCount() for the end of the text). A position
    // where a wrapped line breaks starts the next display line, or ends the previous one when
    // AtLineEnd is set.
    std::size_t DisplayLineAt(std::size_t Position, bool AtLineEnd = false) const;

    // Removes display line Index: its characters, and its line break when it is the only
    // display line of its logical line. The rest of a wrapped logical line stays one line and
    // is wrapped again. Costs time for the shorter of the text before and after it.
    void DeleteDisplayLine(std::size_t Index);
    // Removes display lines 0 to Count - 1, leaving what deleting them one by one from the
    // highest index down leaves. When the last of them ends its logical line, as the blocks
    // that Select All and Select To Line mark do, that is the text up to its line break, and
    // it costs time for what is removed; otherwise the display lines of that last logical
    // line are deleted one by one.
    void DeleteFirstDisplayLines(std::size_t Count);

    // The width of the widest logical line.
    double LongestLineWidth() const;
    double TextWidth(std::string_view Text) const;

private:
    std::uint64_t LineEndOffset(std::size_t Line) const {
        return Line + 1 < FStarts.size() ? FStarts[Line + 1] : FBytes.End();
    }
    // The running sum of display lines before Line, and up to and including it.
    std::uint64_t DisplayBefore(std::size_t Line) const;
    std::uint64_t DisplayEnd(std::size_t Line) const;
    // The first line from From on that has more than Chars characters, or LineCount().
    std::size_t FirstLineLongerThan(std::size_t From, std::size_t Chars) const;
    // Add of one line without line breaks, and of several.
    void AddLine(std::string_view S);
    void AddLines(const std::vector<std::string_view>& Lines);
    // Appends Lines, or none of them.
    void AppendLines(const std::vector<std::string_view>& Lines);
    // Raises "Unable to insert a line" unless Bytes more fit.
    void CheckRoom(std::size_t Bytes) const;
    // Raises unless Bytes more fit; with MaxLines set, drops the oldest lines until they do.
    void MakeRoom(std::size_t Bytes);
    void DropBeyondMaxLines();
    // Removes the oldest Count lines for MaxLines, telling FOnRemoving and FOnDroppingOldest
    // first.
    void DropOldest(std::size_t Count);
    // Stores S as the last line without any check.
    void AppendLine(std::string_view S);
    // Lines (each followed by CR LF) in place of lines First to Last - 1, First <= Last, by
    // rewriting the shorter side: the lines from Last on, or those before First.
    void ReplaceLines(std::size_t First, std::size_t Last, std::string_view Lines);
    void RewriteFrom(std::size_t First, std::size_t Last, std::string_view Lines);
    void RewriteBefore(std::size_t First, std::size_t Last, std::string_view Lines);
    // Display lines of each of Lines while the layout is applied; empty otherwise.
    std::vector<std::size_t> DisplayCounts(std::string_view Lines) const;
    // The offset where Line starts, End() for LineCount().
    std::uint64_t StartOffset(std::size_t Line) const {
        return Line < FStarts.size() ? FStarts[Line] : FBytes.End();
    }
    // Removes lines 0 to Count - 1, and the lines from Line on.
    void DropFirstLines(std::size_t Count);
    void Truncate(std::size_t Line);
    void ApplyLayout() const;
    void InvalidateLayout();
    void UpdateWrapLimits();
    // Display sums for lines 0 to Lines - 1, each of them one display line so far.
    void SumsForSingleLines(std::size_t Lines) const;
    // The display lines of Text; where they start goes to Starts when it wraps, or under UTF-8
    // with wrapping on.
    std::size_t CountDisplayLines(std::string_view Text, std::vector<std::size_t>& Starts) const;
    // The end of the display line that starts at Begin.
    std::size_t WrapEnd(std::string_view Text, std::size_t Begin) const;
    const std::vector<std::size_t>& BreaksOf(std::size_t Index) const;
    // Enters Width, the width of Line, the last line, into FLayout.Widest.
    void NoteWidth(std::size_t Line, double Width) const;
    void InvalidateWidths();

    TextChunks FBytes;
    // Per logical line: its start offset.
    BlockDeque<std::uint64_t> FStarts;
    std::size_t FCapacity = DefaultCapacity;
    std::size_t FMaxLines = 0;

    TCharAdvances FAdvances;
    double FMaxAdvance = 1;
    double FFixedAdvance = 1; // 0 unless every byte has the same advance
    double FWrapWidth = 80;
    double FWidthLimit = 0;    // the wrap width with a tolerance for summed advances
    std::size_t FFitChars = 0; // a line of at most this many characters always fits
    std::size_t FColumns = 0;  // characters per display line for a fixed-pitch font
    bool FWordWrap = true;
    TTextEncoding FTextEncoding = teLatin1;
    std::unique_ptr<Utf8Layout> FUtf8;

    struct TWidth {
        std::uint64_t Start; // the line's start offset
        double Width;
    };
    // What the text's layout works out: a cache of the text and the wrap settings, kept in step
    // with edits and dropped by a change of settings. A dropped cache is filled in again when
    // next asked for, by const queries too (hence mutable): a resize sets the width many times
    // before the next paint, which then wraps the text once.
    struct TLayoutCache {
        // Whether DisplayEnds and DisplayBase are worked out (see the note at the top).
        bool Applied = true;
        BlockDeque<std::uint64_t> DisplayEnds;
        std::uint64_t DisplayBase = 0;
        // Where the display lines of logical line BreaksLine start (BreaksOf).
        std::size_t BreaksLine = SIZE_MAX;
        std::vector<std::size_t> Breaks;
        // Where counting last found the display lines of a UTF-8 line to start: a line added
        // takes them as its Breaks.
        std::vector<std::size_t> Counted;
        // The widest lines (see the note at the top), worked out only once asked for: wrapped
        // text never needs them.
        bool WidestKnown = false;
        std::deque<TWidth> Widest;
    };
    mutable TLayoutCache FLayout;
    std::function<void(std::size_t Start, std::size_t End)> FOnRemoving;
    std::function<void(std::size_t End)> FOnDroppingOldest;
};

// Reads every display line of a buffer followed by carriage return and line feed, in time for
// the text rather than for the display lines: between the breaks that wrapping makes the text
// is copied as it is stored, line breaks included. The buffer must not change while it reads.
class TEXTCONSOLEKIT_EXPORT LineBuffer::SavedTextReader {
public:
    explicit SavedTextReader(const LineBuffer& Buffer);

    // Copies the next bytes, at most Capacity of them, to Out and returns their count; 0 once
    // all is read.
    std::size_t Read(char* Out, std::size_t Capacity);

private:
    // Sets FStop to the next break that wrapping makes from FPos on, or to the end of the text.
    void FindStop();
    // Asks the processor to load the text from Offset to a little beyond it.
    void PrefetchAhead(std::uint64_t Offset);

    // The stored bytes from an offset to the end of its chunk, looked up in the buffer only
    // when the offset has left the chunk found last: each walk over the text keeps one.
    class ChunkCursor {
    public:
        std::string_view From(const TextChunks& Bytes, std::uint64_t Offset);

    private:
        std::string_view FPiece;
        std::uint64_t FPieceStart = 0;
    };

    const LineBuffer& FBuffer;
    std::size_t FLine;  // the line that holds FPos
    std::uint64_t FPos; // the next byte of the text to copy
    std::uint64_t FStop;
    bool FStopIsBreak = false;
    // The line feed of a line break that wrapping adds is still to come.
    bool FLineFeedDue = false;
    std::uint64_t FPrefetched = 0; // the text up to here was asked for
    ChunkCursor FCopying;          // at FPos
    ChunkCursor FFinding;          // at the line that FindStop wraps
    ChunkCursor FPrefetching;      // at FPrefetched
};

} // namespace vcl
