// What a Qt program expects of an animated-cursor reader, on a cursor made here whose every
// pixel, rate and step is known: found by content, counted, timed, jumped in and read pixel for
// pixel, straight and premultiplied; and cursor files (.cur) read by the same decoder.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/TIcon.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace {

using anitest::Ani;
using anitest::Bytes;
using anitest::Ico;

QByteArray ToByteArray(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A side x side picture of straight 0xAARRGGBB pixels that differ from frame to frame and
// hold every kind of alpha: opaque, clear and partly seen.
std::vector<uint32_t> Picture(int side, uint32_t variant)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint32_t alpha = (x + y) % 4 == 0 ? 0xFFu : (x + y) % 4 == 1 ? 0u : 0x20u + (x * 7 + y) % 0xC0u;
            uint32_t red = (x * 8 + variant * 40) & 0xFFu, green = (y * 8) & 0xFFu,
                     blue = (variant * 85 + x) & 0xFFu;
            pixels[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)]
                = alpha == 0 ? 0 : (alpha << 24) | (red << 16) | (green << 8) | blue;
        }
    return pixels;
}

// What the component's decoder holds of a straight pixel: each channel premultiplied as
// (c * a + 127) / 255.
uint32_t Premultiplied(uint32_t pixel)
{
    uint32_t alpha = pixel >> 24;
    auto channel = [alpha](uint32_t c) { return (c * alpha + 127) / 255; };
    return (alpha << 24) | (channel((pixel >> 16) & 0xFF) << 16) | (channel((pixel >> 8) & 0xFF) << 8)
        | channel(pixel & 0xFF);
}

QImage ImageOf(int side, const std::vector<uint32_t>& pixels, bool premultiplied)
{
    QImage image(side, side, premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint32_t pixel
                = pixels[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)];
            reinterpret_cast<uint32_t*>(image.scanLine(y))[x] = premultiplied ? Premultiplied(pixel) : pixel;
        }
    return image;
}

// Three frames of 32 x 32 shown in the order 0 1 2 1, the second step twice as long; frame 0
// also holds a 48 x 48 image for a program that asks for that size. Each frame's hotspot is
// its own.
struct TFixture {
    Bytes File;
    std::vector<std::vector<uint32_t>> Frames;
    std::vector<uint32_t> Large;
};

const TFixture& Fixture()
{
    static const TFixture fixture = [] {
        TFixture made;
        for (uint32_t f = 0; f < 3; ++f)
            made.Frames.push_back(Picture(32, f));
        made.Large = Picture(48, 9);
        made.File
            = Ani()
                  .Anih(4, 10, 3)
                  .Info("Pointer of tests", "The house")
                  .Rate({ 10, 20, 10, 10 })
                  .Seq({ 0, 1, 2, 1 })
                  .List("fram")
                  .Icon(Ico().Cursor(3, 5).Bmp32(32, 32, made.Frames[0]).Png(48, 48, made.Large).Bytes())
                  .Icon(Ico().Cursor(4, 6).Bmp32(32, 32, made.Frames[1]).Bytes())
                  .Icon(Ico().Cursor(7, 8).Png(32, 32, made.Frames[2]).Bytes())
                  .End()
                  .Bytes();
        return made;
    }();
    return fixture;
}

QString WriteFile(const QTemporaryDir& folder, const QString& name, const Bytes& bytes)
{
    QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ToByteArray(bytes));
    return path;
}

TEST(QtReaderChecks, TheFormatIsFoundByContent)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(QImageReader::imageFormat(WriteFile(folder, "pointer.dat", Fixture().File)), "ani");
    QByteArray bytes = ToByteArray(Fixture().File);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(QImageReader::imageFormat(&buffer), "ani");
    QImageReader reader(&buffer);
    EXPECT_TRUE(reader.canRead());
    EXPECT_EQ(reader.format(), "ani");
}

TEST(QtReaderChecks, CountsTimesAndTexts)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImageReader reader(WriteFile(folder, "pointer.ani", Fixture().File));
    ASSERT_TRUE(reader.canRead());
    EXPECT_TRUE(reader.supportsAnimation());
    EXPECT_EQ(reader.imageCount(), 4);
    EXPECT_EQ(reader.loopCount(), -1);
    EXPECT_EQ(reader.size(), QSize(32, 32));
    EXPECT_EQ(reader.text("Title"), "Pointer of tests");
    EXPECT_EQ(reader.text("Author"), "The house");
    EXPECT_EQ(reader.text("HotspotX"), "3");
    EXPECT_EQ(reader.text("HotspotY"), "5");
    EXPECT_TRUE(reader.textKeys().contains("Title"));
    EXPECT_EQ(reader.imageFormat(), QImage::Format_ARGB32);
}

// Step by step as the sequence says, each with its delay (10 jiffies are 166 ms), then the
// end, then a jump back to the start and to a step of its own.
TEST(QtReaderChecks, StepsFollowTheSequenceAndJumpsLand)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImageReader reader(WriteFile(folder, "pointer.ani", Fixture().File));
    const std::vector<int> frames = { 0, 1, 2, 1 };
    const std::vector<int> delays = { 166, 333, 166, 166 };
    const std::vector<std::pair<int, int>> hotspots = { { 3, 5 }, { 4, 6 }, { 7, 8 }, { 4, 6 } };
    EXPECT_EQ(reader.currentImageNumber(), 0);
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(reader.canRead());
        EXPECT_EQ(reader.currentImageNumber(), step);
        QImage image;
        ASSERT_TRUE(reader.read(&image)) << reader.errorString().toStdString();
        const auto frame = static_cast<size_t>(frames[static_cast<size_t>(step)]);
        EXPECT_EQ(image, ImageOf(32, Fixture().Frames[frame], false));
        EXPECT_EQ(image.format(), QImage::Format_ARGB32);
        EXPECT_EQ(reader.nextImageDelay(), delays[static_cast<size_t>(step)]);
        EXPECT_EQ(reader.currentImageNumber(), step + 1);
        EXPECT_EQ(image.text("HotspotX").toInt(), hotspots[static_cast<size_t>(step)].first);
        EXPECT_EQ(image.text("HotspotY").toInt(), hotspots[static_cast<size_t>(step)].second);
    }
    EXPECT_FALSE(reader.canRead());
    QImage past;
    EXPECT_FALSE(reader.read(&past));
    ASSERT_TRUE(reader.jumpToImage(0));
    EXPECT_TRUE(reader.canRead());
    EXPECT_EQ(reader.currentImageNumber(), 0);
    EXPECT_EQ(reader.nextImageDelay(), 166);
    QImage first;
    ASSERT_TRUE(reader.read(&first));
    EXPECT_EQ(first, ImageOf(32, Fixture().Frames[0], false));
    ASSERT_TRUE(reader.jumpToImage(2));
    EXPECT_EQ(reader.nextImageDelay(), 166);
    QImage third;
    ASSERT_TRUE(reader.read(&third));
    EXPECT_EQ(third, ImageOf(32, Fixture().Frames[2], false));
    EXPECT_FALSE(reader.jumpToImage(4));
    EXPECT_FALSE(reader.jumpToImage(-1));
}

// A program that asks for premultiplied pixels gets the decoder's own; a scaled size picks the
// stored image of that size, pixel for pixel.
TEST(QtReaderChecks, PremultipliedAndScaledReadsGiveTheStoredPixels)
{
    QByteArray bytes = ToByteArray(Fixture().File);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "ani");
        ASSERT_TRUE(reader.jumpToImage(step));
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        ASSERT_TRUE(reader.read(&image));
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image, ImageOf(32, Fixture().Frames[static_cast<size_t>(step)], true));
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader scaled(&buffer, "ani");
    scaled.setScaledSize(QSize(48, 48));
    QImage large;
    ASSERT_TRUE(scaled.read(&large));
    EXPECT_EQ(large, ImageOf(48, Fixture().Large, false));
}

// A program that drives the handler itself asks for premultiplied pixels by the handler's
// ImageFormat option.
TEST(QtReaderChecks, TheImageFormatOptionAsksForPremultipliedPixels)
{
    QPluginLoader loader(QStringLiteral(ANI_BINARY_DIR "/plugins/imageformats/libqani.so"));
    auto* plugin = qobject_cast<QImageIOPlugin*>(loader.instance());
    ASSERT_NE(plugin, nullptr) << loader.errorString().toStdString();
    QByteArray bytes = ToByteArray(Fixture().File);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QImageIOHandler> handler(plugin->create(&buffer, "ani"));
    ASSERT_TRUE(handler->supportsOption(QImageIOHandler::ImageFormat));
    EXPECT_EQ(handler->option(QImageIOHandler::ImageFormat).toInt(), QImage::Format_ARGB32);
    handler->setOption(QImageIOHandler::ImageFormat, QImage::Format_ARGB32_Premultiplied);
    for (size_t frame : { size_t { 0 }, size_t { 1 } }) {
        QImage image;
        ASSERT_TRUE(handler->read(&image));
        EXPECT_EQ(image, ImageOf(32, Fixture().Frames[frame], true)) << "step " << frame;
    }
}

// A cursor file of three sizes: the reader gives the one nearest 32 x 32, or the one nearest
// the size asked, with the cursor's hotspot, by its suffix and by the format named.
TEST(QtReaderChecks, CursorFilesReadByTheSameDecoder)
{
    const std::vector<uint32_t> small = Picture(16, 1), standard = Picture(32, 2), large = Picture(48, 3);
    const Bytes file
        = Ico().Cursor(9, 10).Bmp32(16, 16, small).Png(32, 32, standard).Bmp32(48, 48, large).Bytes();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString path = WriteFile(folder, "arrow.cur", file);
    {
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "cur");
        EXPECT_FALSE(reader.supportsAnimation());
        EXPECT_EQ(reader.imageCount(), 1);
        EXPECT_EQ(reader.size(), QSize(32, 32));
        // Qt's own reader of .cur files has no hotspot: the text is ours.
        EXPECT_EQ(reader.text("HotspotX"), "9");
        EXPECT_EQ(reader.text("HotspotY"), "10");
        QImage image;
        ASSERT_TRUE(reader.read(&image)) << reader.errorString().toStdString();
        EXPECT_EQ(image, ImageOf(32, standard, false));
        EXPECT_EQ(image.text("HotspotX"), "9");
        EXPECT_FALSE(reader.canRead());
    }
    for (const auto& [side, pixels] : { std::pair { 16, small }, std::pair { 48, large } }) {
        SCOPED_TRACE(side);
        QByteArray bytes = ToByteArray(file);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "cur");
        reader.setScaledSize(QSize(side, side));
        QImage image;
        ASSERT_TRUE(reader.read(&image)) << reader.errorString().toStdString();
        EXPECT_EQ(image, ImageOf(side, pixels, false));
    }
    QByteArray bytes = ToByteArray(file);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader premultiplied(&buffer, "cur");
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(premultiplied.read(&image));
    EXPECT_EQ(image, ImageOf(32, standard, true));
}

// Every cursor file of the shared corpus, opened by its name as a program opens it, reads
// through ours (the hotspot text is ours alone) as the component's decoder gives the image
// that drawing chooses: straight with the values the file stores (an alpha image decoded as
// stored, a masked one as its picture), premultiplied as the decoder holds it for drawing.
TEST(QtReaderChecks, CorpusCursorFilesReadAsTheDecoderGivesThem)
{
    QStringList files;
    QDirIterator it(
        QStringLiteral(ANI_SHARED_DIR "/corpus"), { "*.cur" }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    if (files.isEmpty())
        GTEST_SKIP() << "no cursor files in the shared corpus at " ANI_SHARED_DIR "/corpus";
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::unique_ptr<vcl::TIconImage> decoded;
        try {
            decoded = vcl::DecodeIconImage(
                reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
        } catch (const std::exception&) {
        }
        QImageReader reader(path);
        QImage image;
        if (!decoded) {
            EXPECT_FALSE(reader.read(&image));
            continue;
        }
        ASSERT_TRUE(reader.read(&image)) << reader.text("Error").toStdString();
        EXPECT_FALSE(image.text("HotspotX").isEmpty());
        EXPECT_EQ(image.text("HotspotX").toInt(), decoded->HotspotX);
        EXPECT_EQ(image.text("HotspotY").toInt(), decoded->HotspotY);
        ASSERT_EQ(image.size(), QSize(decoded->Width, decoded->Height));
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        const auto size = static_cast<size_t>(bytes.size());
        const vcl::TIconDirectory directory = vcl::ReadIconDirectory(data, size);
        const vcl::TDecodedIcon stored = vcl::DecodeIconEntry(
            directory, data, size, vcl::SelectIconEntry(directory, data, size), vcl::TDecodedAlpha::AsStored);
        ASSERT_EQ(stored.Alpha, decoded->Alpha);
        const std::vector<uint32_t> straight = decoded->Alpha
            ? std::vector<uint32_t>(stored.Pixels.begin(), stored.Pixels.end())
            : decoded->StraightArgb();
        QImage expected(decoded->Width, decoded->Height, QImage::Format_ARGB32);
        QImage held(decoded->Width, decoded->Height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < decoded->Height; ++y) {
            const size_t row = static_cast<size_t>(y) * static_cast<size_t>(decoded->Width);
            const size_t length = static_cast<size_t>(decoded->Width) * sizeof(uint32_t);
            std::memcpy(expected.scanLine(y), straight.data() + row, length);
            std::memcpy(held.scanLine(y), decoded->Colors.data() + row, length);
        }
        EXPECT_EQ(image, expected);
        if (!decoded->Alpha)
            continue;
        QImageReader premultiplied(path);
        QImage asPremultiplied(1, 1, QImage::Format_ARGB32_Premultiplied);
        ASSERT_TRUE(premultiplied.read(&asPremultiplied));
        EXPECT_EQ(asPremultiplied, held);
    }
}

// The plugin's keys are the formats it reads, so that Qt asks it for both.
TEST(QtReaderChecks, ThePluginListsBothFormats)
{
    QPluginLoader loader(QStringLiteral(ANI_BINARY_DIR "/plugins/imageformats/libqani.so"));
    QJsonArray keys = loader.metaData().value("MetaData").toObject().value("Keys").toArray();
    EXPECT_TRUE(keys.contains("ani"));
    EXPECT_TRUE(keys.contains("cur"));
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("cur"));
}

} // namespace

// A frame whose directory's type field says neither icon nor cursor is read as an icon, as the
// component reads every frame: its pixels come through, without a hotspot of its own.
TEST(QtReaderChecks, AFrameOfAnotherTypeFieldReadsAsAnIcon)
{
    const std::vector<uint32_t> pixels = Picture(32, 4);
    Bytes icon = Ico().Bmp32(32, 32, pixels).Bytes();
    for (uint8_t type : { uint8_t { 0 }, uint8_t { 3 }, uint8_t { 0xFF } }) {
        SCOPED_TRACE(static_cast<int>(type));
        icon[vcl::IconTypeLowByte] = type;
        QByteArray bytes = ToByteArray(Ani().Anih(1, 6, 1).List("fram").Icon(icon).End().Bytes());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "ani");
        QImage image;
        ASSERT_TRUE(reader.read(&image)) << reader.text(QStringLiteral("Error")).toStdString();
        EXPECT_EQ(image, ImageOf(32, pixels, false));
    }
}
