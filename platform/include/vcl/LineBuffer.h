#pragma once

// How LineBuffer stores its text (for the next one to change it):
//
// Offsets. Bytes are named by 64-bit offsets rather than by their place in the buffer: the
// buffer holds the bytes from offset FOrigin on (At), FStarts holds each logical line's start
// offset, and FFirst is the first slot still in use. Dropping the top lines only advances
// FFirst; compaction later moves the kept bytes to the buffer's front and raises FOrigin by
// as much, so it rewrites no stored offset. Only edits that move bytes (Insert, and the side
// that Remove moves) shift the starts of the lines they move. A text position is an offset
// less FStarts[FFirst].
//
// Display sums. FDisplayEnds holds, per slot, the running sum of display lines up to and
// including its line, counted on from FDisplayBase, the sum before line FFirst; display line
// N is the one whose sum first exceeds FDisplayBase + N. A removal that moves the text before
// it leaves the sums after it untouched and shifts those before it, and FDisplayBase with
// them, by the display lines it took away: the old count less the new, which is below zero
// when the joined line wraps into more display lines than those it replaced ("aa b  abba"
// at 4 columns is two, without its two spaces three). So the base moves both ways; it
// starts at 2^62, so that the unsigned sums never wrap however the text is edited.
//
// Remove(Start, End) joins the lines that hold Start and End into one, in one slot, and moves
// whichever side of the removal is shorter: the head (bytes, starts and sums of the lines
// before, then FFirst forward past the slots in between) or the tail (bytes, starts and sums
// of the lines after, then the slots in between erased). Afterwards, as after every change,
// every line ends with CR LF, FStarts rises from FFirst on, each display sum is the one
// before it plus its line's display lines, and the cost was that of the side that moved. The
// two sides stay two code paths because they drop slots differently: the head's by advancing
// FFirst, which keeps removing the top lines free of the lines that stay, the tail's by
// erasing them.

#include <vcl/TextEncoding.h>
#include <vcl/Utf8Text.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vcl {

class Utf8Layout;

// The pixel advance of each of the 256 byte values in the font that the text is drawn in.
using TCharAdvances = std::array<double, 256>;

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
// All bytes live in one buffer, appended at its end and dropped from its front; the table of
// line starts and the running sum of display lines per logical line are kept in the same way,
// so removing the top lines costs time for what is removed, not for what stays (see the note
// at the top of this file).
//
// With the UTF-8 encoding, lines that hold bytes beyond ASCII are measured and wrapped by
// characters (see Utf8Layout), and breaks fall between characters; positions still count bytes.
class LineBuffer {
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
    // line". Lowering it below the current length keeps the text. The default is
    // DefaultCapacity.
    std::size_t Capacity() const { return FCapacity; }
    void SetCapacity(std::size_t Value) { FCapacity = Value; }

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

    std::size_t TextLength() const { return LineCount() ? FEnd - FStarts[FFirst] : 0; }
    // The Length characters from Start on (clipped to the text) are copied to Out.
    std::size_t CopyText(std::size_t Start, std::size_t Length, char* Out) const;
    std::string Text(std::size_t Start, std::size_t Length) const;

    std::size_t LineCount() const { return FStarts.size() - FFirst; }
    // A logical line's characters without its line break.
    std::string_view Line(std::size_t Index) const;
    std::size_t LineStart(std::size_t Index) const {
        return FStarts[FFirst + Index] - FStarts[FFirst];
    }
    // The logical line whose characters or line break hold Position; LineCount() for the end.
    std::size_t LineOf(std::size_t Position) const;
    // Position itself, or the position after the line break when Position lies between its
    // carriage return and its line feed.
    std::size_t OutsideLineBreak(std::size_t Position) const;

    // Appends S as a logical line, or as the lines its line breaks separate. Raises
    // vcl::Exception "Unable to insert a line" and adds nothing when the text would exceed
    // Capacity().
    void Add(std::string_view S);
    // Inserts S as Add does at Position, which is clipped to the text and moved out of a line
    // break: inside a line, the line is split there. Returns the position after what it
    // inserted.
    std::size_t Insert(std::size_t Position, std::string_view S);
    // Removes the text from Start to End (clipped to the text). A bound between carriage return
    // and line feed is taken as after the line feed. The text keeps ending with a line break:
    // when the removal reaches the end but leaves characters of its first line, that line's
    // break stays.
    void Remove(std::size_t Start, std::size_t End);
    void Clear();
    // Told by Remove, and so by every removal, before it removes text from Start to End,
    // both outside line breaks, Start < End: for what is kept beside the text by line.
    void SetOnRemoving(std::function<void(std::size_t Start, std::size_t End)> Handler) {
        FOnRemoving = std::move(Handler);
    }

    std::size_t DisplayCount() const;
    // Whether display lines are known without wrapping the text anew.
    bool LayoutApplied() const { return FLayoutValid; }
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
    struct FreeBytes {
        void operator()(char* P) const { std::free(P); }
    };

    const char* At(std::uint64_t Offset) const { return FBytes.get() + (Offset - FOrigin); }
    char* At(std::uint64_t Offset) { return FBytes.get() + (Offset - FOrigin); }
    std::uint64_t LineEndOffset(std::size_t Slot) const {
        return Slot + 1 < FStarts.size() ? FStarts[Slot + 1] : FEnd;
    }
    std::uint64_t DisplayBefore(std::size_t Slot) const;
    // The first slot from Slot on whose line has more than Chars characters, or the end.
    std::size_t FirstSlotLongerThan(std::size_t Slot, std::size_t Chars) const;
    std::string_view SlotText(std::size_t Slot) const {
        return {At(FStarts[Slot]),
                static_cast<std::size_t>(LineEndOffset(Slot) - 2 - FStarts[Slot])};
    }
    // Add and Insert of one line without line breaks, and of several.
    void AddLine(std::string_view S);
    void AddLines(const std::vector<std::string_view>& Lines);
    void InsertLine(std::size_t Position, std::string_view S);
    void Reserve(std::size_t Bytes);
    void Compact();
    void Truncate(std::size_t Line);
    void ResetEmpty();
    void ApplyLayout() const;
    void InvalidateLayout();
    void UpdateWrapLimits();
    std::size_t CountDisplayLines(std::string_view Text) const;
    // The end of the display line that starts at Begin.
    std::size_t WrapEnd(std::string_view Text, std::size_t Begin) const;
    const std::vector<std::size_t>& BreaksOf(std::size_t Line) const;
    void NoteWidth(std::string_view Text) const;

    std::unique_ptr<char, FreeBytes> FBytes;
    std::size_t FAllocated = 0;
    // The offset of the buffer's first byte; it moves only when the buffer is compacted.
    std::uint64_t FOrigin = 0;
    std::uint64_t FEnd = 0;
    // Per logical line, from index FFirst on: its start offset, and the running sum of display
    // lines up to and including it. Entries before FFirst were dropped and await compaction.
    std::vector<std::uint64_t> FStarts;
    mutable std::vector<std::uint64_t> FDisplayEnds;
    std::size_t FFirst = 0;
    // The running sum before line FFirst; it starts high (see the note at the top).
    mutable std::uint64_t FDisplayBase;
    std::size_t FCapacity = DefaultCapacity;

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
    mutable bool FLayoutValid = true;

    mutable std::size_t FBreaksLine = SIZE_MAX;
    mutable std::vector<std::size_t> FBreaks;
    mutable std::vector<std::size_t> FUtf8Breaks; // those that counting found last
    mutable double FLongestWidth = 0;
    mutable bool FLongestValid = true;
    std::function<void(std::size_t Start, std::size_t End)> FOnRemoving;
};

// Reads every display line of a buffer followed by carriage return and line feed, in time for
// the text rather than for the display lines: between the breaks that wrapping makes the text
// is copied as it is stored, line breaks included. The buffer must not change while it reads.
class LineBuffer::SavedTextReader {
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

    const LineBuffer& FBuffer;
    std::size_t FSlot;  // the line that holds FPos
    std::uint64_t FPos; // the next byte of the text to copy
    std::uint64_t FStop;
    bool FStopIsBreak = false;
    // The line feed of a line break that wrapping adds is still to come.
    bool FLineFeedDue = false;
    std::uint64_t FPrefetched = 0; // the text up to here was asked for
};

} // namespace vcl
