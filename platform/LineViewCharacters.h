#pragma once

#include <vcl/LineBuffer.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcl {

class LineFilter;

// The pane's text as assistive technology reads it: each logical line as shown (control
// characters as spaces, the soft hyphen as a hyphen; under UTF-8 the decoded characters), each
// followed by one "\n". Offsets count the UTF-16 units of that text, as Qt's text interfaces
// do; text positions count the store's bytes, CR LF included.
//
// Under Latin-1 a line's offset follows from its start at once. Under UTF-8 the offsets of the
// line starts are counted once, as far as a query reaches, and kept: lines added at the end
// keep what is known, lines dropped from the top move it along, and other edits forget it from
// the line they touch. Only the lines that a query covers are read, none is copied whole.
//
// Under a filter the text holds only the lines it shows, and the lines of that text (Line
// below) are those lines; their offsets are counted and kept as under UTF-8, the end's
// excepted, since hidden lines may come before the next one shown.
class LineViewCharacters {
public:
    explicit LineViewCharacters(const LineBuffer& Buffer)
        : FBuffer(Buffer) {}

    // Not owned: null, or a filter that outlives its use here. Forgets what was counted.
    void SetFilter(const LineFilter* Filter);

    std::size_t Count() const;
    // The offset of Position; a position inside a line break is that of its "\n", after it
    // once past the carriage return.
    std::size_t OffsetOf(std::size_t Position) const;
    // The text position of Offset, at the start of the character that holds it.
    std::size_t PositionOf(std::size_t Offset) const;
    // The shown text from From to To (clipped to the text).
    QString Text(std::size_t From, std::size_t To) const;
    // The line that holds Offset (the number of lines at the end), and its first offset.
    std::size_t LineAtOffset(std::size_t Offset) const;
    std::size_t LineOffset(std::size_t Line) const;
    // A logical line's characters as shown, without its line end.
    QString ShownLine(std::size_t Line) const;

    // After the store removed Bytes from Start on: what is known before Start's line stays,
    // and when whole lines went from the top, the rest is moved along.
    void Removed(std::size_t Start, std::size_t Bytes);
    // Just before the store drops its top lines, those before End: what is known of the lines
    // after them is moved along.
    void DroppingTop(std::size_t End);
    // The store changed from Position on in any other way (inserted there, re-encoded).
    void ChangedFrom(std::size_t Position);

private:
    // The lines of the text read: every line of the store, or those the filter shows; the store's
    // line of one of them; and the position where one starts (the text's length for Lines()).
    std::size_t Lines() const;
    std::size_t StoreLine(std::size_t Line) const;
    std::size_t StartOf(std::size_t Line) const;
    // Whether line starts are counted and kept rather than worked out from their positions.
    bool Counted() const;
    // Makes the line that starts Bytes after the first one the first; false when its start is
    // not known.
    bool MoveTop(std::size_t Bytes);
    // These four take a line of the store.
    std::size_t LineLength(std::size_t StoreLine) const;
    std::size_t OffsetInLine(std::size_t StoreLine, std::size_t Bytes) const;
    std::size_t BytesInLine(std::size_t StoreLine, std::size_t Units) const;
    // The characters of a line beyond ASCII under UTF-8, or none: then each byte is one unit.
    const std::vector<TUtf8Char>* Utf8Characters(std::size_t StoreLine) const;
    // Counts line starts up to Line, which is at most Lines() (less than it under a filter).
    void Extend(std::size_t Line) const;

    const LineBuffer& FBuffer;
    const LineFilter* FFilter = nullptr;
    // Under UTF-8, per line from FFirst on: its start position plus FPositionBase, and its first
    // offset plus FOffsetBase. Entries before FFirst belong to lines dropped from the top.
    struct TLineStart {
        std::uint64_t Position;
        std::uint64_t Offset;
    };
    mutable std::vector<TLineStart> FStarts;
    std::size_t FFirst = 0;
    std::uint64_t FPositionBase = 0;
    std::uint64_t FOffsetBase = 0;
    mutable std::vector<TUtf8Char> FCharacters;
};

} // namespace vcl
