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

const TextChunks::TChunk& TextChunks::ChunkOf(std::uint64_t Offset) const {
    // Reading and writing happen mostly near the end, and reading the text goes in order.
    if (Offset >= FChunks.back().Base)
        return FChunks.back();
    if (FRecent < FChunks.size()) {
        const TChunk& recent = FChunks[FRecent];
        if (Offset >= recent.Base && Offset - recent.Base < recent.Size)
            return recent;
    }
    const auto after =
        std::upper_bound(FChunks.begin(), FChunks.end(), Offset,
                         [](std::uint64_t O, const TChunk& C) { return O < C.Base; });
    FRecent = static_cast<std::size_t>(after - FChunks.begin()) - 1;
    return *(after - 1);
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
    const TChunk& chunk = ChunkOf(Offset - 1);
    return {Place(chunk, chunk.Base), static_cast<std::size_t>(Offset - chunk.Base)};
}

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
    while (!FChunks.empty() && FChunks.back().Base >= Offset)
        FChunks.pop_back();
    if (!FChunks.empty())
        FChunks.back().Size =
            std::min(FChunks.back().Size, static_cast<std::size_t>(Offset - FChunks.back().Base));
    FEnd = std::min(FEnd, Offset);
}

} // namespace vcl
