// anicursor export, sheet and preview: the written files read back with the libraries that
// desktops and browsers use (libXcursor, giflib, libwebp, libpng).
#include "ANICursorList/TANICursor.h"
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Graphics/IconImages.h"
#include "platform/Graphics/PngCodec.h"
#include "tests/support/RiffFrames.h"
#include "tests/support/TestPlatform.h"
#include "tests/tools/CliRun.h"

#include <X11/Xcursor/Xcursor.h>
#include <gif_lib.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

using anitest::Ani;
using anitest::Ico;

namespace {

// Builds cursors in memory or takes them from the shared corpus, runs the export, sheet or preview
// command on them, and decodes what was written in the test process. What to expect is worked out
// apart from the command, from the frames in the RIFF data and the rates of the cursor, or stands
// as fixed numbers for the cursors built here. ExpectXcursorOf does this for a whole cursor and
// relies on Premultiplied, since Xcursor pixels carry colours already multiplied by their alpha
// while the images read from the frames do not. Refusals are checked by exit code and message.
class ExportCommand : public anitest::CliTest { };

// Turns straight ARGB into the premultiplied form of Xcursor, each channel rounded to the nearest
// value by the 127 added before dividing by 255. For 0x80FF0000 the alpha is 128 and red becomes
// (255 * 128 + 127) / 255 = 128, giving 0x80800000. An alpha of 0 clears the colour as well, and
// an opaque pixel stays as it is.
uint32_t Premultiplied(uint32_t argb)
{
    uint32_t a = argb >> 24;
    auto channel = [&](int shift) { return ((((argb >> shift) & 0xFF) * a + 127) / 255) << shift; };
    return a == 255 ? argb : (a << 24) | channel(16) | channel(8) | channel(0);
}

std::vector<std::filesystem::path> CorpusFiles(const char* folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
        std::filesystem::recursive_directory_iterator(anitest::SharedDir() / "corpus" / folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // The order in which a directory is walked is unspecified, so the files are sorted to be
    // tested in the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// What an Xcursor file of the cursor must hold, worked out from the cursor as the package reads
// it and the frames as RIFF places them: under each nominal size, every step in order.
void ExpectXcursorOf(const std::filesystem::path& ani, const std::filesystem::path& xcursor)
{
    std::vector<uint8_t> bytes = anitest::ReadFileBytes(ani);
    ANICursorList::TANICursor cursor;
    anitest::SetData(cursor, bytes);
    cursor.SetFields();
    std::vector<std::vector<uint8_t>> frames = anitest::RiffIconFrames(bytes);
    std::vector<vcl::TIconImageSet> sets;
    sets.reserve(frames.size());
    for (const auto& frame : frames)
        sets.push_back(vcl::ReadIconImages(frame.data(), frame.size()));
    // Where walking the RIFF tree cuts a frame short that the reader takes whole (a crafted
    // file whose frame list ends inside its last frame), the images that the component itself
    // decoded are compared: under the size of each, each step's frame as the component draws it.
    bool wholeFrames = frames.size() == static_cast<size_t>(cursor.FrameCount());
    // An image that did not decode has no pixels to compare, so one such entry also sends the
    // whole cursor to the looser comparison below, even where the frame counts agree.
    for (const auto& set : sets)
        for (const auto& image : set.Images)
            wholeFrames = wholeFrames && image.Image != nullptr;
    // Here the order of images in the file is not checked: for each step, some image with the
    // right nominal size, width, height and pixels is enough. Hotspots and delays are left out of
    // this comparison.
    if (!wholeFrames) {
        XcursorImages* read = XcursorFilenameLoadAllImages(xcursor.c_str());
        ASSERT_NE(read, nullptr) << xcursor;
        for (int step = 0; step < cursor.GetStepCount(); ++step) {
            const vcl::TIconImage& drawn = *cursor.GetIcon(step)->Handle();
            bool found = false;
            for (int i = 0; i < read->nimage && !found; ++i) {
                const XcursorImage* got = read->images[i];
                // The nominal size of an image is its longer side: a 32 x 16 image is filed under
                // 32.
                if (static_cast<int>(got->size) != std::max(drawn.Width, drawn.Height)
                    || static_cast<int>(got->width) != drawn.Width
                    || static_cast<int>(got->height) != drawn.Height)
                    continue;
                std::vector<uint32_t> pixels = drawn.StraightArgb();
                found = std::equal(pixels.begin(), pixels.end(), got->pixels,
                    [](uint32_t want, XcursorPixel have) { return Premultiplied(want) == have; });
            }
            EXPECT_TRUE(found) << "step " << step;
        }
        XcursorImagesDestroy(read);
        return;
    }
    // Gathers the nominal sizes of the frames that some step shows; a frame no step uses adds
    // none. The set drops duplicates and sorts upwards, and the loop below depends on that order
    // to know which size each block of images has.
    std::set<int> sizes;
    for (int step = 0; step < cursor.GetStepCount(); ++step)
        for (const auto& image : sets.at(static_cast<size_t>(cursor.StepFrame(step))).Images)
            if (image.Image)
                sizes.insert(std::max(image.Width, image.Height));

    XcursorImages* read = XcursorFilenameLoadAllImages(xcursor.c_str());
    ASSERT_NE(read, nullptr) << xcursor;
    // Asserted and not only expected, because the loop below indexes the images up to this
    // product.
    ASSERT_EQ(static_cast<size_t>(read->nimage), sizes.size() * static_cast<size_t>(cursor.GetStepCount()));
    int n = 0;
    // Sizes form the outer loop and steps the inner one. With two sizes and three steps, image 4
    // is step 1 of the larger size.
    for (int size : sizes)
        for (int step = 0; step < cursor.GetStepCount(); ++step, ++n) {
            SCOPED_TRACE(testing::Message() << "size " << size << " step " << step);
            const vcl::TIconImageSet& set = sets[static_cast<size_t>(cursor.StepFrame(step))];
            // A frame that lacks the wanted size takes part with its nearest image. That is why
            // the nominal size is compared with size, but the width and height with those of the
            // chosen image.
            const vcl::TIconImageEntry& want
                = set.Images[static_cast<size_t>(vcl::NearestIconImage(set, size))];
            const XcursorImage* got = read->images[n];
            EXPECT_EQ(static_cast<int>(got->size), size);
            // The pixel loop below reads as many pixels as the wanted image has, so a smaller
            // image must stop the test here before it is read past its end.
            ASSERT_EQ(static_cast<int>(got->width), want.Width);
            ASSERT_EQ(static_cast<int>(got->height), want.Height);
            // A hotspot may lie outside its image in the cursor, and the export must move it to
            // the last column or row: 300 in a 256-pixel image becomes 255.
            EXPECT_EQ(static_cast<int>(got->xhot), std::min(want.HotspotX, want.Width - 1));
            EXPECT_EQ(static_cast<int>(got->yhot), std::min(want.HotspotY, want.Height - 1));
            uint32_t jiffies = static_cast<uint32_t>(cursor.Rates().at(static_cast<size_t>(step)));
            // Jiffies are sixtieths of a second, turned into milliseconds rounded to the nearest:
            // 7 jiffies give (7000 + 30) / 60 = 117. The product is taken in 64 bits because a
            // large rate times 1000 does not fit in 32.
            EXPECT_EQ(got->delay, static_cast<uint32_t>((uint64_t { jiffies } * 1000 + 30) / 60));
            std::vector<uint32_t> pixels = want.Image->StraightArgb();
            // Differing pixels are counted so that a wrong image gives one failure and not one for
            // each pixel.
            size_t differing = 0;
            for (size_t i = 0; i < pixels.size(); ++i)
                differing += got->pixels[i] != Premultiplied(pixels[i]);
            EXPECT_EQ(differing, 0u);
        }
    XcursorImagesDestroy(read);
}

TEST_F(ExportCommand, EveryCorpusCursorBecomesAnXcursorWithTheSameImagesHotspotsAndDelays)
{
    ANI_REQUIRE_SHARED();
    for (const auto& file : CorpusFiles("ani")) {
        SCOPED_TRACE(file.string());
        std::filesystem::path out = FDir / "xcursor";
        // The folder is emptied for each cursor, so that a file left by an earlier one cannot
        // stand in for an output that was not written.
        std::filesystem::remove_all(out);
        auto result = Run({ "export", "xcursor", file.string(), "-o", out.string() });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        // The exported file has the name of the cursor without its extension.
        ExpectXcursorOf(file, out / file.stem());
    }
}

// Every alpha with every channel value, premultiplied as (c * a + 127) / 255: in the image that
// the component draws (frame 0 has no other) and in one it does not (frame 1 draws its 16 x 16);
// masked images, drawn and not, show their colour, clear, or black where they invert.
TEST_F(ExportCommand, XcursorPixelsArePremultipliedAndMaskedImagesShownAsPictures)
{
    // A 256 x 256 image with one row for each alpha and one column for each red value. Green runs
    // the other way and blue is the column xor the row, so in each row all three channels take all
    // 256 values without being equal, and swapped channels would show. Row 128, column 255 is
    // 0x80FF007F.
    std::vector<uint32_t> every(size_t { 256 } * 256);
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c)
            every[a * 256 + c] = a << 24 | c << 16 | (255 - c) << 8 | (c ^ a);
    // Palette 0 black, 1 red; mask 1 where the background shows: colour, clear, inverting.
    std::vector<uint32_t> indexes { 1, 0, 1, 1 };
    // Read with the indexes, pixel by pixel: 0 is red and unmasked, so opaque red; 1 is black and
    // masked, so clear; 2 is red and masked, which inverts the screen and is expected as opaque
    // black; 3 is opaque red again. The loop over images 1 and 8 checks these four.
    std::vector<uint8_t> mask { 0, 1, 1, 0 };
    std::vector<uint32_t> palette { 0x000000, 0xFF0000 };
    std::string file = Write("every.ani",
        Ani()
            .Anih(3, 6)
            .Rate({ 6, 7, 8 })
            .Icon(Ico().Cursor(300, 2).Bmp32(256, 256, every).Bytes())
            .Icon(Ico()
                      .Cursor(1, 1)
                      .Bmp32(16, 16, std::vector<uint32_t>(256, 0xFF00FF00))
                      .Bmp32(256, 256, every)
                      .Bmp1(2, 2, indexes, palette, mask)
                      .Bytes())
            .Icon(Ico().Bmp1(2, 2, indexes, palette, mask).Bytes())
            .Bytes());
    auto result = Run({ "export", "xcursor", file, "-o", Path("out") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    XcursorImages* read = XcursorFilenameLoadAllImages(Path("out/every").c_str());
    ASSERT_NE(read, nullptr);
    // Sizes 2, 16 and 256, each with the three steps.
    ASSERT_EQ(read->nimage, 9);
    const int sizes[] = { 2, 2, 2, 16, 16, 16, 256, 256, 256 };
    // The widths show the nearest-image rule: frame 0 has only its 256-pixel image and frame 2
    // only its 2-pixel one, so they fill each size with those. Frame 1 has an image for each of
    // the three sizes.
    const int widths[] = { 256, 2, 2, 256, 16, 2, 256, 256, 2 };
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<int>(read->images[i]->size), sizes[i]);
        EXPECT_EQ(static_cast<int>(read->images[i]->width), widths[i]);
        // The images of one size follow one another in step order, so i % 3 is the step and the
        // rates are 6, 7 and 8 jiffies. The delays come to 100, 117 and 133 ms.
        uint64_t jiffies = 6 + static_cast<uint64_t>(i % 3);
        EXPECT_EQ(read->images[i]->delay, (jiffies * 1000 + 30) / 60);
    }
    // The hotspot of frame 0 lies beyond its image's width and goes to its edge; an icon has none.
    EXPECT_EQ(read->images[6]->xhot, 255u);
    // Image 6 is step 0 at size 256. Its vertical hotspot of 2 lies inside the image and must
    // stay, while the horizontal one is moved.
    EXPECT_EQ(read->images[6]->yhot, 2u);
    EXPECT_EQ(read->images[8]->xhot, 0u);
    // Images 6 and 7 are frames 0 and 1 at size 256, both carrying the full table of alphas and
    // channel values.
    for (int i : { 6, 7 }) {
        size_t differing = 0;
        for (size_t k = 0; k < every.size(); ++k)
            differing += read->images[i]->pixels[k] != Premultiplied(every[k]);
        EXPECT_EQ(differing, 0u) << "image " << i;
    }
    // Image 1 is the 2 x 2 picture as a further size of frame 1, and image 8 the same picture as
    // the sole image of frame 2; both must come out alike.
    for (int i : { 1, 8 }) {
        const XcursorPixel* pixels = read->images[i]->pixels;
        EXPECT_EQ(pixels[0], 0xFFFF0000u) << i;
        EXPECT_EQ(pixels[1], 0u) << i;
        EXPECT_EQ(pixels[2], 0xFF000000u) << i;
        EXPECT_EQ(pixels[3], 0xFFFF0000u) << i;
    }
    XcursorImagesDestroy(read);
}

// More images than the system takes in one gathered write, each step with its own delay.
TEST_F(ExportCommand, XcursorOfManyStepsHoldsEveryStep)
{
    // The sequence shows frame 0 at each step, so the delay is all that tells the steps apart.
    std::vector<int32_t> rates(1500), sequence(1500, 0);
    // Rates run from 1 to 90 and start again, so step 90 has rate 1 like step 0. An image lost or
    // moved by fewer than 90 places shifts the delays and is noticed.
    for (size_t i = 0; i < rates.size(); ++i)
        rates[i] = static_cast<int32_t>(1 + i % 90);
    std::string file
        = Write("long.ani", Ani().Anih(1500, 1).Rate(rates).Seq(sequence).Frame(4, 4, 0xFF112233).Bytes());
    auto result = Run({ "export", "xcursor", file, "-o", Path("out") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    XcursorImages* read = XcursorFilenameLoadAllImages(Path("out/long").c_str());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->nimage, 1500);
    size_t wrong = 0;
    for (int i = 0; i < read->nimage; ++i) {
        auto jiffies = static_cast<uint64_t>(rates[static_cast<size_t>(i)]);
        // Pixel 15 is the last one of the 4 x 4 image, so pixel data cut short or misplaced is
        // noticed too. The colour is opaque and so the same after premultiplying.
        wrong += read->images[i]->delay != (jiffies * 1000 + 30) / 60
            || read->images[i]->pixels[15] != 0xFF112233u;
    }
    EXPECT_EQ(wrong, 0u);
    XcursorImagesDestroy(read);
}

// libXcursor reads no file of more than 65536 images: two sizes of 32769 steps are refused,
// saying so, rather than written as a file that no desktop could load.
TEST_F(ExportCommand, XcursorOfMoreImagesThanItsReadersTakeIsRefused)
{
    // Each step gives one image per nominal size, and the frame has the sizes 2 and 4, so 32769
    // steps make 65538 images, two more than can be read. One step fewer would just fit.
    std::vector<int32_t> sequence(32769, 0);
    anitest::Bytes frame = Ico()
                               .Bmp32(2, 2, std::vector<uint32_t>(4, 0xFF00FF00))
                               .Bmp32(4, 4, std::vector<uint32_t>(16, 0xFFFF0000))
                               .Bytes();
    std::string file = Write("over.ani", Ani().Anih(32769, 1).Seq(sequence).Icon(frame).Bytes());
    auto result = Run({ "export", "xcursor", file, "-o", Path("out") });
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("would hold 65538 images"), std::string::npos) << result.Err;
    // A refusal must leave no file behind under the cursor's name.
    EXPECT_FALSE(std::filesystem::exists(FDir / "out" / "over"));
}

TEST_F(ExportCommand, EveryCorpusCursorExportsEveryImageAsPng)
{
    ANI_REQUIRE_SHARED();
    for (const auto& file : CorpusFiles("ani")) {
        SCOPED_TRACE(file.string());
        std::filesystem::path out = FDir / "png";
        std::filesystem::remove_all(out);
        auto result = Run({ "export", "png", file.string(), "-o", out.string() });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        std::vector<uint8_t> bytes = anitest::ReadFileBytes(file);
        size_t images = 0;
        // Counts each image entry of each frame, including those that the component does not draw,
        // since the PNG export is to write them all.
        for (const auto& frame : anitest::RiffIconFrames(bytes))
            images += vcl::ReadIconImages(frame.data(), frame.size()).Images.size();
        size_t pngs = 0;
        // Only .png files are counted, as index.json lies in the same folder.
        for (const auto& entry : std::filesystem::directory_iterator(out))
            pngs += entry.path().extension() == ".png";
        EXPECT_EQ(pngs, images);
        EXPECT_TRUE(std::filesystem::exists(out / "index.json"));
    }
}

TEST_F(ExportCommand, PngsKeepTheAlphaAndTheIndexNamesThem)
{
    // Half-transparent red. A PNG holds straight alpha, so the pixel must come back as 0x80FF0000
    // and not as the premultiplied 0x80800000.
    std::vector<uint32_t> half(size_t { 16 } * 16, 0x80FF0000);
    std::string file = Write("two.ani",
        Ani()
            .Anih(2, 6)
            .Rate({ 6, 12 })
            .Icon(Ico()
                      .Cursor(2, 3)
                      .Bmp32(16, 16, half)
                      .Png(32, 32, std::vector<uint32_t>(1024, 0xFF00FF00))
                      .Bytes())
            .Frame(8, 8, 0xFF0000FF)
            .Bytes());
    auto result = Run({ "export", "png", file, "-o", Path("out") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    // The name carries the frame, the width, the height and the bits per pixel, padded with zeros.
    // The two sizes of frame 0 therefore get names of their own.
    std::vector<uint8_t> png = anitest::ReadFileBytes(FDir / "out" / "frame00-016x016-32bpp.png");
    vcl::TPngPixels pixels = vcl::DecodePng(png.data(), png.size(), 1024);
    EXPECT_EQ(pixels.Width, 16);
    EXPECT_EQ(pixels.Argb[0], 0x80FF0000u);
    EXPECT_TRUE(std::filesystem::exists(FDir / "out" / "frame00-032x032-32bpp.png"));
    EXPECT_TRUE(std::filesystem::exists(FDir / "out" / "frame01-008x008-32bpp.png"));
    std::string index = anitest::ReadText(FDir / "out" / "index.json");
    // The 16 x 16 image is not the one drawn for its frame, which also has a 32 x 32 one. It is
    // exported and listed all the same, with its own hotspot and drawn set to false.
    EXPECT_NE(
        index.find(
            "{\"width\":16,\"height\":16,\"bit_count\":32,\"format\":\"bmp\",\"hotspot\":{\"x\":2,\"y\":3},"
            "\"drawn\":false,\"file\":\"frame00-016x016-32bpp.png\"}"),
        std::string::npos)
        << index;
    // The index gives two durations for a step. 12 jiffies are 200 ms at sixty a second, while
    // component_ms is 168, or 14 for each jiffy; both have to be kept.
    EXPECT_NE(index.find("{\"step\":1,\"frame\":1,\"jiffies\":12,\"component_ms\":168,\"system_ms\":200}"),
        std::string::npos)
        << index;
}

TEST_F(ExportCommand, EveryCorpusThemeBecomesAThemeThatLibXcursorLoads)
{
    ANI_REQUIRE_SHARED();
    for (const auto& entry :
        std::filesystem::directory_iterator(anitest::SharedDir() / "corpus" / "themes")) {
        if (!entry.is_directory())
            continue;
        SCOPED_TRACE(entry.path().string());
        std::string name = entry.path().filename().string();
        auto result = Run({ "export", "theme", entry.path().string(), "-o", Path("icons/" + name) });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        std::string index = anitest::ReadText(FDir / "icons" / name / "index.theme");
        EXPECT_EQ(index.rfind("[Icon Theme]\nName=", 0), 0u) << index;
        // Set in the test process, because the lookup by theme name below runs here and not in the
        // exported program. The path names just the folder of written themes, so a cursor theme
        // installed on the machine cannot answer in place of a missing one.
        setenv("XCURSOR_PATH", Path("icons").c_str(), 1);
        for (const char* cursor : { "left_ptr", "watch", "progress", "text", "hand2", "pointer", "xterm" }) {
            XcursorImages* images = XcursorLibraryLoadImages(cursor, name.c_str(), 32);
            EXPECT_NE(images, nullptr) << cursor;
            if (images != nullptr)
                XcursorImagesDestroy(images);
        }
        // Loads each entry of the cursors folder directly as well, which also covers names that
        // the list above does not ask for.
        for (const auto& file : std::filesystem::directory_iterator(FDir / "icons" / name / "cursors")) {
            XcursorImages* images = XcursorFilenameLoadAllImages(file.path().c_str());
            EXPECT_NE(images, nullptr) << file.path();
            if (images != nullptr)
                XcursorImagesDestroy(images);
        }
    }
}

// A setup file as some sets have it: UTF-16 with its byte-order mark, keys in other cases than
// where they are used, a quoted name, a cursor that is missing from the folder.
TEST_F(ExportCommand, ThemeSetupFilesAreReadLenientlyAndSaySkippedParts)
{
    std::filesystem::create_directories(FDir / "set");
    // The setup file writes this name as arrow.cur, so the file has to be found without regard to
    // case.
    anitest::WriteBytes(FDir / "set" / "Arrow.CUR",
        Ico().Cursor(1, 1).Bmp32(8, 8, std::vector<uint32_t>(64, 0xFF000000)).Bytes());
    anitest::WriteBytes(
        FDir / "set" / "busy.ani", Ani().Anih(2, 3).Frame(8, 8, 0xFF00FF00).Frame(8, 8, 0xFFFF0000).Bytes());
    // AddReg leads to the section that holds the scheme, whose %NAME% parts are filled in from
    // [Strings]. The last value is a list in which the position tells the role: the arrow comes
    // first, two empty fields keep their places, the busy cursor is fourth and the missing
    // gone.cur fifth, which the message below calls Crosshair.
    std::string inf
        = "[Version]\r\nsignature=\"$CHICAGO$\"\r\nstray line\r\n[DefaultInstall]\r\nAddReg = Scheme.Reg\r\n"
          "[Scheme.Reg]\r\nHKCU,\"Control Panel\\Cursors\\Schemes\",\"%SCHEME%\",,\"%10%\\%DIR%\\%Ptr%,,,"
          "%10%\\%DIR%\\%BUSY%,%10%\\%DIR%\\gone.cur\"\r\n[Strings]\r\nscheme = \"Caf\xC3\xA9 Set\"\r\n"
          "DIR = \"Cursors\\Set\"\r\nptr = \"arrow.cur\"\r\nBusy=busy.ani\r\n";
    // The byte-order mark of little-endian UTF-16; each character below follows it low byte first.
    std::vector<uint8_t> utf16 { 0xFF, 0xFE };
    for (size_t i = 0; i < inf.size(); ++i) {
        char32_t c = static_cast<unsigned char>(inf[i]);
        // The text is ASCII apart from one two-byte UTF-8 character, which is joined into its code
        // point 0xE9 by stepping over its second byte. Another non-ASCII character added to the
        // text would need its own handling here.
        if (c == 0xC3) {
            c = 0xE9;
            ++i;
        }
        utf16.push_back(static_cast<uint8_t>(c));
        utf16.push_back(0);
    }
    anitest::WriteBytes(FDir / "set" / "Install.INF", utf16);
    auto result = Run({ "export", "theme", Path("set"), "-o", Path("theme") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    // A match at position 0 makes this a test of how the file begins. The name must have come back
    // from UTF-16 as UTF-8, without its quotes.
    EXPECT_EQ(
        anitest::ReadText(FDir / "theme" / "index.theme").rfind("[Icon Theme]\nName=Caf\xC3\xA9 Set\n", 0),
        0u);
    EXPECT_TRUE(std::filesystem::exists(FDir / "theme" / "cursors" / "left_ptr"));
    EXPECT_TRUE(std::filesystem::exists(FDir / "theme" / "cursors" / "watch"));
    // The second name of the busy cursor is a relative link, so it still leads to watch when the
    // theme folder is moved.
    EXPECT_EQ(std::filesystem::read_symlink(FDir / "theme" / "cursors" / "wait"), "watch");
    // Skipped parts are reported on the error stream while the export still ends with exit 0, and
    // the line number counts from the start of the setup file.
    EXPECT_NE(result.Err.find("line 3 in [Version]: 'stray line' is no KEY = VALUE"), std::string::npos)
        << result.Err;
    EXPECT_NE(result.Err.find("the Crosshair cursor 'gone.cur' is not in the folder"), std::string::npos)
        << result.Err;
}

TEST_F(ExportCommand, PreviewsPlayEveryStepAtItsRateInGifAndWebp)
{
    // Two frames make three steps through the sequence 0, 1, 0, so step 2 must show frame 0 again
    // but with its own rate. 6, 30 and 60 jiffies last 100, 500 and 1000 ms.
    std::string file = Write("blink.ani",
        Ani()
            .Anih(3, 6)
            .Rate({ 6, 30, 60 })
            .Seq({ 0, 1, 0 })
            .Frame(8, 8, 0x80FF0000)
            .Frame(8, 8, 0xFF0000FF)
            .Bytes());
    ASSERT_EQ(Run({ "preview", file, "-o", Path("blink.gif") }).Exit, 0);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(Path("blink.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr);
    // DGifOpenFileName reads only the header of the file; the image count and the saved images
    // checked below are filled in by DGifSlurp.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 3);
    // GIF counts delays in hundredths of a second, so 100 ms is 10.
    const int hundredths[] = { 10, 50, 100 };
    for (int i = 0; i < 3; ++i) {
        GraphicsControlBlock control;
        DGifSavedExtensionToGCB(gif, i, &control);
        EXPECT_EQ(control.DelayTime, hundredths[i]);
        const SavedImage& image = gif->SavedImages[i];
        // An image may bring its own colour table; without one, the table of the whole file
        // applies.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifColorType color = map->Colors[image.RasterBits[0]];
        EXPECT_EQ(color.Blue, i == 1 ? 255 : 0) << i;
        // GIF has no partial transparency, so the half-transparent red is expected as full red and
        // not darkened by its alpha.
        EXPECT_EQ(color.Red, i == 1 ? 0 : 255) << i;
    }
    DGifCloseFile(gif, &error);

    ASSERT_EQ(Run({ "preview", file, "-o", Path("blink.webp"), "--size", "16" }).Exit, 0);
    std::vector<uint8_t> bytes = anitest::ReadFileBytes(FDir / "blink.webp");
    // This only points at the bytes, so the vector must live until the decoder is deleted.
    WebPData data { bytes.data(), bytes.size() };
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // Straight RGBA, four bytes a pixel, so that rgba[3] below is the alpha of the first pixel.
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    ASSERT_NE(decoder, nullptr);
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    EXPECT_EQ(info.canvas_width, 16u);
    EXPECT_EQ(info.frame_count, 3u);
    uint8_t* rgba = nullptr;
    int timestamp = 0;
    // The decoder gives the time at which a frame ends, counted from the start, so the durations
    // add up: 100, then 600, then 1600.
    const int ends[] = { 100, 600, 1600 };
    // The decoder owns the buffer that rgba points to and reuses it for the next frame, so the
    // pixels are checked inside the loop.
    for (int i = 0; WebPAnimDecoderGetNext(decoder, &rgba, &timestamp); ++i) {
        EXPECT_EQ(timestamp, ends[i]);
        // Unlike GIF, WebP keeps the half-transparent 0x80 of frame 0, which is 128.
        EXPECT_EQ(rgba[3], i == 1 ? 255 : 128) << "the alpha of step " << i;
    }
    WebPAnimDecoderDelete(decoder);
}

TEST_F(ExportCommand, SheetShowsEveryStepAndRefusesWhatItCannotWrite)
{
    std::string file
        = Write("two.ani", Ani().Anih(2, 6).Frame(16, 16, 0xFF0000FF).Frame(16, 16, 0x00000000).Bytes());
    auto result = Run({ "sheet", file, "-o", Path("sheet.png") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    std::vector<uint8_t> png = anitest::ReadFileBytes(FDir / "sheet.png");
    vcl::TPngPixels sheet = vcl::DecodePng(png.data(), png.size(), 4096);
    // Wider than the two 16-pixel frames together, so both have room side by side, the fully
    // transparent second one included.
    EXPECT_GT(sheet.Width, 2 * 16);
    // A folder already has the name of the output, so the sheet cannot be written there and the
    // run must end with a refusal, exit 1, that says why.
    std::filesystem::create_directories(FDir / "folder.png");
    auto folder = Run({ "sheet", file, "-o", Path("folder.png") });
    EXPECT_EQ(folder.Exit, 1);
    EXPECT_NE(folder.Err.find("it is a folder"), std::string::npos) << folder.Err;
}

} // namespace
