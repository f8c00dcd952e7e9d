/*
 * Holds a long text as a row of chunks without gaps, addressed by 64-bit offsets from FBegin up to
 * FEnd. A chunk starts at the offset Base, and its Size bytes begin First bytes into its buffer.
 * Text grows at either end into room that the caller fills, and is read as contiguous pieces in
 * either direction. Growing and shortening keep the offsets of the remaining text; Replace
 * renumbers one side of the change.
 */
#include <vcl/TextChunks.h>

#include <algorithm>

namespace vcl {

TextChunks::TChunk TextChunks::NewChunk(std::size_t Bytes) {
    TChunk chunk;
    // A piece of more than an eighth of ChunkSize gets a chunk of just its size: among such
    // pieces, chunks of ChunkSize could be left half unused.
    chunk.Capacity = Bytes > ChunkSize / 8 ? Bytes : ChunkSize;
    chunk.Bytes = std::make_unique_for_overwrite<char[]>(chunk.Capacity);
    return chunk;
}

// Capacity equals Size, so later text goes to other chunks. The copy is made before the callers
// erase the chunks that A or B may point into.
TextChunks::TChunk TextChunks::Joined(std::string_view A, std::string_view B) {
    TChunk chunk;
    chunk.Capacity = A.size() + B.size();
    chunk.Size = chunk.Capacity;
    chunk.Bytes = std::make_unique_for_overwrite<char[]>(chunk.Capacity);
    std::copy(A.begin(), A.end(), chunk.Bytes.get());
    std::copy(B.begin(), B.end(), chunk.Bytes.get() + A.size());
    return chunk;
}

// Offset must lie in the text, so there is at least one chunk. FRecent is only a hint: it is
// checked before use, so an outdated one costs a binary search but gives no wrong chunk.
const TextChunks::TChunk& TextChunks::ChunkOf(std::uint64_t Offset) const {
    // Reading and writing happen mostly near the end, and reading the text goes in order.
    if (Offset >= FChunks.back().Base)
        return FChunks.back();
    if (FRecent < FChunks.size()) {
        const TChunk& recent = FChunks[FRecent];
        if (Offset >= recent.Base && Offset - recent.Base < recent.Size)
            return recent;
    }
    FRecent = IndexOf(Offset);
    return FChunks[FRecent];
}

std::string_view TextChunks::PieceAt(std::uint64_t Offset) const {
    if (Offset >= FEnd)
        return {};
    const TChunk& chunk = ChunkOf(Offset);
    return {Place(chunk, Offset), static_cast<std::size_t>(chunk.Base + chunk.Size - Offset)};
}

std::string_view TextChunks::PieceBefore(std::uint64_t Offset) const {
    Offset = std::min(Offset, FEnd);
    if (Offset <= FBegin)
        return {};
    // Offset - 1 picks the chunk that ends at a boundary: with chunks at 0 and 100,
    // PieceBefore(100) is the whole first chunk.
    const TChunk& chunk = ChunkOf(Offset - 1);
    return {Place(chunk, chunk.Base), static_cast<std::size_t>(Offset - chunk.Base)};
}

// The bytes count as text at once, though the caller has yet to write them. They are never split
// over two chunks; room too small for them stays unused.
char* TextChunks::Append(std::size_t Bytes) {
    if (FChunks.empty() ||
        FChunks.back().First + FChunks.back().Size + Bytes > FChunks.back().Capacity) {
        TChunk chunk = NewChunk(Bytes);
        chunk.Base = FEnd;
        FChunks.push_back(std::move(chunk));
    }
    TChunk& last = FChunks.back();
    char* at = last.Bytes.get() + last.First + last.Size;
    last.Size += Bytes;
    FEnd += Bytes;
    return at;
}

char* TextChunks::Prepend(std::size_t Bytes) {
    if (FChunks.empty() || FChunks.front().First < Bytes) {
        TChunk chunk = NewChunk(Bytes);
        // The chunk is filled from its end down, which leaves the room before First for further
        // calls.
        chunk.First = chunk.Capacity;
        chunk.Base = FBegin;
        FChunks.push_front(std::move(chunk));
        ++FRecent;
    }
    TChunk& first = FChunks.front();
    first.First -= Bytes;
    first.Base -= Bytes;
    first.Size += Bytes;
    FBegin -= Bytes;
    return first.Bytes.get() + first.First;
}

std::size_t TextChunks::IndexOf(std::uint64_t Offset) const {
    const auto after =
        std::upper_bound(FChunks.begin(), FChunks.end(), Offset,
                         [](std::uint64_t O, const TChunk& C) { return O < C.Base; });
    // With bases 0, 100 and 150, Offset 100 finds 150 and steps back to index 1. Some base must be
    // at or below Offset, or the result wraps around.
    return static_cast<std::size_t>(after - FChunks.begin()) - 1;
}

void TextChunks::Replace(std::uint64_t Begin, std::uint64_t End, std::string_view Bytes,
                         TRenumber Side) {
    if (Side == TRenumber::After)
        ReplaceRenumberingAfter(Begin, End, Bytes);
    else
        ReplaceRenumberingBefore(Begin, End, Bytes);
    FRecent = 0;
}

void TextChunks::ReplaceRenumberingAfter(std::uint64_t Begin, std::uint64_t End,
                                         std::string_view Bytes) {
    // Bytes and the rest of the chunk that End falls in make one chunk, which only holds them.
    const std::string_view rest = PieceAt(End);
    TChunk chunk = Joined(Bytes, rest);
    chunk.Base = Begin;
    // Take chunks 0..100 and 100..200 with 50..120 replaced by 3 bytes: rest is 80 bytes, the new
    // chunk has 83 at Base 50, and shift is 133 - 200 = -67. The first chunk shrinks to 50 bytes
    // and FEnd becomes 133.
    const std::uint64_t shift = Begin + chunk.Size - (End + rest.size()); // modulo 2^64
    const std::size_t first = IndexOf(Begin);
    const std::size_t removedFrom = FChunks[first].Base < Begin ? first + 1 : first;
    const std::size_t later = rest.empty() ? FChunks.size() : IndexOf(End) + 1;
    FChunks.insert(FChunks.begin() + static_cast<std::ptrdiff_t>(later), std::move(chunk));
    FChunks.erase(FChunks.begin() + static_cast<std::ptrdiff_t>(removedFrom),
                  FChunks.begin() + static_cast<std::ptrdiff_t>(later));
    if (removedFrom > first)
        FChunks[first].Size = static_cast<std::size_t>(Begin - FChunks[first].Base);
    for (std::size_t i = removedFrom + 1; i < FChunks.size(); ++i)
        FChunks[i].Base += shift;
    FEnd += shift;
}

void TextChunks::ReplaceRenumberingBefore(std::uint64_t Begin, std::uint64_t End,
                                          std::string_view Bytes) {
    // The start of the chunk that Begin falls in and Bytes make one chunk, which only holds
    // them.
    const std::string_view rest = PieceBefore(Begin);
    TChunk chunk = Joined(rest, Bytes);
    chunk.Base = End - chunk.Size;
    const std::uint64_t shift = chunk.Base - (Begin - rest.size()); // modulo 2^64
    const std::size_t removedFrom = rest.empty() ? 0 : IndexOf(Begin - 1);
    const std::size_t kept = End < FEnd ? IndexOf(End) : FChunks.size();
    FChunks.insert(FChunks.begin() + static_cast<std::ptrdiff_t>(kept), std::move(chunk));
    FChunks.erase(FChunks.begin() + static_cast<std::ptrdiff_t>(removedFrom),
                  FChunks.begin() + static_cast<std::ptrdiff_t>(kept));
    // The chunk that End falls in keeps its bytes from End on, even when Begin lies in it too, as
    // its start is already copied. With 50..120 of chunks 0..100 and 100..200 replaced by 3 bytes,
    // the new chunk is 67..120, the second drops 20 bytes and FBegin becomes 67.
    if (removedFrom + 1 < FChunks.size() && FChunks[removedFrom + 1].Base < End) {
        TChunk& last = FChunks[removedFrom + 1];
        const auto dropped = static_cast<std::size_t>(End - last.Base);
        last.First += dropped;
        last.Size -= dropped;
        last.Base = End;
    }
    for (std::size_t i = 0; i < removedFrom; ++i)
        FChunks[i].Base += shift;
    FBegin += shift;
}

void TextChunks::DropFront(std::uint64_t Offset) {
    Offset = std::min(Offset, FEnd);
    while (!FChunks.empty() && FChunks.front().Base + FChunks.front().Size <= Offset) {
        FChunks.pop_front();
        FRecent = FRecent > 0 ? FRecent - 1 : 0;
    }
    if (!FChunks.empty() && FChunks.front().Base < Offset) {
        TChunk& first = FChunks.front();
        const auto dropped = static_cast<std::size_t>(Offset - first.Base);
        first.First += dropped;
        first.Size -= dropped;
        first.Base = Offset;
    }
    FBegin = Offset;
}

void TextChunks::Truncate(std::uint64_t Offset) {
    Offset = std::max(Offset, FBegin);
    // FRecent may be past the last chunk after this, which ChunkOf checks for.
    while (!FChunks.empty() && FChunks.back().Base >= Offset)
        FChunks.pop_back();
    if (!FChunks.empty())
        FChunks.back().Size =
            std::min(FChunks.back().Size, static_cast<std::size_t>(Offset - FChunks.back().Base));
    FEnd = std::min(FEnd, Offset);
}

} // namespace vcl
