#pragma once

#include <vcl/Export.h>
#include <vcl/SysUtils.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// A form definition that cannot be read. Line is the line of the fault, 0 when there is none.
class TEXTCONSOLEKIT_EXPORT EReadError : public Exception {
public:
    EReadError(int Line, const std::string& Detail)
        : Exception("Line " + std::to_string(Line) + ": " + Detail)
        , FLine(Line) {}
    explicit EReadError(const std::string& Message)
        : Exception(Message) {}
    int Line() const { return FLine; }

private:
    int FLine = 0;
};

// A property value as written, before any class is consulted.
struct TEXTCONSOLEKIT_EXPORT TFormValue {
    enum class TKind { Integer, Identifier, String, StringList, Set };
    TKind Kind = TKind::Integer;
    std::int64_t Integer = 0;
    std::string Text;               // Identifier and String
    std::vector<std::string> Items; // StringList items and Set elements
};

struct TEXTCONSOLEKIT_EXPORT TFormProperty {
    std::string Name; // as written, dots included (Font.Height)
    TFormValue Value;
    int Line = 0;
};

// One object block: its header, its properties in written order, then its nested objects.
struct TEXTCONSOLEKIT_EXPORT TFormObject {
    std::string Name;
    std::string ClassName;
    int Line = 0;
    std::vector<TFormProperty> Properties;
    std::vector<TFormObject> Children;
};

// Objects nested deeper than this are refused, so that no input can exhaust the stack.
constexpr int MaxFormNesting = 64;

// Parses a whole definition; raises EReadError naming the line on any syntax error.
TEXTCONSOLEKIT_EXPORT TFormObject ParseFormText(std::string_view Text);

} // namespace vcl
