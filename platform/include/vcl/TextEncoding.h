#pragma once

#include <cstdint>

namespace vcl {

// How text bytes map to characters: teLatin1, one byte per character; teUtf8, UTF-8, where a
// byte outside any valid sequence stands for one replacement character (U+FFFD).
enum TTextEncoding : std::uint8_t { teLatin1 = 0, teUtf8 = 1 };

} // namespace vcl
