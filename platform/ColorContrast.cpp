/*
 * Turns colours into relative luminance, compares two of them as a ratio, and steps a tint toward
 * another colour until that ratio is high enough.
 */
#include "ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace vcl {

namespace {
// How finely a tint is mixed toward the far colour.
constexpr int MixSteps = 32;

double Luminance(const QColor& C) {
    const auto linear = [](double V) {
        return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(C.redF()) + 0.7152 * linear(C.greenF()) + 0.0722 * linear(C.blueF());
}

QColor Mixed(const QColor& From, const QColor& To, double Share) {
    const auto channel = [Share](int F, int T) {
        return static_cast<int>(std::lround(F + (T - F) * Share));
    };
    return QColor(channel(From.red(), To.red()), channel(From.green(), To.green()),
                  channel(From.blue(), To.blue()));
}
} // namespace

double Contrast(const QColor& A, const QColor& B) {
    // The 0.05 keeps the divisor above zero: black against white gives 1.05 / 0.05 = 21.
    const double a = Luminance(A) + 0.05;
    const double b = Luminance(B) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

QColor ReadableMix(const QColor& Tint, const QColor& Far, const QColor& Other) {
    // Step 0 tries Tint unmixed; the last mix tried is 31/32, so Far itself is returned untested.
    for (int step = 0; step < MixSteps; ++step) {
        const QColor mixed = Mixed(Tint, Far, static_cast<double>(step) / MixSteps);
        if (Contrast(mixed, Other) >= ReadableContrast)
            return mixed;
    }
    return Far;
}

} // namespace vcl
