/*
 * Measures the width of UTF-8 text in the owner widget's font, keeping character advances until
 * that font changes.
 */
#include <vcl/Forms.h>

#include "Utf8Layout.h"

#include <QFontMetricsF>

#include <algorithm>

namespace vcl {

// The advances of the font last measured in: ASCII in a table, the rest kept as asked.
struct TCanvas::Utf8Measure {
    QFont Font;
    TCharAdvances Ascii{};
    Utf8Layout Layout;
};

TCanvas::TCanvas(const QWidget& Owner)
    : FOwner(Owner) {}

// Defined here, where Utf8Measure is complete, as deleting FUtf8 needs.
TCanvas::~TCanvas() = default;

int TCanvas::TextWidth(std::string_view Text, TTextEncoding Encoding) const {
    if (Encoding == teLatin1 || IsAscii(Text))
        return TextWidth(Text);
    const QFont& font = FOwner.font();
    // A new font replaces the whole cache, since the advances in Layout belong to the old one.
    if (!FUtf8 || FUtf8->Font != font) {
        FUtf8 = std::make_unique<Utf8Measure>();
        FUtf8->Font = font;
        const QFontMetricsF metrics(font);
        for (char32_t c = 0; c < 0x80; ++c)
            FUtf8->Ascii[c] = metrics.horizontalAdvance(QChar(c));
        // The lambda outlives this call, so it holds its own copy of the metrics.
        FUtf8->Layout.SetMeasure([metrics](char32_t Code) {
            return std::max(0.0, metrics.horizontalAdvance(QString::fromUcs4(&Code, 1)));
        });
    }
    return qRound(FUtf8->Layout.TextWidth(Text, FUtf8->Ascii));
}

} // namespace vcl
