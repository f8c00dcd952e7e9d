#pragma once

#include <vcl/Export.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vcl {

// One character of UTF-8 text as Qt's decoder reads it: a valid sequence of 1 to 4 bytes, or a
// single byte that is part of no valid sequence (overlong forms, surrogates, stray continuation
// bytes, a sequence cut short), whose Code is U+FFFD.
struct TEXTCONSOLEKIT_EXPORT TUtf8Char {
    char32_t Code = 0;
    std::uint8_t Length = 1; // in bytes
};

TEXTCONSOLEKIT_EXPORT bool IsAscii(std::string_view Text);
// The first byte beyond ASCII at or after From, and the last one in Text; npos for none.
TEXTCONSOLEKIT_EXPORT std::size_t FirstBeyondAscii(std::string_view Text, std::size_t From);
TEXTCONSOLEKIT_EXPORT std::size_t LastBeyondAscii(std::string_view Text);
// Appends the characters of Text to Out.
TEXTCONSOLEKIT_EXPORT void SplitUtf8(std::string_view Text, std::vector<TUtf8Char>& Out);
// The first byte of the character that holds byte Position, Position itself when a character
// starts there; Position is at most Text's length.
TEXTCONSOLEKIT_EXPORT std::size_t Utf8CharStart(std::string_view Text, std::size_t Position);
// The end of the character that holds byte Position, Position itself when a character starts
// there.
TEXTCONSOLEKIT_EXPORT std::size_t Utf8CharEnd(std::string_view Text, std::size_t Position);
// Text's length without the bytes at its end that the decoder holds back as the start of a
// sequence still to come (such as a character that a cut split).
TEXTCONSOLEKIT_EXPORT std::size_t Utf8FinishedLength(std::string_view Text);

} // namespace vcl
