/*
 * Picks a fixed hue by kind and has it mixed towards black or white, whichever contrasts more with
 * the background; black wins a tie.
 */
#include "LineKindColors.h"

#include "ColorContrast.h"

#include <array>

namespace vcl {

QColor DefaultLineKindColor(int Kind, const QColor& Base) {
    static const std::array<QColor, LineKindCount> hues{QColor(), QColor(0, 120, 215),
                                                        QColor(230, 150, 0), QColor(230, 40, 40),
                                                        QColor(128, 128, 128)};
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    const QColor far = Contrast(black, Base) >= Contrast(white, Base) ? black : white;
    // at throws std::out_of_range for a Kind outside 0 to 4, as a negative one turns into a huge
    // index.
    return ReadableMix(hues.at(static_cast<std::size_t>(Kind)), far, Base);
}

} // namespace vcl
