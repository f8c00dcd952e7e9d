/*
 * Caches drawn rows as images in a fixed set of slots. Picture returns the stored image when row,
 * key and bytes all agree, and otherwise redraws into the slot. Reserve must have made at least
 * one slot before Picture is called, as the slot is found by a modulo.
 */
#include "RowPictures.h"

#include <QPainter>

namespace vcl {

void RowPictures::Reserve(std::size_t Rows) {
    if (FPictures.size() < Rows) {
        // Growing changes the row-to-slot mapping, so the old pictures are dropped.
        FPictures.clear();
        FPictures.resize(Rows);
    }
}

void RowPictures::Clear() {
    // The images stay allocated for the next drawing.
    for (TPicture& picture : FPictures)
        picture.Drawn = false;
}

const QImage& RowPictures::Picture(std::size_t Row, std::string_view Bytes,
                                   const TRowPictureKey& Key,
                                   const std::function<void(QPainter&)>& Draw) {
    TPicture& picture = FPictures[Row % FPictures.size()];
    if (picture.Drawn && picture.Row == Row && picture.Key == Key && picture.Bytes == Bytes)
        return picture.Image;
    const QSize pixels = Key.Size * Key.PixelRatio;
    if (picture.Image.size() != pixels)
        // Opaque, so that drawing it is a copy rather than a blend.
        picture.Image = QImage(pixels, QImage::Format_RGB32);
    picture.Image.setDevicePixelRatio(Key.PixelRatio);
    picture.Image.fill(Key.Base);
    {
        // The inner scope ends the painter before the image is handed out.
        QPainter painter(&picture.Image);
        Draw(painter);
    }
    picture.Row = Row;
    picture.Drawn = true;
    picture.Bytes.assign(Bytes);
    picture.Key = Key;
    // The reference holds until this slot is redrawn or Reserve grows the set.
    return picture.Image;
}

} // namespace vcl
