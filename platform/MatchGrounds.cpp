/*
 * Mixes find's two tints, each as far as needed, toward one colour that Text reads on.
 */
#include "MatchGrounds.h"

#include "ColorContrast.h"

namespace vcl {

namespace {

const QColor MatchTint(255, 236, 139);
const QColor CurrentMatchTint(255, 165, 60);
} // namespace

TMatchGrounds MatchGrounds(const QColor& Text, const QColor& Base) {
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // Black's and white's contrasts with any Text multiply to 21, so the better one is at least
    // 4.58.
    const QColor far = Contrast(Base, Text) >= ReadableContrast         ? Base
                       : Contrast(black, Text) >= Contrast(white, Text) ? black
                                                                        : white;
    return {ReadableMix(MatchTint, far, Text), ReadableMix(CurrentMatchTint, far, Text)};
}

} // namespace vcl
