#include <vcl/Graphics.h>

#include <vcl/SysUtils.h>

#include <QFile>
#include <QImageReader>
#include <QList>

#include <cstdio>
#include <vector>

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

// The rows of an XPM picture's text, the quoted strings outside its comments; none when it is
// not such a text, has a row with an escape in it or fewer rows than its first row announces.
static QList<QByteArray> XpmRows(const QByteArray& Text) {
    QList<QByteArray> rows;
    if (!Text.startsWith("/* XPM */"))
        return rows;
    for (qsizetype at = 0; at < Text.size(); ++at) {
        if (Text[at] == '/' && at + 1 < Text.size() && Text[at + 1] == '*') {
            at = Text.indexOf("*/", at + 2);
            if (at < 0)
                break;
            ++at;
        } else if (Text[at] == '"') {
            const qsizetype end = Text.indexOf('"', at + 1);
            if (end < 0)
                return {};
            const QByteArray row = Text.mid(at + 1, end - at - 1);
            if (row.contains('\\'))
                return {};
            rows.push_back(row);
            at = end;
        }
    }
    // Qt's reader takes the rows it is given on trust.
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (rows.isEmpty() ||
        std::sscanf(rows[0].constData(), "%d %d %d %d", &width, &height, &colours, &perPixel) !=
            4 ||
        height <= 0 || colours <= 0 || rows.size() - 1 < qsizetype{height} + colours)
        return {};
    return rows;
}

// QImageReader finds the reader for a picture among the image plugins installed, which costs a
// millisecond the first time; an XPM picture goes straight to Qt's own XPM reader instead.
static QImage ReadXpm(const QString& Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> rows = XpmRows(file.readAll());
    if (rows.isEmpty())
        return {};
    std::vector<const char*> lines;
    for (const QByteArray& row : rows)
        lines.push_back(row.constData());
    return QImage(lines.data());
}

void TBitmap::LoadFromFile(const std::string& Path) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(Path));
    QImage picture = ReadXpm(path);
    if (picture.isNull()) {
        // Also for the reason why a picture cannot be read.
        QImageReader reader(path);
        picture = reader.read();
        if (picture.isNull())
            throw Exception("Unable to load the picture \"" + Path +
                            "\": " + reader.errorString().toStdString());
    }
    FImage = WithTransparentBackground(picture);
    FName = Path;
}

} // namespace vcl
