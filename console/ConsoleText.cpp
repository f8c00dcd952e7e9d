/*
 * Gives TConsole its Qt string interface by converting between QString and bytes in FTextEncoding,
 * then calling the byte versions. Text to write is encoded in full and cut later by the line
 * limit, captions and input marks are cut to a ConsoleString, and file names are refused rather
 * than altered. The encoding, colour and ANSI settings are stored here and passed to the form.
 */
#include <console/Console.h>
#include <console/ConsoleFindBar.h>

#include "ConsoleThread.h"

#include <vcl/Dialogs.h>
#include <vcl/LineView.h>
#include <vcl/StdCtrls.h>
#include <vcl/SysUtils.h>
#include <vcl/TextCodec.h>
#include <vcl/Utf8Text.h>

#include <QByteArray>

#include <cerrno>
#include <string>
#include <string_view>

using namespace vcl;

namespace console {

namespace {
// Name as bytes in Encoding, whole; a name that Encoding cannot hold is refused, since the
// bytes would name another file.
std::string FileNameBytes(const QString& Name, TTextEncoding Encoding) {
    // Decoding the bytes again shows any loss: a euro sign has no Latin-1 byte, so such a name
    // comes back different and is refused.
    std::string bytes = EncodeText(Name, Encoding);
    if (DecodeText(bytes, Encoding) != Name)
        throw EInOutError(EINVAL, "Invalid filename");
    return bytes;
}
} // namespace

void TConsole::Write(const QString& S) {
    WriteText(EncodeText(S, FTextEncoding));
}

void TConsole::WriteLn(const QString& S) {
    WriteLine(EncodeText(S, FTextEncoding), lkPlain);
}

void TConsole::WriteLn(const QString& S, TLineKind Kind) {
    WriteLine(EncodeText(S, FTextEncoding), Kind);
}

// The bytes are taken as already encoded and pass unchanged; the explicit size keeps zero bytes
// inside S.
void TConsole::Write(const QByteArray& S) {
    WriteText(std::string_view(S.constData(), static_cast<std::size_t>(S.size())));
}

void TConsole::WriteLn(const QByteArray& S) {
    WriteLine(std::string_view(S.constData(), static_cast<std::size_t>(S.size())), lkPlain);
}

void TConsole::SetCaption(const QString& Value) {
    SetCaption(Encode(Value));
}

void TConsole::SetInputMark(const QString& Value) {
    SetInputMark(Encode(Value));
}

void TConsole::SetJournal(const QString& Value) {
    // The temporary string lives until the call returns, and SetJournal copies the name into a
    // ConsoleString before using it.
    SetJournal(std::string_view(FileNameBytes(Value, FTextEncoding)));
}

void TConsole::AssignJournal(const QString& FileName) {
    AssignJournal(std::string_view(FileNameBytes(FileName, FTextEncoding)));
}

void TConsole::SetTextEncoding(TTextEncoding Value) {
    CheckConsoleThread();
    FTextEncoding = Value;
    // The form must have the new encoding before the filter is set again below with its unchanged
    // text and options.
    if (FConsoleForm)
        FConsoleForm->ShowTextEncoding(Value);
    // The filter matches characters by the encoding.
    if (!FFilter.isEmpty())
        SetFilter(FFilter, FFilterOptions, FFilterInvert);
}

namespace {
// Plain lines have no colour of their own, so lkPlain is refused like a value past lkDebug, for
// reading and setting alike.
std::size_t LineKindIndex(TLineKind Kind) {
    if (Kind == lkPlain || Kind > lkDebug)
        throw Exception("Invalid line kind " + std::to_string(Kind));
    return Kind;
}
} // namespace

QColor TConsole::LineKindColor(TLineKind Kind) const {
    CheckConsoleThread();
    return FLineKindColors.at(LineKindIndex(Kind));
}

void TConsole::SetLineKindColor(TLineKind Kind, const QColor& Value) {
    CheckConsoleThread();
    FLineKindColors.at(LineKindIndex(Kind)) = Value;
    if (FConsoleForm)
        FConsoleForm->ShowLineKindColor(Kind, Value);
}

void TConsole::SetAnsiColors(bool Value) {
    CheckConsoleThread();
    FAnsiColors = Value;
    if (FConsoleForm)
        FConsoleForm->ShowAnsiColors(Value);
}

QString TConsole::Decode(const ConsoleString& S) const {
    return DecodeText(S.str(), FTextEncoding);
}

ConsoleString TConsole::Encode(const QString& S) const {
    const TTextEncoding encoding = FTextEncoding;
    const std::string bytes = EncodeText(S, encoding);
    // Latin-1 has one byte per character, so shortening cannot split one, and only longer UTF-8
    // text needs the care below.
    if (encoding == teLatin1 || bytes.size() <= ConsoleString::MaxLength)
        return ConsoleString(bytes);
    const std::string_view cut = std::string_view(bytes).substr(0, ConsoleString::MaxLength);
    // If a two-byte character begins on the last byte kept, that byte goes too, leaving MaxLength
    // - 1 bytes.
    return ConsoleString(cut.substr(0, Utf8FinishedLength(cut)));
}

} // namespace console
