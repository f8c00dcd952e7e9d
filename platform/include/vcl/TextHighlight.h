#pragma once

#include <vcl/Export.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace vcl {

// A stretch of a view's text drawn on a coloured ground, such as a match of a find; the
// current one is drawn more strongly.
struct TEXTCONSOLEKIT_EXPORT TTextHighlight {
    std::size_t Start = 0; // a text position
    std::size_t Length = 0;
    bool Current = false;

    bool operator==(const TTextHighlight&) const = default;
};

// The highlights that fall within the text from From to To (text positions), asked for by
// each paint for the rows it shows.
using THighlightSource =
    std::function<std::vector<TTextHighlight>(std::size_t From, std::size_t To)>;

} // namespace vcl
