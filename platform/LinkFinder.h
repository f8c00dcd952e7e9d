#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// A link in a line of text: an http, https or file address, or a file's place as compilers and
// test runners print it (path:line or path:line:column).
struct TTextLink {
    std::size_t Start = 0; // bytes from the line's start
    std::size_t Length = 0;
    std::string Target; // the address, or the path
    int Line = 0;       // 0 when absent, and for addresses
    int Column = 0;

    bool operator==(const TTextLink&) const = default;
};

// The links of Line, left to right. An address runs to the next space, less the punctuation
// that ends a sentence or closes a bracket it did not open. A place's path is a run of path
// characters that holds a slash or a dot before a letter or digit (so that "12:30:45" and
// "error:42" are no places); line and column are decimal numbers of at most 9 digits. The
// place's link covers the path and its numbers.
std::vector<TTextLink> FindLinks(std::string_view Line);

} // namespace vcl
