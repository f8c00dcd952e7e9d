/*
 * Measures how far two colours differ in brightness and uses that to keep a text colour or fall
 * back to one from the palette.
 */
#include "TextContrast.h"

#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

double Luminance(const QColor& C) {
    const auto linear = [](double V) {
        return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(C.redF()) + 0.7152 * linear(C.greenF()) + 0.0722 * linear(C.blueF());
}

} // namespace

double ContrastRatio(const QColor& A, const QColor& B) {
    // The added 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
    const double a = Luminance(A) + 0.05;
    const double b = Luminance(B) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

QColor ReadableOn(const QColor& Back, const QColor& Text, const QColor& PaletteText,
                  const QColor& PaletteBase) {
    if (ContrastRatio(Text, Back) >= ReadableContrast)
        return Text;
    return ContrastRatio(PaletteText, Back) >= ContrastRatio(PaletteBase, Back) ? PaletteText
                                                                                : PaletteBase;
}

} // namespace vcl
