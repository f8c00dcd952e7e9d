#pragma once

#include <cstdint>

namespace console {

// What a line tells, for the colour that the output pane paints it in (see
// TConsole::SetLineKindColor); its text is the same whatever its kind.
enum TLineKind : std::uint8_t { lkPlain, lkInfo, lkWarning, lkError, lkDebug };

} // namespace console
