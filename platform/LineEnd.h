#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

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

} // namespace vcl
