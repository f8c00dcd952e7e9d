#pragma once

#include <vcl/Export.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vcl {

// Finds a string of bytes in text, each byte of the text compared through a fold table (for a
// search that ignores case), from any length of text: a line or a piece of many lines.
//
// It tests 32 starts at a time for two of the needle's bytes, the two least common in text, and
// compares the whole needle only where both are in place. A fold table maps at most two bytes
// onto each byte of the needle, as both case foldings of TextSearch do; the constructor throws
// std::invalid_argument for one that maps more.
class TEXTCONSOLEKIT_EXPORT ByteFinder {
public:
    using TFold = std::array<unsigned char, 256>;

    // Needle is folded already; an empty one, as a finder made without one has, is never found.
    ByteFinder() = default;
    ByteFinder(std::string Needle, const TFold& Fold);

    std::size_t Size() const { return FNeedle.size(); }
    // The start of the first occurrence at From or after it, and of the last one; npos for none.
    std::size_t First(std::string_view Text, std::size_t From) const;
    std::size_t Last(std::string_view Text) const;

private:
    // One byte of the needle that a start is tested for: its offset in the needle and the bytes
    // of the text that fold to it.
    struct TProbe {
        std::size_t Offset = 0;
        std::array<unsigned char, 2> Bytes{};
    };
    struct TBlockTest;
    TProbe ProbeAt(std::size_t Offset) const;
    // Whether the bytes at At hold the two probed bytes of the needle: the cheap test that the
    // starts of a short text go through before MatchesAt.
    bool ProbesMatchAt(const unsigned char* At) const {
        const auto holds = [At](const TProbe& Probe) {
            const unsigned char byte = At[Probe.Offset];
            return byte == Probe.Bytes[0] || byte == Probe.Bytes[1];
        };
        return holds(FRare) && holds(FOther);
    }
    // The first start from At before Starts whose rare probed byte is in place; Starts for none.
    std::size_t NextRareStart(const unsigned char* Text, std::size_t At, std::size_t Starts) const;
    // Whether the needle starts at At, which has room for it.
    bool MatchesAt(const unsigned char* At) const;

    std::string FNeedle;
    TFold FFold{};
    TProbe FRare;
    TProbe FOther;
};

} // namespace vcl
