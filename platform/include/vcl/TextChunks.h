#pragma once

#include <vcl/Export.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

namespace vcl {

// The bytes of a LineBuffer: a run of offsets from Begin() to End(), held in chunks of
// ChunkSize bytes, or of one large piece's size, or of what Replace joins. Every piece given out by
// Append or Prepend lies within one chunk, so a line stored as one piece can be read in place.
// Bytes go at either end and are dropped at either end; dropping from the front frees each chunk
// once none of its bytes is left, so neither end ever moves the bytes that stay.
class TEXTCONSOLEKIT_EXPORT TextChunks {
public:
    static constexpr std::size_t ChunkSize = 64 * 1024;

    // Empty, at offset Begin.
    explicit TextChunks(std::uint64_t Begin = 0)
        : FBegin(Begin)
        , FEnd(Begin) {}

    std::uint64_t Begin() const { return FBegin; }
    std::uint64_t End() const { return FEnd; }

    const char* At(std::uint64_t Offset) const { return Place(ChunkOf(Offset), Offset); }
    char* At(std::uint64_t Offset) { return Place(ChunkOf(Offset), Offset); }
    // The bytes from Offset on that lie in one piece with it (up to the end of its chunk).
    std::string_view PieceAt(std::uint64_t Offset) const;
    // The bytes before Offset that lie in one piece with the byte before it (from the start of
    // its chunk); empty at Begin().
    std::string_view PieceBefore(std::uint64_t Offset) const;

    // Room for Bytes more in one piece after End(), which moves on by Bytes; the caller fills it.
    char* Append(std::size_t Bytes);
    // Room for Bytes more in one piece before Begin(), which moves back by Bytes.
    char* Prepend(std::size_t Bytes);
    // Bytes in place of the bytes from Begin to End, both where a piece may start (a line
    // start, or End()), Begin < End. The bytes after End, or those before Begin, are renumbered
    // to follow or precede Bytes; the others keep their offsets. The chunks are moved, not
    // copied: only the bytes that share a chunk with Begin or End are, with Bytes into one piece.
    enum class TRenumber { After, Before };
    void Replace(std::uint64_t Begin, std::uint64_t End, std::string_view Bytes, TRenumber Side);
    // Forgets the bytes before Offset (at most End()).
    void DropFront(std::uint64_t Offset);
    // Forgets the bytes from Offset on (at least Begin()).
    void Truncate(std::uint64_t Offset);

private:
    struct TChunk {
        std::unique_ptr<char[]> Bytes;
        std::size_t Capacity = 0;
        std::size_t First = 0;  // where in Bytes the chunk's first offset is held
        std::uint64_t Base = 0; // the chunk's first offset
        std::size_t Size = 0;
    };

    const TChunk& ChunkOf(std::uint64_t Offset) const;
    TChunk& ChunkOf(std::uint64_t Offset) {
        return const_cast<TChunk&>(static_cast<const TextChunks&>(*this).ChunkOf(Offset));
    }
    static char* Place(const TChunk& Chunk, std::uint64_t Offset) {
        return Chunk.Bytes.get() + Chunk.First + (Offset - Chunk.Base);
    }
    static TChunk NewChunk(std::size_t Bytes);
    // A chunk of A then B, with no room for more.
    static TChunk Joined(std::string_view A, std::string_view B);
    // The index of the chunk that holds Offset, Begin() <= Offset < End().
    std::size_t IndexOf(std::uint64_t Offset) const;
    void ReplaceRenumberingAfter(std::uint64_t Begin, std::uint64_t End, std::string_view Bytes);
    void ReplaceRenumberingBefore(std::uint64_t Begin, std::uint64_t End, std::string_view Bytes);

    std::deque<TChunk> FChunks;
    // The chunk that the last search found, which the next read most likely needs again.
    mutable std::size_t FRecent = 0;
    std::uint64_t FBegin = 0;
    std::uint64_t FEnd = 0;
};

} // namespace vcl
