#include <vcl/ByteFinder.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <stdexcept>
#include <utility>

namespace vcl {

namespace {

constexpr std::size_t BlockSize = 16;
// The starts that the scan skips at a time where the rare probe's byte stands at none of them.
constexpr std::size_t SkipSize = 4 * BlockSize;
// The bytes of 16 starts; a lane of a comparison's result is all ones where it holds.
using TBlock = unsigned char __attribute__((vector_size(BlockSize)));

TBlock Load(const unsigned char* At) {
    TBlock block;
    std::memcpy(&block, At, BlockSize);
    return block;
}

TBlock Splat(unsigned char C) {
    TBlock block;
    std::memset(&block, C, BlockSize);
    return block;
}

// The lanes set in Lanes, lane N as bit N.
std::uint32_t LaneBits(TBlock Lanes) {
#if defined(__SSE2__)
    return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(Lanes)));
#else
    // Each half's lanes get the weights 1 to 128, and a multiplication adds up the bytes of a
    // half, whatever the byte order.
    constexpr TBlock weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const TBlock weighted = Lanes & weights;
    std::uint64_t halves[2];
    std::memcpy(halves, &weighted, sizeof halves);
    constexpr std::uint64_t addBytes = 0x0101010101010101u;
    return static_cast<std::uint32_t>((halves[0] * addBytes) >> 56) |
           static_cast<std::uint32_t>((halves[1] * addBytes) >> 56) << 8;
#endif
}

// A guess at how often byte C stands in a program's output, higher for more often; it only
// picks the needle's bytes that the scan tests first.
int Commonness(unsigned char C) {
    constexpr std::string_view letters = "etaoinsrhldcumfpgwybvkxjqz"; // English, most used first
    if (C == ' ')
        return 100;
    if (C >= 'a' && C <= 'z')
        return 90 - 2 * static_cast<int>(letters.find(static_cast<char>(C)));
    if (C >= '0' && C <= '9')
        return 70;
    if (C >= 'A' && C <= 'Z')
        return 45 - static_cast<int>(letters.find(static_cast<char>(C - 'A' + 'a')));
    if (C > ' ' && C < 0x7F)
        return 30;
    return 10;
}

// Legacy SSE instructions, which the scan is made of unless the build targets AVX, run at a
// fraction of their speed while the upper halves of the vector registers hold what AVX code
// left there without clearing it. Code that runs in Qt's event processing leaves them so: the
// scan of a million lines took 2.5 times as long after an event pass until they were cleared.
void ClearUpperHalvesOfVectorRegisters() {
#if defined(__x86_64__) && !defined(__AVX__)
    static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    if (avx)
        asm volatile("vzeroupper");
#endif
}

} // namespace

// The probes as blocks of their bytes.
struct ByteFinder::TBlockTest {
    explicit TBlockTest(const ByteFinder& Finder)
        : RareOffset(Finder.FRare.Offset)
        , OtherOffset(Finder.FOther.Offset)
        , Rare{Splat(Finder.FRare.Bytes[0]), Splat(Finder.FRare.Bytes[1])}
        , Other{Splat(Finder.FOther.Bytes[0]), Splat(Finder.FOther.Bytes[1])} {}

    // The lanes of the 16 starts from At where both probes are in place.
    TBlock Hits(const unsigned char* At) const {
        const TBlock rare = Load(At + RareOffset);
        const TBlock other = Load(At + OtherOffset);
        return (TBlock)(((rare == Rare[0]) | (rare == Rare[1])) &
                        ((other == Other[0]) | (other == Other[1])));
    }
    // Of the 32 starts from At, those where both probes are in place, start N as bit N.
    std::uint32_t Candidates(const unsigned char* At) const {
        return LaneBits(Hits(At)) | LaneBits(Hits(At + BlockSize)) << BlockSize;
    }
    // The first start from At, in steps of SkipSize, whose SkipSize starts hold one where the
    // rare probe's byte is in place; Starts (or less) where none before it does. It calls
    // nothing, so that the probe's bytes stay in registers: a loop that spills them and loads
    // them back from the stack runs at the speed of store-to-load forwarding, which changes
    // with what the core ran before (2.5 times slower once Qt had processed events).
    std::size_t SkipToRare(const unsigned char* Text, std::size_t At, std::size_t Starts) const {
        const TBlock rare0 = Rare[0];
        const TBlock rare1 = Rare[1];
        for (; At + SkipSize <= Starts; At += SkipSize) {
            const unsigned char* block = Text + At + RareOffset;
            TBlock any{};
            for (std::size_t b = 0; b < SkipSize; b += BlockSize) {
                const TBlock bytes = Load(block + b);
                any |= (TBlock)((bytes == rare0) | (bytes == rare1));
            }
            if (LaneBits(any) != 0)
                return At;
        }
        return At;
    }

    std::size_t RareOffset;
    std::size_t OtherOffset;
    TBlock Rare[2];
    TBlock Other[2];
};

ByteFinder::ByteFinder(std::string Needle, const TFold& Fold)
    : FNeedle(std::move(Needle))
    , FFold(Fold) {
    if (FNeedle.empty())
        return;
    const auto commonness = [&](std::size_t Offset) {
        return Commonness(static_cast<unsigned char>(FNeedle[Offset]));
    };
    std::size_t rare = 0;
    for (std::size_t i = 1; i < FNeedle.size(); ++i)
        if (commonness(i) < commonness(rare))
            rare = i;
    std::size_t other = rare;
    for (std::size_t i = 0; i < FNeedle.size(); ++i)
        if (i != rare && (other == rare || commonness(i) < commonness(other)))
            other = i;
    FRare = ProbeAt(rare);
    FOther = ProbeAt(other);
}

ByteFinder::TProbe ByteFinder::ProbeAt(std::size_t Offset) const {
    TProbe probe;
    probe.Offset = Offset;
    std::size_t found = 0;
    for (std::size_t c = 0; c < FFold.size(); ++c)
        if (FFold[c] == static_cast<unsigned char>(FNeedle[Offset])) {
            if (found == probe.Bytes.size())
                throw std::invalid_argument("More than two bytes fold to a byte of the needle");
            probe.Bytes[found++] = static_cast<unsigned char>(c);
        }
    // A byte that nothing folds to is never found: the whole-needle test rejects every start.
    if (found == 1)
        probe.Bytes[1] = probe.Bytes[0];
    return probe;
}

std::size_t ByteFinder::NextRareStart(const unsigned char* Text, std::size_t At,
                                      std::size_t Starts) const {
    const unsigned char* from = Text + At + FRare.Offset;
    std::size_t next = Starts;
    for (const unsigned char byte : FRare.Bytes)
        if (const void* found = std::memchr(from, byte, next - At))
            next = At + static_cast<std::size_t>(static_cast<const unsigned char*>(found) - from);
    return next;
}

bool ByteFinder::MatchesAt(const unsigned char* At) const {
    for (std::size_t i = 0; i < FNeedle.size(); ++i)
        if (FFold[At[i]] != static_cast<unsigned char>(FNeedle[i]))
            return false;
    return true;
}

std::size_t ByteFinder::First(std::string_view Text, std::size_t From) const {
    if (FNeedle.empty() || From > Text.size() || Text.size() - From < FNeedle.size())
        return std::string_view::npos;
    const auto* text = reinterpret_cast<const unsigned char*>(Text.data());
    const std::size_t starts = Text.size() - FNeedle.size() + 1;
    std::size_t at = From;
    // A text shorter than two blocks, such as a line on its own, goes to the bytes at once.
    if (starts - at >= 2 * BlockSize) {
        ClearUpperHalvesOfVectorRegisters();
        const TBlockTest test(*this);
        for (;;) {
            at = test.SkipToRare(text, at, starts);
            // Candidates in the SkipSize starts found, or past the skipped starts in the last ones.
            const std::size_t end = std::min(at + SkipSize, starts);
            if (at + 2 * BlockSize > end)
                break;
            for (; at + 2 * BlockSize <= end; at += 2 * BlockSize)
                for (std::uint32_t bits = test.Candidates(text + at); bits != 0; bits &= bits - 1) {
                    const std::size_t start = at + static_cast<std::size_t>(std::countr_zero(bits));
                    if (MatchesAt(text + start))
                        return start;
                }
        }
    }
    for (at = NextRareStart(text, at, starts); at < starts;
         at = NextRareStart(text, at + 1, starts))
        if (MatchesAt(text + at))
            return at;
    return std::string_view::npos;
}

std::size_t ByteFinder::Last(std::string_view Text) const {
    if (FNeedle.empty() || Text.size() < FNeedle.size())
        return std::string_view::npos;
    ClearUpperHalvesOfVectorRegisters();
    const auto* text = reinterpret_cast<const unsigned char*>(Text.data());
    const TBlockTest test(*this);
    std::size_t starts = Text.size() - FNeedle.size() + 1;
    for (; starts >= 2 * BlockSize; starts -= 2 * BlockSize) {
        const std::size_t at = starts - 2 * BlockSize;
        for (std::uint32_t bits = test.Candidates(text + at); bits != 0;) {
            const int lane = std::bit_width(bits) - 1;
            if (MatchesAt(text + at + static_cast<std::size_t>(lane)))
                return at + static_cast<std::size_t>(lane);
            bits &= ~(std::uint32_t{1} << lane);
        }
    }
    while (starts-- > 0)
        if (ProbesMatchAt(text + starts) && MatchesAt(text + starts))
            return starts;
    return std::string_view::npos;
}

} // namespace vcl
