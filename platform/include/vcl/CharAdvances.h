#pragma once

#include <array>

namespace vcl {

// The pixel advance of each of the 256 byte values in the font that the text is drawn in.
using TCharAdvances = std::array<double, 256>;

} // namespace vcl
