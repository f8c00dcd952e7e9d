#pragma once

#include <vcl/Export.h>

#include <QImage>

#include <string>

namespace vcl {

// A picture read from an image file or a Qt resource (":/..."), XPM text files in practice.
// The colour of its bottom-left pixel is made fully transparent wherever it occurs; every
// other pixel keeps its own alpha. An empty bitmap has no pixels and no name.
class TEXTCONSOLEKIT_EXPORT TBitmap {
public:
    TBitmap() = default;
    // Loads Path at once, as LoadFromFile does.
    explicit TBitmap(const std::string& Path);

    // Raises Exception naming Path when it cannot be read as a picture; the bitmap is then
    // left as it was.
    void LoadFromFile(const std::string& Path);

    // The path the picture was loaded from; empty for an empty bitmap.
    const std::string& Name() const { return FName; }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }
    bool Empty() const { return FImage.isNull(); }
    // In QImage::Format_ARGB32; transparent pixels are 0.
    const QImage& Image() const { return FImage; }

    // Bitmaps are equal when their pixels are, wherever they were loaded from.
    friend bool operator==(const TBitmap& A, const TBitmap& B) { return A.FImage == B.FImage; }

private:
    std::string FName;
    QImage FImage;
};

} // namespace vcl
