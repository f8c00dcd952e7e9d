#pragma once

#include <QImage>
#include <QSize>
#include <QtGui/qrgb.h>

#include "LineColors.h"
#include <vcl/TextHighlight.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace vcl {

// What the picture of a display row shows besides its bytes, the font and the text encoding;
// a change of the font or the encoding forgets every picture (RowPictures::Clear). Whatever
// else a row's drawing comes to read belongs here.
struct TRowPictureKey {
    std::size_t Start = 0; // the row's text position
    bool LastOfLine = false;
    // The selection within the row, in bytes from its start, and whether it takes in the
    // line break after the row.
    std::size_t SelectedFrom = 0;
    std::size_t SelectedTo = 0;
    bool BreakSelected = false;
    int ScrollX = 0;
    QSize Size;
    double PixelRatio = 1;
    QRgb Base = 0;
    QRgb Text = 0;
    QRgb Highlight = 0;
    QRgb HighlightedText = 0;
    // The highlights within the row, from its start on.
    std::vector<TTextHighlight> Highlights;
    // The colour runs of the row's logical line, and the row's column in it.
    LineColors::TRuns Runs;
    std::size_t Column = 0;

    bool operator==(const TRowPictureKey&) const = default;
};

// Pictures of the display rows in view as they were last drawn, so that a repaint of the whole
// view draws anew only the rows whose bytes or look changed. A row keeps its picture until
// another row of the same slot (its index modulo the rows kept) is drawn.
class RowPictures {
public:
    // Keeps pictures of at least Rows rows, so that the rows of one view never share a slot.
    void Reserve(std::size_t Rows);
    void Clear();

    // The picture of display row Row, drawn anew by Draw on Look's base colour unless the
    // picture kept shows Bytes with Key.
    const QImage& Picture(std::size_t Row, std::string_view Bytes, const TRowPictureKey& Key,
                          const std::function<void(QPainter&)>& Draw);

private:
    struct TPicture {
        std::size_t Row = 0;
        bool Drawn = false;
        std::string Bytes;
        TRowPictureKey Key;
        QImage Image;
    };
    std::vector<TPicture> FPictures;
};

} // namespace vcl
