/*
 * Picks two backgrounds for matches that keep a given text colour readable. A far colour that
 * reads well is chosen first; then each tint is mixed toward it in small steps until its contrast
 * with the text is high enough. Both tints share that far colour.
 */
#include "MatchGrounds.h"

#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

const QColor MatchTint(255, 236, 139);
const QColor CurrentMatchTint(255, 165, 60);
constexpr double ReadableContrast = 4.5;
// How finely a tint is mixed toward the far colour.
constexpr int MixSteps = 32;

double Luminance(const QColor& C) {
    const auto linear = [](double V) {
        return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(C.redF()) + 0.7152 * linear(C.greenF()) + 0.0722 * linear(C.blueF());
}

double Contrast(const QColor& A, const QColor& B) {
    // The added 0.05 keeps the divisor above zero: white against black gives 1.05 / 0.05 = 21.
    const double a = Luminance(A) + 0.05;
    const double b = Luminance(B) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

QColor Mixed(const QColor& From, const QColor& To, double Share) {
    const auto channel = [Share](int F, int T) {
        return static_cast<int>(std::lround(F + (T - F) * Share));
    };
    return QColor(channel(From.red(), To.red()), channel(From.green(), To.green()),
                  channel(From.blue(), To.blue()));
}

// The least mix of Tint toward Far that Text reads on.
QColor ReadableGround(const QColor& Tint, const QColor& Far, const QColor& Text) {
    // Step 0 tries the pure tint and the last step mixes 31/32, which leaves Far itself to the
    // return below.
    for (int step = 0; step < MixSteps; ++step) {
        const QColor ground = Mixed(Tint, Far, static_cast<double>(step) / MixSteps);
        if (Contrast(ground, Text) >= ReadableContrast)
            return ground;
    }
    return Far;
}

} // namespace

TMatchGrounds MatchGrounds(const QColor& Text, const QColor& Base) {
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // The better of black and white has a contrast of at least about 4.58 with any text, so far
    // passes the test in every case.
    const QColor far = Contrast(Base, Text) >= ReadableContrast         ? Base
                       : Contrast(black, Text) >= Contrast(white, Text) ? black
                                                                        : white;
    return {ReadableGround(MatchTint, far, Text), ReadableGround(CurrentMatchTint, far, Text)};
}

} // namespace vcl
