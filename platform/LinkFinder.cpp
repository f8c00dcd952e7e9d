/*
 * Finds addresses and paths with a line number in one line of text, scanning it once from left to
 * right. Where no letter or digit comes before, an address is tried first; otherwise a run of path
 * characters is taken whole, and kept only when a colon and a number follow and it looks like a
 * path. The links come out in order without overlapping, placed by byte offsets.
 */
#include "LinkFinder.h"

#include <algorithm>
#include <array>

namespace vcl {

namespace {

constexpr std::array<std::string_view, 3> Schemes{"https://", "http://", "file://"};
// Nine digits at most keep the value within a 32-bit int.
constexpr std::size_t MaxNumberDigits = 9;

bool IsSpace(char C) {
    return C == ' ' || C == '\t' || static_cast<unsigned char>(C) < 0x20;
}

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

bool IsAlphaNumeric(char C) {
    return IsDigit(C) || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

// Characters of a path as tools print it; bytes above ASCII (UTF-8 names) included.
bool IsPathCharacter(char C) {
    return IsAlphaNumeric(C) || C == '/' || C == '.' || C == '_' || C == '-' || C == '+' ||
           C == '~' || C == '@' || C == '%' || static_cast<unsigned char>(C) >= 0x80;
}

// The length of the address at the start of Text, 0 when none starts there.
std::size_t AddressLength(std::string_view Text) {
    const auto scheme = std::find_if(Schemes.begin(), Schemes.end(), [&](std::string_view S) {
        return Text.substr(0, S.size()) == S;
    });
    if (scheme == Schemes.end())
        return 0;
    std::size_t end = scheme->size();
    while (end < Text.size() && !IsSpace(Text[end]) && Text[end] != '"' && Text[end] != '<' &&
           Text[end] != '>' && Text[end] != '`')
        ++end;
    // Closing brackets belong to the address only where it opened them.
    const auto opened = [&](char Open, char Close) {
        const std::string_view body = Text.substr(0, end);
        return std::count(body.begin(), body.end(), Open) >=
               std::count(body.begin(), body.end(), Close);
    };
    while (end > scheme->size()) {
        const char last = Text[end - 1];
        const bool closing = (last == ')' && !opened('(', ')')) ||
                             (last == ']' && !opened('[', ']')) ||
                             (last == '}' && !opened('{', '}'));
        if (!closing && std::string_view(".,;:!?'").find(last) == std::string_view::npos)
            break;
        --end;
    }
    // A scheme with nothing left after it is no address.
    return end > scheme->size() ? end : 0;
}

// Reads ":digits" at Text[At]; the number's end, or At when there is none.
std::size_t NumberAfterColon(std::string_view Text, std::size_t At, int& Number) {
    if (At >= Text.size() || Text[At] != ':')
        return At;
    std::size_t end = At + 1;
    int value = 0;
    while (end < Text.size() && IsDigit(Text[end]) && end - At - 1 < MaxNumberDigits)
        value = value * 10 + (Text[end++] - '0');
    // A tenth digit rejects the number rather than cutting it short, and Number then keeps its
    // value.
    if (end == At + 1 || (end < Text.size() && IsDigit(Text[end])))
        return At;
    Number = value;
    return end;
}

// With a slash, one letter or digit is enough. Without one, a dot must stand inside the name and
// something other than digits and dots must occur: "a.cpp" passes, while "10.5" and ".profile" do
// not.
bool LooksLikePath(std::string_view Path) {
    if (Path.find('/') != std::string_view::npos)
        return std::any_of(Path.begin(), Path.end(), IsAlphaNumeric);
    const std::size_t dot = Path.rfind('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < Path.size() &&
           IsAlphaNumeric(Path[dot + 1]) &&
           std::any_of(Path.begin(), Path.end(), [](char C) { return !IsDigit(C) && C != '.'; });
}

} // namespace

std::vector<TTextLink> FindLinks(std::string_view Line) {
    std::vector<TTextLink> links;
    std::size_t i = 0;
    while (i < Line.size()) {
        const bool wordStart = i == 0 || !IsAlphaNumeric(Line[i - 1]);
        if (const std::size_t length = wordStart ? AddressLength(Line.substr(i)) : 0) {
            links.push_back({i, length, std::string(Line.substr(i, length)), 0, 0});
            i += length;
            continue;
        }
        if (!IsPathCharacter(Line[i]) || (i > 0 && IsPathCharacter(Line[i - 1]))) {
            ++i;
            continue;
        }
        std::size_t pathEnd = i;
        while (pathEnd < Line.size() && IsPathCharacter(Line[pathEnd]))
            ++pathEnd;
        // A path may end in a comma or dot of the sentence around it, but not before ":line".
        TTextLink link{i, 0, std::string(Line.substr(i, pathEnd - i)), 0, 0};
        const std::size_t lineEnd = NumberAfterColon(Line, pathEnd, link.Line);
        if (lineEnd != pathEnd && LooksLikePath(link.Target)) {
            // The second number is optional: without it, end stays at lineEnd. For
            // "src/a.cpp:12:5" the path ends at 9, the first number at 12 and the second at 14, so
            // the link covers 14 bytes while its target is the path alone.
            const std::size_t end = NumberAfterColon(Line, lineEnd, link.Column);
            link.Length = end - i;
            links.push_back(std::move(link));
            i = end;
            continue;
        }
        i = pathEnd;
    }
    return links;
}

} // namespace vcl
