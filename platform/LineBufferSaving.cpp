#include <vcl/LineBuffer.h>

#include <algorithm>
#include <cstring>

namespace vcl {

LineBuffer::SavedTextReader::SavedTextReader(const LineBuffer& Buffer)
    : FBuffer(Buffer)
    , FLine(0)
    , FPos(Buffer.Origin()) {
    FindStop();
}

void LineBuffer::SavedTextReader::FindStop() {
    const LineBuffer& buffer = FBuffer;
    const std::size_t end = buffer.FStarts.size();
    if (buffer.FWordWrap) {
        // A UTF-8 line may be wider than its bytes suggest.
        const std::size_t fitChars = buffer.FTextEncoding == teUtf8 ? 0 : buffer.FFitChars;
        std::size_t begin =
            FLine < end ? static_cast<std::size_t>(FPos - buffer.FStarts[FLine]) : 0;
        for (std::size_t slot = FLine; slot < end;
             slot = buffer.FirstLineLongerThan(slot + 1, fitChars), begin = 0) {
            const std::uint64_t start = buffer.FStarts[slot];
            const std::size_t length =
                static_cast<std::size_t>(buffer.LineEndOffset(slot) - 2 - start);
            if (length - begin <= fitChars)
                continue;
            PrefetchAhead(start);
            // A line lies in one chunk with its line break.
            const std::string_view text = FFinding.From(buffer.FBytes, start).substr(0, length);
            const std::size_t next = buffer.WrapEnd(text, begin);
            if (next < text.size()) {
                FLine = slot;
                FStop = buffer.FStarts[slot] + next;
                FStopIsBreak = true;
                return;
            }
        }
    }
    FLine = end;
    FStop = buffer.FBytes.End();
    FStopIsBreak = false;
}

void LineBuffer::SavedTextReader::PrefetchAhead(std::uint64_t Offset) {
    // The text is read in order but in short bursts, apart where the long lines are: asking for
    // it a few pages ahead keeps the walk from waiting on memory.
    constexpr std::uint64_t Distance = 4096, CacheLine = 64;
    // Within the chunk that holds the first byte asked for.
    FPrefetched = std::max(FPrefetched, Offset);
    if (FPrefetched >= Offset + Distance)
        return;
    const std::string_view piece = FPrefetching.From(FBuffer.FBytes, FPrefetched);
    const std::uint64_t until = std::min(Offset + Distance, FPrefetched + piece.size());
    for (const char* at = piece.data(); FPrefetched < until;
         FPrefetched += CacheLine, at += CacheLine)
        __builtin_prefetch(at);
}

std::size_t LineBuffer::FirstLineLongerThan(std::size_t From, std::size_t Chars) const {
    if (From >= FStarts.size())
        return FStarts.size();
    // Compared with the distance to the next line's start, which takes in the line break.
    const std::uint64_t limit = std::uint64_t{Chars} + 2;
    const std::size_t last = FStarts.size() - 1;
    std::size_t line = From;
    while (line < last) {
        const std::span<const std::uint64_t> run = FStarts.Run(line);
        const std::uint64_t* at = run.data();
        const std::uint64_t* const runLast = at + run.size() - 1;
        // Most lines are short: four at a time, with one branch for them all.
        while (at + 4 <= runLast && !((at[1] - at[0] > limit) | (at[2] - at[1] > limit) |
                                      (at[3] - at[2] > limit) | (at[4] - at[3] > limit)))
            at += 4;
        while (at < runLast && at[1] - at[0] <= limit)
            ++at;
        line += static_cast<std::size_t>(at - run.data());
        if (at < runLast)
            return line;
        // The run's last line ends where the next run starts.
        if (line == last)
            break;
        if (FStarts[line + 1] - *at > limit)
            return line;
        ++line;
    }
    return FBytes.End() - FStarts[last] > limit ? last : FStarts.size();
}

std::string_view LineBuffer::SavedTextReader::ChunkCursor::From(const TextChunks& Bytes,
                                                                std::uint64_t Offset) {
    if (Offset < FPieceStart || Offset - FPieceStart >= FPiece.size()) {
        FPiece = Bytes.PieceAt(Offset);
        FPieceStart = Offset;
    }
    return FPiece.substr(static_cast<std::size_t>(Offset - FPieceStart));
}

std::size_t LineBuffer::SavedTextReader::Read(char* Out, std::size_t Capacity) {
    char* out = Out;
    char* const end = Out + Capacity;
    if (FLineFeedDue && out < end) {
        *out++ = '\n';
        FLineFeedDue = false;
    }
    while (out < end) {
        if (FPos < FStop) {
            const std::string_view piece = FCopying.From(FBuffer.FBytes, FPos);
            const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(
                {FStop - FPos, static_cast<std::uint64_t>(end - out), piece.size()}));
            std::memcpy(out, piece.data(), length);
            out += length;
            FPos += length;
        } else if (FStopIsBreak) {
            FindStop();
            *out++ = '\r';
            if (out == end) {
                FLineFeedDue = true;
                break;
            }
            *out++ = '\n';
        } else {
            break;
        }
    }
    return static_cast<std::size_t>(out - Out);
}

} // namespace vcl
