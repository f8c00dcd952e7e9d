#pragma once

#include <cstddef>
#include <cstring>
#include <string.h> // memrchr
#include <string_view>
#include <utility>

namespace vcl {

// What ends every line that the layer writes or stores: carriage return and line feed.
constexpr std::size_t LineEndSize = 2;

// Copies the bytes of Line to At, then carriage return and line feed; At has room for
// Line.size() + LineEndSize bytes. Returns where the line ends.
inline char* PutLine(char* At, std::string_view Line) {
    if (!Line.empty())
        std::memcpy(At, Line.data(), Line.size());
    At += Line.size();
    At[0] = '\r';
    At[1] = '\n';
    return At + LineEndSize;
}

// In Text, a line or lines each followed by their line end, the line that holds byte At among
// its characters or as its carriage return: where it starts in Text, and its characters.
inline std::pair<std::size_t, std::string_view> LineAround(std::string_view Text, std::size_t At) {
    const void* lineFeed = memrchr(Text.data(), '\n', At);
    const std::size_t start =
        lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - Text.data()) + 1
                 : 0;
    return {start, Text.substr(start, Text.find('\r', At) - start)};
}

} // namespace vcl
