/*
 * Mixes a pale red just far enough that Text reads on it.
 */
#include <vcl/FailedGround.h>

#include "ColorContrast.h"

namespace vcl {

QColor FailedGround(const QColor& Text, const QColor& Base) {
    const QColor tint(255, 190, 190);
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // Black's and white's ratios to Text multiply to 21, so the larger, at least 4.58, reads.
    const QColor far = Contrast(Base, Text) >= ReadableContrast         ? Base
                       : Contrast(black, Text) >= Contrast(white, Text) ? black
                                                                        : white;
    return ReadableMix(tint, far, Text);
}

} // namespace vcl
