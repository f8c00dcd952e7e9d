#pragma once

#include <QColor>

namespace vcl {

// The grounds that find draws its matches on, the current match apart from the others.
struct TMatchGrounds {
    QColor Match;
    QColor Current;
};

// From the pane's colours: light yellow and orange where Text reads on them at a contrast
// ratio (WCAG 2) of at least 4.5:1, as on a light palette; otherwise each of those tints mixed
// toward Base, or toward black or white where Text does not read on Base either, just as far as
// Text reads on it.
TMatchGrounds MatchGrounds(const QColor& Text, const QColor& Base);

} // namespace vcl
