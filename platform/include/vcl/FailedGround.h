#pragma once

#include <vcl/Export.h>

#include <QColor>

namespace vcl {

// The ground of a field whose text failed (a search that finds nothing): a light red where Text
// reads on it at a contrast of at least 4.5:1, else that tint mixed toward Base, or toward black
// or white where Text does not read on Base either, just as far as Text reads on it.
TEXTCONSOLEKIT_EXPORT QColor FailedGround(const QColor& Text, const QColor& Base);

} // namespace vcl
