/*
 * Checks how TBitmap loads XPM pictures from Qt resources and from files. The first tests cover
 * the transparent colour, the empty state and equality, which goes by pixels while Name keeps the
 * path. The parameterised tests then try paths that cannot be loaded and demand an exception that
 * leaves the earlier picture in place. Their files are made in a temporary folder that lasts as
 * long as the fixture.
 */
#include <vcl/Graphics.h>
#include <vcl/SysUtils.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

namespace {

const std::string GlyphPath = ":/test/glyph.xpm";
const std::string PairPath = ":/test/pair.xpm";

TEST(Bitmap, BottomLeftColourIsTransparentEverywhereAndOtherColoursOpaque) {
    // The rows and colours of glyph.xpm; '.' is the bottom-left colour, 'n' differs from it in
    // the last bit of blue only.
    const char* rows[] = {"r.nb", "b.r.", ".rbn"};
    // A transparent pixel is expected to be 0 in all four channels, not just in alpha. The colour
    // of 'n' has blue 254 against 255, so a comparison with any tolerance would wrongly clear it.
    const std::map<char, QRgb> colours = {{'.', 0},
                                          {'r', qRgba(255, 0, 0, 255)},
                                          {'n', qRgba(255, 255, 254, 255)},
                                          {'b', qRgba(0, 0, 255, 255)}};
    vcl::TBitmap bitmap(GlyphPath);
    // The sizes are asserted first, as the loop below reads 4 by 3 pixels.
    ASSERT_EQ(bitmap.Width(), 4);
    ASSERT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.Image().format(), QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bitmap.Image().pixel(x, y), colours.at(rows[y][x]))
                << "pixel " << x << "," << y;
}

TEST(Bitmap, EmptyUntilLoaded) {
    vcl::TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Name(), "");
    bitmap.LoadFromFile(PairPath);
    EXPECT_FALSE(bitmap.Empty());
    EXPECT_EQ(bitmap.Name(), PairPath);
    EXPECT_EQ(bitmap, vcl::TBitmap(PairPath));
}

TEST(Bitmap, EqualityComparesPixelsNotPaths) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath("copy.xpm");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(GlyphPath), copy));

    vcl::TBitmap fromResource(GlyphPath);
    // Paths go to TBitmap as bytes in the encoding of the file system, which encodeName supplies.
    vcl::TBitmap fromFile(QFile::encodeName(copy).toStdString());
    EXPECT_EQ(fromFile.Name(), QFile::encodeName(copy).toStdString());
    EXPECT_EQ(fromFile, fromResource);
    EXPECT_FALSE(fromResource == vcl::TBitmap(PairPath));
    EXPECT_FALSE(fromResource == vcl::TBitmap());
}

class BitmapLoadFailure : public ::testing::TestWithParam<std::string> {
protected:
    // Makes the file a case names inside the temporary folder.
    std::string PathFor(const std::string& Case) {
        // A name without a branch below, such as missing.xpm, gets a path but no file.
        const QString path = FDir.filePath(QString::fromStdString(Case));
        if (Case == "garbage.xpm") {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("/* XPM */\nthis is no picture\n");
        } else if (Case == "truncated.xpm") {
            // Announces three rows of pixels and gives one.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(
                "/* XPM */\nstatic const char* const t[] = {\n\"2 3 1 1\",\n\". c #000000\",\n"
                "\"..\"};\n");
        } else if (Case == "folder.xpm") {
            EXPECT_TRUE(QDir().mkdir(path));
        } else if (Case == "empty.xpm") {
            QFile file(path);
            // Opening for writing is enough to create the file with length zero.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return QFile::encodeName(path).toStdString();
    }

private:
    QTemporaryDir FDir;
};

TEST_P(BitmapLoadFailure, RaisesExceptionNamingThePathAndKeepsThePicture) {
    // A leading colon marks a Qt resource path, which is used as it stands; other names are made
    // in the temporary folder.
    const std::string path = GetParam()[0] == ':' ? GetParam() : PathFor(GetParam());
    // Starts with a loaded picture, so that a failed load which cleared or half replaced it would
    // show in the checks after the catch.
    vcl::TBitmap bitmap(PairPath);
    try {
        bitmap.LoadFromFile(path);
        FAIL() << "no exception for " << path;
    } catch (const vcl::Exception& e) {
        EXPECT_NE(e.Message().find("\"" + path + "\""), std::string::npos) << e.Message();
    }
    EXPECT_EQ(bitmap, vcl::TBitmap(PairPath));
    EXPECT_EQ(bitmap.Name(), PairPath);
    // The constructor has to report the same failure, not leave an empty bitmap behind.
    EXPECT_THROW(vcl::TBitmap{path}, vcl::Exception);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapLoadFailure,
                         ::testing::Values(":/test/missing.xpm", "missing.xpm", "garbage.xpm",
                                           "truncated.xpm", "empty.xpm", "folder.xpm"),
                         [](const auto& Info) {
                             // GoogleTest does not accept dots, slashes or colons in test names,
                             // so only letters and digits are kept. The suffix tells the two
                             // missing.xpm cases apart: they become testmissingxpmResource and
                             // missingxpmFile.
                             std::string name;
                             for (char c : Info.param)
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name + (Info.param[0] == ':' ? "Resource" : "File");
                         });

} // namespace
