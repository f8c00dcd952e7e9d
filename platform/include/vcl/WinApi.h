#pragma once

#include <vcl/Export.h>

namespace vcl {

// A * B / C computed with a 64-bit intermediate and rounded to the nearest integer, halves away
// from zero. Returns -1 when C is 0 or the result does not fit in an int.
TEXTCONSOLEKIT_EXPORT int MulDiv(int A, int B, int C);

} // namespace vcl
