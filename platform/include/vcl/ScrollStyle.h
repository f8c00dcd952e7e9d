#pragma once

namespace vcl {

// The scroll bars a multi-line view shows.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

} // namespace vcl
