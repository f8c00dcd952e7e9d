#pragma once

#include <QColor>

namespace vcl {

// The contrast ratio (WCAG 2) at which text reads on its ground.
inline constexpr double ReadableContrast = 4.5;

// The contrast ratio (WCAG 2) of A and B, from 1 to 21.
double Contrast(const QColor& A, const QColor& B);
// The least mix of Tint toward Far, in 32 steps, that reads against Other at ReadableContrast;
// Far when none does.
QColor ReadableMix(const QColor& Tint, const QColor& Far, const QColor& Other);

} // namespace vcl
