#pragma once

#include <vcl/TextEncoding.h>
#include <vcl/Utf8Text.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// The first MaxLength bytes of Line, or all of it when MaxLength is 0; under UTF-8, without
// the bytes of a last character that such a cut may have split (a line exactly MaxLength long
// may have been cut before).
inline std::string_view CutLine(std::string_view Line, std::size_t MaxLength,
                                vcl::TTextEncoding Encoding) {
    if (MaxLength == 0 || Line.size() < MaxLength)
        return Line;
    Line = Line.substr(0, MaxLength);
    if (Encoding == vcl::teUtf8)
        Line = Line.substr(0, vcl::Utf8FinishedLength(Line));
    return Line;
}

// Line joined with More, cut as CutLine cuts; only the part of More that the cut can keep is
// copied.
inline void AppendCut(std::string& Line, std::string_view More, std::size_t MaxLength,
                      vcl::TTextEncoding Encoding) {
    Line.append(CutLine(More, MaxLength, vcl::teLatin1));
    Line.resize(CutLine(Line, MaxLength, Encoding).size());
}

} // namespace console
