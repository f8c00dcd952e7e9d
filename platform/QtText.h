#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vcl {

// The layer's texts are bytes shown as Latin-1; these carry them to and from Qt's strings.
inline QString Latin1(std::string_view S) {
    return QString::fromLatin1(S.data(), static_cast<qsizetype>(S.size()));
}

// A character that has no Latin-1 byte becomes '?'.
inline std::string Latin1Bytes(const QString& S) {
    return S.toLatin1().toStdString();
}

} // namespace vcl
