#pragma once

#include <QColor>

namespace vcl {

// The contrast ratio below which text does not read on its ground (WCAG 2, normal text).
constexpr double ReadableContrast = 4.5;

// The contrast ratio of two colours as WCAG 2 defines it, from 1 (the same) to 21.
double ContrastRatio(const QColor& A, const QColor& B);

// Text where it reads on Back; otherwise whichever of the palette's text and base colours reads
// better on it.
QColor ReadableOn(const QColor& Back, const QColor& Text, const QColor& PaletteText,
                  const QColor& PaletteBase);

} // namespace vcl
