#pragma once

#include <vcl/Export.h>
#include <vcl/TextEncoding.h>

#include <QString>

#include <string>
#include <string_view>

namespace vcl {

// The characters that Bytes stand for in Encoding; under UTF-8 each byte outside a valid
// sequence becomes one U+FFFD.
TEXTCONSOLEKIT_EXPORT QString DecodeText(std::string_view Bytes, TTextEncoding Encoding);
// Text as bytes in Encoding. Under Latin-1 a character without a Latin-1 byte becomes one "?".
TEXTCONSOLEKIT_EXPORT std::string EncodeText(const QString& Text, TTextEncoding Encoding);

// The layer's texts outside the console are bytes shown as Latin-1.
inline QString Latin1(std::string_view Bytes) {
    return DecodeText(Bytes, teLatin1);
}
inline std::string Latin1Bytes(const QString& Text) {
    return EncodeText(Text, teLatin1);
}

} // namespace vcl
