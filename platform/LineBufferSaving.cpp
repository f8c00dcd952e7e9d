#include <vcl/LineBuffer.h>

#include <algorithm>
#include <cstring>

namespace vcl {

LineBuffer::SavedTextReader::SavedTextReader(const LineBuffer& Buffer)
    : FBuffer(Buffer)
    , FSlot(0)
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
            FSlot < end ? static_cast<std::size_t>(FPos - buffer.FStarts[FSlot]) : 0;
        for (std::size_t slot = FSlot; slot < end;
             slot = buffer.FirstSlotLongerThan(slot + 1, fitChars), begin = 0) {
            const std::string_view text = buffer.SlotText(slot);
            if (text.size() - begin <= fitChars)
                continue;
            PrefetchAhead(buffer.FStarts[slot]);
            const std::size_t next = buffer.WrapEnd(text, begin);
            if (next < text.size()) {
                FSlot = slot;
                FStop = buffer.FStarts[slot] + next;
                FStopIsBreak = true;
                return;
            }
        }
    }
    FSlot = end;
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
    const std::string_view piece = FBuffer.FBytes.PieceAt(FPrefetched);
    const std::uint64_t until = std::min(Offset + Distance, FPrefetched + piece.size());
    for (const char* at = piece.data(); FPrefetched < until;
         FPrefetched += CacheLine, at += CacheLine)
        __builtin_prefetch(at);
}

std::size_t LineBuffer::FirstSlotLongerThan(std::size_t Slot, std::size_t Chars) const {
    if (Slot >= FStarts.size())
        return FStarts.size();
    // Compared with the distance to the next line's start, which takes in the line break.
    const std::uint64_t limit = std::uint64_t{Chars} + 2;
    // In order, which the table's blocks serve best.
    auto start = FStarts.begin() + static_cast<std::ptrdiff_t>(Slot);
    for (auto next = start + 1; next != FStarts.end(); start = next++, ++Slot)
        if (*next - *start > limit)
            return Slot;
    return FBytes.End() - *start > limit ? Slot : FStarts.size();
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
            if (FPos < FPieceStart || FPos - FPieceStart >= FPiece.size()) {
                FPiece = FBuffer.FBytes.PieceAt(FPos);
                FPieceStart = FPos;
            }
            const std::uint64_t inPiece = FPos - FPieceStart;
            const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(
                {FStop - FPos, static_cast<std::uint64_t>(end - out), FPiece.size() - inPiece}));
            std::memcpy(out, FPiece.data() + inPiece, length);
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
