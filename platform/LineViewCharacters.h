#pragma once

#include <vcl/LineBuffer.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcl {

// The pane's text as assistive technology reads it: each logical line as shown (control
// characters as spaces, the soft hyphen as a hyphen; under UTF-8 the decoded characters), each
// followed by one "\n". Offsets count the UTF-16 units of that text, as Qt's text interfaces
// do; text positions count the store's bytes, CR LF included.
//
// Under Latin-1 a line's offset follows from its start at once. Under UTF-8 the offsets of the
// line starts are counted once, as far as a query reaches, and kept: lines added at the end
// keep what is known, lines dropped from the top move it along, and other edits forget it from
// the line they touch. Only the lines that a query covers are read, none is copied whole.
class LineViewCharacters {
public:
    explicit LineViewCharacters(const LineBuffer& Buffer)
        : FBuffer(Buffer) {}

    std::size_t Count() const;
    // The offset of Position; a position inside a line break is that of its "\n", after it
    // once past the carriage return.
    std::size_t OffsetOf(std::size_t Position) const;
    // The text position of Offset, at the start of the character that holds it.
    std::size_t PositionOf(std::size_t Offset) const;
    // The shown text from From to To (clipped to the text).
    QString Text(std::size_t From, std::size_t To) const;
    // The logical line that holds Offset (LineCount() at the end), and its first offset.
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
    // Makes the line that starts Bytes after the first one the first; false when its start is
    // not known.
    bool MoveTop(std::size_t Bytes);
    std::size_t LineLength(std::size_t Line) const;
    // Counts line starts up to Line, which is at most LineCount().
    void Extend(std::size_t Line) const;
    std::size_t OffsetInLine(std::size_t Line, std::size_t Bytes) const;
    std::size_t BytesInLine(std::size_t Line, std::size_t Units) const;
    // The characters of a line beyond ASCII under UTF-8, or none: then each byte is one unit.
    const std::vector<TUtf8Char>* Utf8Characters(std::size_t Line) const;

    const LineBuffer& FBuffer;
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
