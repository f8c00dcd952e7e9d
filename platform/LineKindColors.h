#pragma once

#include <QColor>

namespace vcl {

// The number of line kinds that have a colour: 1 to LineKindCount - 1; 0 is a plain line.
inline constexpr int LineKindCount = 5;

// The colour that a line of Kind (1 info, 2 warning, 3 error, 4 debug) is painted in on Base,
// unless the host gave one: a hue of its own (blue, amber, red, grey) made as dark as it takes
// to read on Base at a contrast ratio (WCAG 2) of at least 4.5:1, or as light on a dark Base.
QColor DefaultLineKindColor(int Kind, const QColor& Base);

} // namespace vcl
