#pragma once

#include <vcl/Export.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// A counted string of at most 255 bytes: the console's captions, marks and names are one (an
// output line is as long as MaxLineLength lets it be). Under UTF-8 a
// character takes one to four of them (85 CJK characters fill it). Building one from a longer
// text, or a concatenation that would grow past the limit, keeps the first 255 bytes.
class TEXTCONSOLEKIT_EXPORT ConsoleString {
public:
    static constexpr std::size_t MaxLength = 255;

    ConsoleString() = default;
    ConsoleString(const char* Text)
        : ConsoleString(std::string_view(Text)) {}
    ConsoleString(std::string_view Text)
        : FText(Text.substr(0, MaxLength)) {}
    ConsoleString(const std::string& Text)
        : ConsoleString(std::string_view(Text)) {}

    std::size_t size() const { return FText.size(); }
    bool empty() const { return FText.empty(); }
    const std::string& str() const { return FText; }

    ConsoleString& operator+=(const ConsoleString& Other) {
        FText.append(Other.FText, 0, MaxLength - FText.size());
        return *this;
    }
    friend ConsoleString operator+(ConsoleString Left, const ConsoleString& Right) {
        return Left += Right;
    }
    friend bool operator==(const ConsoleString&, const ConsoleString&) = default;

private:
    std::string FText;
};

} // namespace console
