/*
 * Turns the text of a form definition into a tree of TFormObject values. ParseFormText runs a
 * TParser, which pulls tokens from its TLexer and holds one current token in FToken. Each parsing
 * method starts with FToken on the first token of its construct and leaves it on the first token
 * after, so they chain without backing up. Values stay as syntax: no class, property or component
 * is looked up. The first error ends the parse with an EReadError that carries a line number.
 */
#include <vcl/FormSyntax.h>

#include <vcl/TypInfo.h>

#include <limits>

namespace vcl {

namespace {

enum class TTokenKind { Identifier, Integer, String, Symbol, EndOfText };

struct TToken {
    TTokenKind Kind = TTokenKind::EndOfText;
    std::string Text; // identifier, string bytes or the symbol character
    std::int64_t Integer = 0;
    int Line = 1;
};

bool IsIdentStart(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}
bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}
bool IsIdentChar(char C) {
    return IsIdentStart(C) || IsDigit(C);
}

std::string Describe(const TToken& Token) {
    switch (Token.Kind) {
    case TTokenKind::Identifier:
        return "'" + Token.Text.substr(0, 64) + "'";
    case TTokenKind::Integer:
        return "integer " + std::to_string(Token.Integer);
    case TTokenKind::String:
        return "a string";
    case TTokenKind::Symbol:
        return "'" + Token.Text + "'";
    case TTokenKind::EndOfText:
        break;
    }
    return "end of text";
}

// FPos is the next unread byte and FLine its line. No token spans a line break, so FLine is still
// a token's own line once it has been read. The lexer keeps a view, so the text must outlive it.
class TLexer {
public:
    explicit TLexer(std::string_view Text)
        : FText(Text) {}

    TToken Next();

private:
    void SkipBlanks();
    TToken Identifier();
    TToken Number();
    TToken QuotedString();
    // The digits after '#' in a string: one character code.
    char CharacterCode(int Line);
    bool AtEnd() const { return FPos >= FText.size(); }
    // Gives '\0' past the end, which ends the scanning loops without a bounds check of their own.
    // A NUL byte in the text looks the same, so use AtEnd where the two must differ.
    char Peek(std::size_t Ahead = 0) const {
        return FPos + Ahead < FText.size() ? FText[FPos + Ahead] : '\0';
    }

    std::string_view FText;
    std::size_t FPos = 0;
    int FLine = 1;
    int FLastLine = 1;
};

void TLexer::SkipBlanks() {
    while (!AtEnd()) {
        char c = FText[FPos];
        if (c == '\n')
            ++FLine;
        else if (c != ' ' && c != '\t' && c != '\r')
            return;
        ++FPos;
    }
}

TToken TLexer::Next() {
    SkipBlanks();
    TToken token;
    // The end of the text is reported on the last line that has something on it.
    if (AtEnd()) {
        token.Line = FLastLine;
        return token;
    }
    token.Line = FLastLine = FLine;
    char c = Peek();
    if (IsIdentStart(c))
        return Identifier();
    if (IsDigit(c) || (c == '-' && IsDigit(Peek(1))))
        return Number();
    if (c == '\'' || c == '#')
        return QuotedString();
    // The view excludes the literal's terminating NUL, so a NUL byte in the text is not taken for
    // a symbol but reported as #0.
    if (std::string_view("=:()[],").find(c) != std::string_view::npos) {
        ++FPos;
        token.Kind = TTokenKind::Symbol;
        token.Text = std::string(1, c);
        return token;
    }
    auto byte = static_cast<unsigned char>(c);
    throw EReadError(FLine,
                     "Invalid character " + (byte > 32 && byte < 127 ? "'" + std::string(1, c) + "'"
                                                                     : "#" + std::to_string(byte)));
}

TToken TLexer::Identifier() {
    TToken token;
    token.Kind = TTokenKind::Identifier;
    token.Line = FLine;
    std::size_t start = FPos;
    for (;;) {
        while (IsIdentChar(Peek()))
            ++FPos;
        // Dotted property names such as Font.Height are one identifier.
        if (Peek() != '.')
            break;
        if (!IsIdentStart(Peek(1)))
            throw EReadError(FLine, "Identifier expected after '.'");
        ++FPos;
    }
    token.Text = std::string(FText.substr(start, FPos - start));
    return token;
}

TToken TLexer::Number() {
    TToken token;
    token.Kind = TTokenKind::Integer;
    token.Line = FLine;
    std::size_t start = FPos;
    bool negative = Peek() == '-';
    if (negative)
        ++FPos;
    // Accumulated as a magnitude so that the most negative value fits too.
    constexpr std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    while (IsDigit(Peek())) {
        auto digit = static_cast<std::uint64_t>(Peek() - '0');
        // Tested before multiplying, which could wrap. After 922337203685477580, an 8 gives
        // exactly limit and passes, while a 9 overflows. The loop then still eats the remaining
        // digits, so that the message can quote the whole number.
        overflow = overflow || magnitude > (limit - digit) / 10;
        if (!overflow)
            magnitude = magnitude * 10 + digit;
        ++FPos;
    }
    if (overflow || (!negative && magnitude == limit))
        throw EReadError(FLine, "Integer " + std::string(FText.substr(start, FPos - start)) +
                                    " out of range");
    // Without this, '12ab' would split into the integer 12 and the identifier ab.
    if (IsIdentChar(Peek()))
        throw EReadError(FLine, "Invalid integer");
    // Negated while unsigned, where wrapping is defined: a magnitude of 2^63 stays 2^63 and
    // converts to the most negative value.
    token.Integer =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return token;
}

// Quoted parts ('it''s') and character codes (#13) written next to each other make one string.
TToken TLexer::QuotedString() {
    TToken token;
    token.Kind = TTokenKind::String;
    token.Line = FLine;
    // Each pass takes one part, so 'a'#13'b' needs three and yields three bytes. A blank ends the
    // string: 'a' 'b' are two tokens, which is how list items stay apart.
    for (;;) {
        if (Peek() == '#') {
            ++FPos;
            token.Text += CharacterCode(token.Line);
        } else if (Peek() == '\'') {
            ++FPos;
            for (;;) {
                if (AtEnd() || Peek() == '\n' || Peek() == '\r')
                    throw EReadError(token.Line, "Unterminated string");
                char c = FText[FPos++];
                if (c == '\'') {
                    if (Peek() != '\'')
                        break;
                    ++FPos;
                }
                token.Text += c;
            }
        } else {
            return token;
        }
    }
}

char TLexer::CharacterCode(int Line) {
    if (!IsDigit(Peek()))
        throw EReadError(Line, "Character code expected after '#'");
    unsigned code = 0;
    while (IsDigit(Peek())) {
        code = code * 10 + unsigned(Peek() - '0');
        ++FPos;
        // Checked at each digit, so code is at most 255 before the next multiplication and cannot
        // overflow, however many digits follow.
        if (code > 255)
            throw EReadError(Line, "Character code out of range");
    }
    return static_cast<char>(code);
}

class TParser {
public:
    explicit TParser(std::string_view Text)
        : FLexer(Text) {
        // Loads the first token, so an invalid character at the start of the text already throws
        // from the constructor.
        Advance();
    }

    TFormObject Definition();

private:
    void Advance() { FToken = FLexer.Next(); }
    // Keywords arrive as plain identifiers. Object tests for them before it takes a property name,
    // so no property can be called 'end' or 'object'.
    bool IsKeyword(std::string_view Keyword) const {
        return FToken.Kind == TTokenKind::Identifier && SameText(FToken.Text, Keyword);
    }
    bool IsSymbol(char Symbol) const {
        return FToken.Kind == TTokenKind::Symbol && FToken.Text[0] == Symbol;
    }
    [[noreturn]] void Fail(const std::string& Expected) const {
        throw EReadError(FToken.Line, Expected + " expected but " + Describe(FToken) + " found");
    }
    void ExpectSymbol(char Symbol);
    std::string SimpleName(const char* What);
    TFormObject Object(int Depth);
    TFormValue Value();

    TLexer FLexer;
    TToken FToken;
};

TFormObject TParser::Definition() {
    if (!IsKeyword("object"))
        Fail("'object'");
    TFormObject root = Object(1);
    if (FToken.Kind != TTokenKind::EndOfText)
        Fail("End of text");
    return root;
}

void TParser::ExpectSymbol(char Symbol) {
    if (!IsSymbol(Symbol))
        Fail(std::string(1, '\'') + Symbol + '\'');
    Advance();
}

std::string TParser::SimpleName(const char* What) {
    // The lexer returns 'Font.Height' as one identifier, so names that may not be dotted have to
    // be checked here.
    if (FToken.Kind != TTokenKind::Identifier || FToken.Text.find('.') != std::string::npos)
        Fail(What);
    std::string name = FToken.Text;
    Advance();
    return name;
}

// The current token is the keyword 'object'.
TFormObject TParser::Object(int Depth) {
    TFormObject object;
    object.Line = FToken.Line;
    // The input decides how deep the recursion goes, and each level uses stack, so the depth is
    // bounded before going further. The root is level 1, so exactly MaxFormNesting levels are
    // accepted.
    if (Depth > MaxFormNesting)
        throw EReadError(object.Line, "Objects nested more than " + std::to_string(MaxFormNesting) +
                                          " levels deep");
    Advance();
    object.Name = SimpleName("Component name");
    ExpectSymbol(':');
    object.ClassName = SimpleName("Class name");
    for (;;) {
        if (IsKeyword("end")) {
            Advance();
            return object;
        }
        if (IsKeyword("object")) {
            // The inner call consumes its own 'end', so the next token belongs to this object
            // again.
            object.Children.push_back(Object(Depth + 1));
            continue;
        }
        // Properties come before the nested objects.
        if (FToken.Kind != TTokenKind::Identifier || !object.Children.empty())
            Fail(object.Children.empty() ? "Property, 'object' or 'end'" : "'object' or 'end'");
        TFormProperty property;
        property.Name = FToken.Text;
        property.Line = FToken.Line;
        Advance();
        ExpectSymbol('=');
        property.Value = Value();
        object.Properties.push_back(std::move(property));
    }
}

TFormValue TParser::Value() {
    using TKind = TFormValue::TKind;
    TFormValue value;
    switch (FToken.Kind) {
    case TTokenKind::Integer:
        value.Kind = TKind::Integer;
        value.Integer = FToken.Integer;
        Advance();
        return value;
    case TTokenKind::Identifier:
        // With 'Caption =' followed by 'end', this reports the missing value instead of taking the
        // object's 'end' for it.
        if (IsKeyword("object") || IsKeyword("end"))
            break;
        value.Kind = TKind::Identifier;
        value.Text = FToken.Text;
        Advance();
        return value;
    case TTokenKind::String:
        value.Kind = TKind::String;
        value.Text = FToken.Text;
        Advance();
        return value;
    case TTokenKind::Symbol:
    case TTokenKind::EndOfText:
        break;
    }
    if (IsSymbol('(')) {
        value.Kind = TKind::StringList;
        Advance();
        while (FToken.Kind == TTokenKind::String) {
            value.Items.push_back(FToken.Text);
            Advance();
        }
        ExpectSymbol(')');
        return value;
    }
    if (IsSymbol('[')) {
        value.Kind = TKind::Set;
        Advance();
        // '[]' is an empty set, but an element must follow each comma, so '[a,]' fails.
        if (!IsSymbol(']')) {
            value.Items.push_back(SimpleName("Set element"));
            while (IsSymbol(',')) {
                Advance();
                value.Items.push_back(SimpleName("Set element"));
            }
        }
        ExpectSymbol(']');
        return value;
    }
    Fail("Property value");
}

} // namespace

TFormObject ParseFormText(std::string_view Text) {
    return TParser(Text).Definition();
}

} // namespace vcl
