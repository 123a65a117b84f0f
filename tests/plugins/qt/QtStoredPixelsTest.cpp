// A Qt program that reads a cursor through the image-format plugin gets the values the file
// stores: faint pixels whose colours premultiplying and back would move, colours under alpha
// 0, every level of alpha, in bitmaps and PNGs, at the stored size and scaled; premultiplied
// reads give the decoder's own values.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Graphics/TIcon.h"
#include "tests/plugins/FaintPixels.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

using anitest::Ani;
using anitest::Bytes;
using anitest::Ico;

QByteArray ToByteArray(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

using anitest::plugins::Faint;

// What a masked image of palette colours shows, as the plugins have always given it: the colour
// where the mask is 0, clear where it is 1 over black, opaque black where it would invert.
std::vector<uint32_t> MaskedPicture(const std::vector<uint32_t>& indexes,
    const std::vector<uint32_t>& palette, const std::vector<uint8_t>& mask)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < indexes.size(); ++i) {
        const uint32_t color = palette[indexes[i]];
        out.push_back(mask[i] == 0 ? 0xFF000000u | color : color == 0 ? 0u : 0xFF000000u);
    }
    return out;
}

QImage ImageOf(int width, int height, const std::vector<uint32_t>& pixels)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
            static_cast<size_t>(width) * sizeof(uint32_t));
    return image;
}

// The decoder's premultiplied pixels of the image that drawing selects from an icon file image.
QImage DecoderPremultiplied(const Bytes& ico)
{
    std::unique_ptr<vcl::TIconImage> decoded = vcl::DecodeIconImage(ico.data(), ico.size());
    QImage image(decoded->Width, decoded->Height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < decoded->Height; ++y)
        std::memcpy(image.scanLine(y),
            decoded->Colors.data() + static_cast<size_t>(y) * static_cast<size_t>(decoded->Width),
            static_cast<size_t>(decoded->Width) * sizeof(uint32_t));
    return image;
}

// Three frames, one a step: a 32-bit bitmap of faint pixels beside a PNG of 48 x 48 for a
// program that asks for that size, a PNG of faint pixels, and a masked 8-bit bitmap.
struct TFixture {
    std::vector<Bytes> Icons;
    std::vector<std::vector<uint32_t>> Shown;
    std::vector<uint32_t> Large;
    Bytes File;
};

const TFixture& Fixture()
{
    static const TFixture fixture = [] {
        TFixture made;
        const std::vector<uint32_t> bitmap = Faint(32, 0), png = Faint(32, 1);
        made.Large = Faint(48, 2);
        std::vector<uint32_t> indexes(size_t { 32 } * 32);
        std::vector<uint8_t> mask(size_t { 32 } * 32);
        for (size_t i = 0; i < indexes.size(); ++i) {
            indexes[i] = static_cast<uint32_t>(i * 7 % 4);
            mask[i] = static_cast<uint8_t>(i * 5 % 3 == 0);
        }
        const std::vector<uint32_t> palette = { 0x000000, 0x6B7F9B, 0x010203, 0xFFFFFF };
        made.Icons = { Ico().Cursor(3, 5).Bmp32(32, 32, bitmap).Png(48, 48, made.Large).Bytes(),
            Ico().Cursor(4, 6).Png(32, 32, png).Bytes(),
            Ico().Cursor(7, 8).Bmp8(32, 32, indexes, palette, mask).Bytes() };
        made.Shown = { bitmap, png, MaskedPicture(indexes, palette, mask) };
        made.File = Ani()
                        .Anih(3, 10, 3)
                        .List("fram")
                        .Icon(made.Icons[0])
                        .Icon(made.Icons[1])
                        .Icon(made.Icons[2])
                        .End()
                        .Bytes();
        return made;
    }();
    return fixture;
}

QImage ReadStep(const Bytes& file, const char* format, int step, QImage::Format wanted, QSize scaled = {})
{
    QByteArray bytes = ToByteArray(file);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    EXPECT_TRUE(reader.jumpToImage(step));
    QImage image(1, 1, wanted);
    EXPECT_TRUE(reader.read(&image)) << reader.errorString().toStdString();
    return image;
}

// The straight read of every step is the file's own pixels; the premultiplied read of an alpha
// image the decoder's premultiplied pixels.
TEST(QtStoredPixels, StepsGiveTheStoredValuesAndTheDecodersPremultipliedOnes)
{
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const auto at = static_cast<size_t>(step);
        QImage straight = ReadStep(Fixture().File, "ani", step, QImage::Format_ARGB32);
        EXPECT_EQ(straight.format(), QImage::Format_ARGB32);
        EXPECT_EQ(straight, ImageOf(32, 32, Fixture().Shown[at]));
        if (step < 2) {
            EXPECT_EQ(straight.pixel(0, 0), 0x286B7F9Bu)
                << "(107,127,155,40) as stored, not (108,128,153,40)";
            EXPECT_EQ(straight.pixel(3, 0), 0x00FF00FFu) << "the colour under alpha 0 is kept";
        }
        QImage premultiplied = ReadStep(Fixture().File, "ani", step, QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(premultiplied.format(), QImage::Format_ARGB32_Premultiplied);
        if (step < 2) {
            EXPECT_EQ(premultiplied, DecoderPremultiplied(Fixture().Icons[at]));
        } else {
            // A masked image's picture is opaque or clear: premultiplied, it is the same.
            QImage picture = ImageOf(32, 32, Fixture().Shown[at]);
            picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(premultiplied, picture);
        }
    }
}

// The straight reads are the PNGs that anicursor export png writes of the images drawn.
TEST(QtStoredPixels, StepsAreWhatExportPngWrites)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("faint.ani"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(ToByteArray(Fixture().File));
    }
    QProcess exporter;
    exporter.start(QStringLiteral(ANI_BINARY_DIR "/tools/anicursor/anicursor"),
        { "export", "png", file, "-o", folder.filePath(QStringLiteral("out")) });
    ASSERT_TRUE(exporter.waitForFinished(60000));
    ASSERT_EQ(exporter.exitCode(), 0) << exporter.readAllStandardError().toStdString();
    QFile indexFile(folder.filePath(QStringLiteral("out/index.json")));
    ASSERT_TRUE(indexFile.open(QIODevice::ReadOnly));
    const QJsonArray frames = QJsonDocument::fromJson(indexFile.readAll()).object().value("frames").toArray();
    ASSERT_EQ(frames.size(), 3);
    QImageReader reader(file);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        QString drawn;
        for (const QJsonValue entry : frames.at(step).toObject().value("images").toArray())
            if (entry.toObject().value("drawn").toBool())
                drawn = entry.toObject().value("file").toString();
        ASSERT_FALSE(drawn.isEmpty());
        QImage expected
            = QImage(folder.filePath(QStringLiteral("out/") + drawn)).convertToFormat(QImage::Format_ARGB32);
        QImage image;
        ASSERT_TRUE(reader.read(&image));
        EXPECT_EQ(image, expected);
    }
}

// The stored pixel under the centre of each pixel of a picture of width x height made from
// pixels of side x side: nearest neighbour, none mixed.
std::vector<uint32_t> Nearest(const std::vector<uint32_t>& pixels, int side, int width, int height)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sx = (2 * x + 1) * side / (2 * width), sy = (2 * y + 1) * side / (2 * height);
            out.push_back(
                pixels[static_cast<size_t>(sy) * static_cast<size_t>(side) + static_cast<size_t>(sx)]);
        }
    return out;
}

// A size that no image has is made from the nearest stored one by nearest neighbour from its
// stored values, straight or premultiplied as the decoder premultiplies them; the hotspot
// moves with the pixels.
TEST(QtStoredPixels, ScaledReadsTakeTheStoredValues)
{
    struct TCase {
        QSize Asked;
        const std::vector<uint32_t>* Source;
        int Side;
        int HotspotX;
        int HotspotY;
    };
    const std::vector<TCase> cases = {
        { QSize(20, 20), &Fixture().Shown[0], 32, 1, 3 },
        { QSize(64, 56), &Fixture().Large, 48, 4, 5 },
        { QSize(48, 48), &Fixture().Large, 48, 3, 5 },
    };
    for (const TCase& scale : cases) {
        SCOPED_TRACE(scale.Asked.width());
        QImage straight = ReadStep(Fixture().File, "ani", 0, QImage::Format_ARGB32, scale.Asked);
        ASSERT_EQ(straight.size(), scale.Asked);
        const std::vector<uint32_t> expected
            = Nearest(*scale.Source, scale.Side, scale.Asked.width(), scale.Asked.height());
        EXPECT_EQ(straight, ImageOf(scale.Asked.width(), scale.Asked.height(), expected));
        EXPECT_EQ(straight.text("HotspotX").toInt(), scale.HotspotX);
        EXPECT_EQ(straight.text("HotspotY").toInt(), scale.HotspotY);
        QImage premultiplied
            = ReadStep(Fixture().File, "ani", 0, QImage::Format_ARGB32_Premultiplied, scale.Asked);
        // Premultiplying is a rule of each pixel: the decoder's premultiplied image, scaled alike.
        const Bytes& ico = Fixture().Icons[0];
        std::unique_ptr<vcl::TIconImage> decoded
            = vcl::DecodeIconImage(ico.data(), ico.size(), scale.Side == 32 ? 0 : 1);
        const std::vector<uint32_t> held(decoded->Colors.begin(), decoded->Colors.end());
        const std::vector<uint32_t> scaledHeld
            = Nearest(held, scale.Side, scale.Asked.width(), scale.Asked.height());
        QImage premultipliedHeld(scale.Asked, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < scale.Asked.height(); ++y)
            std::memcpy(premultipliedHeld.scanLine(y),
                scaledHeld.data() + static_cast<size_t>(y) * static_cast<size_t>(scale.Asked.width()),
                static_cast<size_t>(scale.Asked.width()) * sizeof(uint32_t));
        EXPECT_EQ(premultiplied, premultipliedHeld);
    }
}

// A cursor file of faint pixels reads as stored too, by the same decoder.
TEST(QtStoredPixels, CursorFilesGiveTheStoredValues)
{
    const std::vector<uint32_t> pixels = Faint(32, 3);
    const Bytes file = Ico().Cursor(2, 2).Bmp32(32, 32, pixels).Bytes();
    QImage straight = ReadStep(file, "cur", 0, QImage::Format_ARGB32);
    EXPECT_EQ(straight, ImageOf(32, 32, pixels));
    QImage premultiplied = ReadStep(file, "cur", 0, QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(premultiplied, DecoderPremultiplied(file));
}

} // namespace
