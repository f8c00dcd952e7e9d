#include <vcl/Graphics.h>

#include <vcl/SysUtils.h>

#include <QFile>
#include <QImageReader>

namespace vcl {

// Pixels of the bottom-left pixel's colour become transparent (0), all others stay.
static QImage WithTransparentBackground(const QImage& Picture) {
    QImage image = Picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == background)
                line[x] = 0;
    }
    return image;
}

TBitmap::TBitmap(const std::string& Path) {
    LoadFromFile(Path);
}

void TBitmap::LoadFromFile(const std::string& Path) {
    QImageReader reader(QFile::decodeName(QByteArray::fromStdString(Path)));
    QImage picture = reader.read();
    if (picture.isNull())
        throw Exception("Unable to load the picture \"" + Path +
                        "\": " + reader.errorString().toStdString());
    FImage = WithTransparentBackground(picture);
    FName = Path;
}

} // namespace vcl
