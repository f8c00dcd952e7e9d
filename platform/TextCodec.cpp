/*
 * Converts between QString and bytes in Latin-1 or UTF-8. UTF-8 is split into characters by
 * SplitUtf8 on the way in and left to Qt on the way out, while Latin-1 output replaces what one
 * byte cannot hold.
 */
#include <vcl/TextCodec.h>

#include <vcl/Utf8Text.h>

#include <QList>

#include <vector>

namespace vcl {

QString DecodeText(std::string_view Bytes, TTextEncoding Encoding) {
    if (Encoding == teLatin1)
        return QString::fromLatin1(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
    std::vector<TUtf8Char> chars;
    SplitUtf8(Bytes, chars);
    QString text;
    text.reserve(static_cast<qsizetype>(chars.size()));
    for (const TUtf8Char& c : chars) {
        // QString holds UTF-16, so a code above 0xFFFF takes two units: U+1F600 becomes D83D DE00.
        if (QChar::requiresSurrogates(c.Code)) {
            text += QChar(QChar::highSurrogate(c.Code));
            text += QChar(QChar::lowSurrogate(c.Code));
        } else {
            text += QChar(static_cast<char16_t>(c.Code));
        }
    }
    return text;
}

std::string EncodeText(const QString& Text, TTextEncoding Encoding) {
    if (Encoding == teUtf8)
        return Text.toStdString();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(Text.size()));
    // By characters, so that a pair of surrogates becomes one "?".
    for (char32_t c : Text.toUcs4())
        bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return bytes;
}

} // namespace vcl
