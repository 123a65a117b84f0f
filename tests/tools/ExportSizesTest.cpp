// anicursor export xcursor and export theme with --sizes, --filter and --shadow: the written
// files read back with libXcursor, the pixels of each filter and of the shadow held to what
// their kernels do.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "tests/support/TestPlatform.h"
#include "tests/tools/CliRun.h"

#include <X11/Xcursor/Xcursor.h>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

using anitest::Ani;
using anitest::Ico;

namespace {

class ExportSizes : public anitest::CliTest {
protected:
    // The images of the Xcursor file that export xcursor writes of the cursor with the options.
    struct Written {
        anitest::CliResult Result;
        std::shared_ptr<XcursorImages> Images;
    };
    Written Export(const std::string& file, const std::vector<std::string>& options)
    {
        std::filesystem::path out = FDir / "out";
        std::filesystem::remove_all(out);
        std::vector<std::string> args { "export", "xcursor", file, "-o", out.string() };
        args.insert(args.end(), options.begin(), options.end());
        Written written;
        written.Result = Run(args);
        std::string name = std::filesystem::path(file).stem().string();
        if (written.Result.Exit == 0)
            written.Images.reset(
                XcursorFilenameLoadAllImages((out / name).c_str()), [](XcursorImages* images) {
                    if (images != nullptr)
                        XcursorImagesDestroy(images);
                });
        return written;
    }
};

// The images of one nominal size, in step order.
std::vector<const XcursorImage*> OfSize(const XcursorImages& images, int size)
{
    std::vector<const XcursorImage*> found;
    for (int i = 0; i < images.nimage; ++i)
        if (static_cast<int>(images.images[i]->size) == size)
            found.push_back(images.images[i]);
    return found;
}

std::set<int> SizesOf(const XcursorImages& images)
{
    std::set<int> sizes;
    for (int i = 0; i < images.nimage; ++i)
        sizes.insert(static_cast<int>(images.images[i]->size));
    return sizes;
}

std::vector<uint32_t> PixelsOf(const XcursorImage& image)
{
    return { image.pixels, image.pixels + size_t { image.width } * image.height };
}

// Pixels whose colour channels pass their alpha: no premultiplied pixel may have one.
size_t InvalidPixels(const XcursorImage& image)
{
    size_t invalid = 0;
    for (uint32_t pixel : PixelsOf(image)) {
        uint32_t a = pixel >> 24;
        invalid += ((pixel >> 16) & 0xFF) > a || ((pixel >> 8) & 0xFF) > a || (pixel & 0xFF) > a;
    }
    return invalid;
}

std::vector<uint32_t> Filled(int width, int height, uint32_t argb)
{
    return std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
}

// Pixel art of four opaque colours on clear, 8 x 8: every pixel differs from a neighbour.
std::vector<uint32_t> PixelArt()
{
    const uint32_t colours[] = { 0, 0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFFFFu };
    std::vector<uint32_t> pixels(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[static_cast<size_t>(y) * 8 + static_cast<size_t>(x)]
                = colours[(x * 3 + y * 5 + x * y) % 5];
    return pixels;
}

// Something photo-like: smooth colours and alpha, no two pixels alike.
std::vector<uint32_t> Smooth(int side)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint32_t a = 64 + static_cast<uint32_t>(x * 191 / (side - 1));
            uint32_t r = static_cast<uint32_t>(y * 255 / (side - 1)), g = 255 - r, b = (r + a) / 2;
            pixels[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)]
                = a << 24 | r << 16 | g << 8 | b;
        }
    return pixels;
}

// Every listed size is in the file for every step, made from the step's own picture nearest
// above it (else its largest), with the step's delay; the sizes the file has keep their pictures.
TEST_F(ExportSizes, EveryListedSizeForEveryStepFromTheNearestPictureAbove)
{
    // Frame 0: red 32 and blue 64; frame 1: green 32 only. Steps 0, 1, 0.
    std::string file = Write("two.ani",
        Ani()
            .Anih(3, 6, 2)
            .Seq({ 0, 1, 0 })
            .Rate({ 6, 12, 18 })
            .Icon(Ico()
                      .Cursor(10, 20)
                      .Bmp32(32, 32, Filled(32, 32, 0xFFFF0000u))
                      .Bmp32(64, 64, Filled(64, 64, 0xFF0000FFu))
                      .Bytes())
            .Icon(Ico().Cursor(10, 20).Bmp32(32, 32, Filled(32, 32, 0xFF00FF00u)).Bytes())
            .Bytes());
    auto written = Export(file, { "--sizes", "24,32,48,96" });
    ASSERT_EQ(written.Result.Exit, 0) << written.Result.Err;
    const XcursorImages& images = *written.Images;
    EXPECT_EQ(SizesOf(images), (std::set<int> { 24, 32, 48, 64, 96 }));
    ASSERT_EQ(images.nimage, 15);
    // Size: the colour each step shows and the side of its image.
    struct Want {
        int Size;
        uint32_t Colours[3];
        int Sides[3];
    };
    const Want wants[] = {
        { 24, { 0xFFFF0000u, 0xFF00FF00u, 0xFFFF0000u }, { 24, 24, 24 } },
        { 32, { 0xFFFF0000u, 0xFF00FF00u, 0xFFFF0000u }, { 32, 32, 32 } },
        { 48, { 0xFF0000FFu, 0xFF00FF00u, 0xFF0000FFu }, { 48, 48, 48 } },
        { 64, { 0xFF0000FFu, 0xFF00FF00u, 0xFF0000FFu }, { 64, 32, 64 } },
        { 96, { 0xFF0000FFu, 0xFF00FF00u, 0xFF0000FFu }, { 96, 96, 96 } },
    };
    const uint32_t delays[] = { 100, 200, 300 };
    for (const Want& want : wants) {
        std::vector<const XcursorImage*> steps = OfSize(images, want.Size);
        ASSERT_EQ(steps.size(), 3u) << want.Size;
        for (size_t step = 0; step < 3; ++step) {
            SCOPED_TRACE(testing::Message() << "size " << want.Size << " step " << step);
            const XcursorImage& image = *steps[step];
            ASSERT_EQ(static_cast<int>(image.width), want.Sides[step]);
            ASSERT_EQ(static_cast<int>(image.height), want.Sides[step]);
            EXPECT_EQ(image.delay, delays[step]);
            // An opaque picture of one colour stays exactly it at any size with any kernel.
            std::vector<uint32_t> pixels = PixelsOf(image);
            EXPECT_EQ(std::count(pixels.begin(), pixels.end(), want.Colours[step]),
                static_cast<std::ptrdiff_t>(pixels.size()));
            // The hotspot (10, 20) of the 32 and 64 px pictures, scaled and rounded.
            int from = step == 1 || want.Size <= 32 ? 32 : 64;
            EXPECT_EQ(static_cast<int>(image.xhot), (2 * 10 * want.Sides[step] + from) / (2 * from));
            EXPECT_EQ(static_cast<int>(image.yhot), (2 * 20 * want.Sides[step] + from) / (2 * from));
        }
    }
}

// export windows and export windows-theme take the same options: the Windows cursors they write
// hold every listed size, as export xcursor then finds them.
TEST_F(ExportSizes, TheWayBackToWindowsMakesTheListedSizesToo)
{
    std::string file = Write("one.ani",
        Ani()
            .Anih(2, 2, 1)
            .Rate({ 6, 12 })
            .Icon(Ico().Cursor(8, 16).Bmp32(32, 32, Filled(32, 32, 0xFF00FF00u)).Bytes())
            .Icon(Ico().Cursor(8, 16).Bmp32(32, 32, Filled(32, 32, 0xFFFF0000u)).Bytes())
            .Bytes());
    auto xcursor = Export(file, {});
    ASSERT_EQ(xcursor.Result.Exit, 0) << xcursor.Result.Err;
    std::filesystem::path theme = FDir / "theme";
    std::filesystem::create_directories(theme / "cursors");
    std::filesystem::copy_file(FDir / "out" / "one", theme / "cursors" / "left_ptr");
    std::filesystem::path windows = FDir / "windows";
    std::filesystem::path set = FDir / "set";
    auto single = Run({ "export", "windows", (theme / "cursors" / "left_ptr").string(), "-o",
        windows.string(), "--sizes", "24,48" });
    ASSERT_EQ(single.Exit, 0) << single.Err;
    auto whole = Run({ "export", "windows-theme", theme.string(), "-o", set.string(), "--sizes", "48" });
    ASSERT_EQ(whole.Exit, 0) << whole.Err;
    for (const auto& [written, sizes] :
        { std::pair { windows / "left_ptr.ani", std::set<int> { 24, 32, 48 } },
            std::pair { set / "Arrow.ani", std::set<int> { 32, 48 } } }) {
        SCOPED_TRACE(written.string());
        auto back = Export(written.string(), {});
        ASSERT_EQ(back.Result.Exit, 0) << back.Result.Err;
        EXPECT_EQ(SizesOf(*back.Images), sizes);
        for (const XcursorImage* image : OfSize(*back.Images, 48)) {
            EXPECT_EQ(image->xhot, 12u);
            EXPECT_EQ(image->yhot, 24u);
        }
    }
    EXPECT_EQ(Run({ "export", "windows", file, "-o", windows.string(), "--sizes", "0" }).Exit, 2);
}

// A hotspot on the last pixel stays inside the image when a shrink rounds it past the edge,
// and an icon without a hotspot keeps (0, 0); a picture that is not square keeps its shape.
TEST_F(ExportSizes, HotspotsAreScaledAndHeldInside)
{
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int Size;
        int Width, Height, HotX, HotY;
    };
    const Case cases[] = {
        { "corner.cur", Ico().Cursor(63, 63).Bmp32(64, 64, Filled(64, 64, 0xFF808080u)).Bytes(), 24, 24, 24,
            23, 23 },
        { "icon.ico", Ico().Bmp32(64, 64, Filled(64, 64, 0xFF808080u)).Bytes(), 24, 24, 24, 0, 0 },
        { "middle.cur", Ico().Cursor(15, 16).Bmp32(32, 32, Filled(32, 32, 0xFF808080u)).Bytes(), 96, 96, 96,
            45, 48 },
        { "wide.cur", Ico().Cursor(31, 7).Bmp32(32, 16, Filled(32, 16, 0xFF808080u)).Bytes(), 48, 48, 24, 47,
            11 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto written = Export(Write(c.Name, c.Bytes), { "--sizes", std::to_string(c.Size) });
        ASSERT_EQ(written.Result.Exit, 0) << written.Result.Err;
        std::vector<const XcursorImage*> made = OfSize(*written.Images, c.Size);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(static_cast<int>(made[0]->width), c.Width);
        EXPECT_EQ(static_cast<int>(made[0]->height), c.Height);
        EXPECT_EQ(static_cast<int>(made[0]->xhot), c.HotX);
        EXPECT_EQ(static_cast<int>(made[0]->yhot), c.HotY);
        // One opaque colour stays exactly it, shrunk in two passes or one, enlarged or not.
        std::vector<uint32_t> pixels = PixelsOf(*made[0]);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFF808080u),
            static_cast<std::ptrdiff_t>(pixels.size()));
    }
}

// Nearest keeps pixel art exactly at whole factors, and auto chooses it there; at a factor that
// is not whole, and for anything photo-like, auto resamples with Lanczos-3.
TEST_F(ExportSizes, NearestKeepsHardEdgesAndAutoChoosesItForPixelArtOnly)
{
    std::string art = Write("art.cur", Ico().Cursor(0, 0).Bmp32(8, 8, PixelArt()).Bytes());
    for (const char* filter : { "nearest", "auto" }) {
        SCOPED_TRACE(filter);
        auto written = Export(art, { "--sizes", "16,24", "--filter", filter });
        ASSERT_EQ(written.Result.Exit, 0) << written.Result.Err;
        for (int size : { 16, 24 }) {
            const XcursorImage& image = *OfSize(*written.Images, size).at(0);
            int k = size / 8;
            size_t differing = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    differing += image.pixels[y * size + x]
                        != PixelArt()[static_cast<size_t>(y / k) * 8 + static_cast<size_t>(x / k)];
            EXPECT_EQ(differing, 0u) << size;
        }
    }
    auto pixels = [&](const std::string& file, const char* size, const char* filter) {
        auto written = Export(file, { "--sizes", size, "--filter", filter });
        EXPECT_EQ(written.Result.Exit, 0) << written.Result.Err;
        return written.Images ? PixelsOf(*OfSize(*written.Images, std::stoi(size)).at(0))
                              : std::vector<uint32_t> {};
    };
    EXPECT_EQ(pixels(art, "12", "auto"), pixels(art, "12", "lanczos3"));
    EXPECT_NE(pixels(art, "12", "auto"), pixels(art, "12", "nearest"));
    std::string smooth = Write("smooth.cur", Ico().Cursor(0, 0).Bmp32(16, 16, Smooth(16)).Bytes());
    EXPECT_EQ(pixels(smooth, "32", "auto"), pixels(smooth, "32", "lanczos3"));
    EXPECT_NE(pixels(smooth, "32", "auto"), pixels(smooth, "32", "nearest"));
    // Pixel art larger than 32 pixels is not taken for small pixel art.
    std::vector<uint32_t> big(size_t { 40 } * 40);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = PixelArt()[i % 64];
    std::string large = Write("large.cur", Ico().Cursor(0, 0).Bmp32(40, 40, big).Bytes());
    EXPECT_EQ(pixels(large, "80", "auto"), pixels(large, "80", "lanczos3"));
}

// Across a hard edge between two greys, enlarged four times: bilinear and nearest stay between
// the two, Mitchell's small negative lobes overshoot a little, Lanczos-3's more; every filter
// gives its own pixels, and every one is premultiplied where alpha falls to clear.
TEST_F(ExportSizes, EachFilterHasItsKernelsBehaviourAndKeepsPixelsPremultiplied)
{
    std::vector<uint32_t> edge(256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            edge[static_cast<size_t>(y) * 16 + static_cast<size_t>(x)] = x < 8 ? 0xFF404040u : 0xFFC0C0C0u;
    std::string greys = Write("greys.cur", Ico().Cursor(0, 0).Bmp32(16, 16, edge).Bytes());
    // Noise of every alpha, clear a third of the time, each channel at most its alpha: beside a
    // clear pixel a kernel's lobes make more colour than alpha.
    std::vector<uint32_t> fade(256);
    uint32_t state = 12345;
    auto next = [&state](uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % below;
    };
    for (uint32_t& pixel : fade) {
        uint32_t a = next(3) == 0 ? 0 : next(256);
        pixel = a << 24 | next(a + 1) << 16 | next(a + 1) << 8 | next(a + 1);
    }
    std::string clear = Write("fade.cur", Ico().Cursor(0, 0).Bmp32(16, 16, fade).Bytes());

    std::map<std::string, std::vector<uint32_t>> results;
    std::map<std::string, int> overshoot;
    for (const char* filter : { "nearest", "bilinear", "mitchell", "lanczos3" }) {
        SCOPED_TRACE(filter);
        auto written = Export(greys, { "--sizes", "64", "--filter", filter });
        ASSERT_EQ(written.Result.Exit, 0) << written.Result.Err;
        const XcursorImage& image = *OfSize(*written.Images, 64).at(0);
        results[filter] = PixelsOf(image);
        int low = 255, high = 0;
        for (int x = 0; x < 64; ++x) {
            int grey = static_cast<int>(image.pixels[32 * 64 + x] & 0xFF);
            low = std::min(low, grey);
            high = std::max(high, grey);
        }
        overshoot[filter] = std::max(0x40 - low, high - 0xC0);
        for (const char* size : { "40", "64", "7" }) {
            auto faded = Export(clear, { "--sizes", size, "--filter", filter });
            ASSERT_EQ(faded.Result.Exit, 0) << faded.Result.Err;
            EXPECT_EQ(InvalidPixels(*OfSize(*faded.Images, std::stoi(size)).at(0)), 0u) << size;
        }
    }
    EXPECT_EQ(overshoot["nearest"], 0);
    EXPECT_EQ(overshoot["bilinear"], 0);
    EXPECT_GT(overshoot["mitchell"], 0);
    EXPECT_GT(overshoot["lanczos3"], overshoot["mitchell"]);
    std::set<std::vector<uint32_t>> distinct;
    for (const auto& [filter, pixels] : results)
        distinct.insert(pixels);
    EXPECT_EQ(distinct.size(), 4u);
}

// A square on clear gets a shadow below and right of it and none above or left; the image and
// its hotspot stay as they are where the shadow fits, and grow right and down where it would
// be cut. The shadow is black at the opacity, and its offset is scaled with the size.
TEST_F(ExportSizes, ShadowFallsBelowRightAndGrowsTheImageOnlyWhereCut)
{
    std::vector<uint32_t> square = Filled(32, 32, 0);
    for (int y = 4; y < 14; ++y)
        for (int x = 4; x < 14; ++x)
            square[static_cast<size_t>(y) * 32 + static_cast<size_t>(x)] = 0xFFFF8000u;
    std::string file = Write("square.cur", Ico().Cursor(5, 6).Bmp32(32, 32, square).Bytes());

    auto written = Export(file, { "--shadow" });
    ASSERT_EQ(written.Result.Exit, 0) << written.Result.Err;
    ASSERT_EQ(written.Images->nimage, 1);
    const XcursorImage& soft = *written.Images->images[0];
    ASSERT_EQ(soft.width, 32u);
    ASSERT_EQ(soft.height, 32u);
    EXPECT_EQ(soft.xhot, 5u);
    EXPECT_EQ(soft.yhot, 6u);
    auto at = [](const XcursorImage& image, int x, int y) { return image.pixels[y * image.width + x]; };
    for (int y = 4; y < 14; ++y)
        for (int x = 4; x < 14; ++x)
            ASSERT_EQ(at(soft, x, y), 0xFFFF8000u);
    EXPECT_GT(at(soft, 14, 14) >> 24, 40u);
    EXPECT_EQ(at(soft, 14, 14) & 0xFFFFFF, 0u);
    EXPECT_GT(at(soft, 10, 15) >> 24, 0u);
    EXPECT_GT(at(soft, 15, 10) >> 24, 0u);
    EXPECT_LT(at(soft, 10, 15) >> 24, 0.4 * 255);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(at(soft, i, 1), 0u) << i;
        EXPECT_EQ(at(soft, 1, i), 0u) << i;
    }
    EXPECT_EQ(at(soft, 25, 25), 0u);

    // Hard, at half opacity: exactly the square moved by (2, 2), and (4, 4) at 64 px.
    written = Export(file, { "--sizes", "64", "--shadow", "--shadow-blur", "0", "--shadow-opacity", "50%" });
    ASSERT_EQ(written.Result.Exit, 0) << written.Result.Err;
    const XcursorImage& hard = *OfSize(*written.Images, 32).at(0);
    EXPECT_EQ(at(hard, 15, 15), 0x80000000u);
    EXPECT_EQ(at(hard, 6, 15), 0x80000000u);
    EXPECT_EQ(at(hard, 16, 15), 0u);
    EXPECT_EQ(at(hard, 15, 16), 0u);
    EXPECT_EQ(at(hard, 5, 15), 0u);
    const XcursorImage& twice = *OfSize(*written.Images, 64).at(0);
    ASSERT_EQ(twice.width, 64u);
    EXPECT_EQ(at(twice, 31, 31), 0x80000000u);
    EXPECT_EQ(at(twice, 30, 31), 0x80000000u);
    EXPECT_EQ(at(twice, 32, 31), 0u);
    EXPECT_EQ(at(twice, 31, 32), 0u);

    // A shape at the bottom right corner: the image grows by what its shadow needs; a shadow
    // thrown up and left grows it there and moves the hotspot with the picture.
    std::string corner
        = Write("corner.cur", Ico().Cursor(31, 31).Bmp32(32, 32, Filled(32, 32, 0xFF0000FFu)).Bytes());
    written = Export(corner, { "--shadow", "--shadow-blur", "0", "--shadow-offset", "3,1" });
    ASSERT_EQ(written.Result.Exit, 0) << written.Result.Err;
    const XcursorImage& grown = *written.Images->images[0];
    EXPECT_EQ(grown.width, 35u);
    EXPECT_EQ(grown.height, 33u);
    EXPECT_EQ(grown.xhot, 31u);
    EXPECT_EQ(grown.yhot, 31u);
    EXPECT_EQ(at(grown, 34, 32), 0x66000000u);
    EXPECT_EQ(at(grown, 2, 32), 0u);
    written = Export(corner, { "--shadow", "--shadow-blur", "0", "--shadow-offset", "-2" });
    ASSERT_EQ(written.Result.Exit, 0) << written.Result.Err;
    const XcursorImage& left = *written.Images->images[0];
    EXPECT_EQ(left.width, 34u);
    EXPECT_EQ(left.xhot, 33u);
    EXPECT_EQ(left.yhot, 33u);
    EXPECT_EQ(at(left, 0, 0), 0x66000000u);
    EXPECT_EQ(at(left, 2, 2), 0xFF0000FFu);

    // A picture of 256 pixels has no room to grow: the shadow is cut, the picture kept whole.
    std::string large
        = Write("large.cur", Ico().Cursor(9, 9).Bmp32(256, 256, Filled(256, 256, 0xFF0000FFu)).Bytes());
    written = Export(large, { "--shadow", "--shadow-offset", "-2,3" });
    ASSERT_EQ(written.Result.Exit, 0) << written.Result.Err;
    const XcursorImage& kept = *written.Images->images[0];
    EXPECT_EQ(kept.width, 256u);
    EXPECT_EQ(kept.height, 256u);
    EXPECT_EQ(kept.xhot, 9u);
    EXPECT_EQ(kept.yhot, 9u);
    std::vector<uint32_t> whole = PixelsOf(kept);
    EXPECT_EQ(std::count(whole.begin(), whole.end(), 0xFF0000FFu), static_cast<std::ptrdiff_t>(whole.size()));
}

// Wrong values are usage errors that say what was wrong, and nothing is written.
TEST_F(ExportSizes, BadValuesAreRefusedWithAUsageError)
{
    std::string file
        = Write("one.cur", Ico().Cursor(0, 0).Bmp32(32, 32, Filled(32, 32, 0xFF808080u)).Bytes());
    struct Case {
        std::vector<std::string> Options;
        const char* Says;
    };
    const Case cases[] = {
        { { "--sizes", "0" }, "--sizes wants nominal sizes from 1 to 256" },
        { { "--sizes", "257" }, "--sizes wants" },
        { { "--sizes", "-24" }, "--sizes wants" },
        { { "--sizes", "" }, "--sizes wants" },
        { { "--sizes", "24," }, "--sizes wants" },
        { { "--sizes", "24;32" }, "--sizes wants" },
        { { "--sizes", "24,32,24" }, "--sizes names 24 twice" },
        { { "--sizes", "24", "--sizes", "32" }, "--sizes is given twice" },
        { { "--sizes" }, "option --sizes needs a value" },
        { { "--filter", "cubic" }, "--filter wants lanczos3, mitchell, bilinear, nearest or auto" },
        { { "--shadow", "--shadow-opacity", "1.5" }, "--shadow-opacity wants" },
        { { "--shadow", "--shadow-opacity", "101%" }, "--shadow-opacity wants" },
        { { "--shadow", "--shadow-opacity", "nan" }, "--shadow-opacity wants" },
        { { "--shadow", "--shadow-blur", "-1" }, "--shadow-blur wants" },
        { { "--shadow", "--shadow-blur", "17" }, "--shadow-blur wants" },
        { { "--shadow", "--shadow-offset", "1,2,3" }, "--shadow-offset wants" },
        { { "--shadow", "--shadow-offset", "40" }, "--shadow-offset wants" },
        { { "--shadow-blur", "2" }, "--shadow-blur sets the shadow: give --shadow with it" },
        { { "--shadow", "--shadow" }, "--shadow is given twice" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options.front() + " " + (c.Options.size() > 1 ? c.Options[1] : ""));
        auto written = Export(file, c.Options);
        EXPECT_EQ(written.Result.Exit, 2);
        EXPECT_NE(written.Result.Err.find(c.Says), std::string::npos) << written.Result.Err;
        EXPECT_NE(written.Result.Err.find("usage: anicursor export xcursor"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(FDir / "out"));
    }
    auto theme = Run({ "export", "theme", Path("nowhere"), "-o", Path("theme"), "--filter", "box" });
    EXPECT_EQ(theme.Exit, 2);
    EXPECT_NE(theme.Err.find("usage: anicursor export theme"), std::string::npos) << theme.Err;
    // After "--" they are operands: the file "--sizes" does not exist.
    auto operand = Run({ "export", "xcursor", "-o", Path("out"), "--", "--sizes" });
    EXPECT_EQ(operand.Exit, 1) << operand.Err;
}

// A cursor whose sizes would pass what Xcursor readers take, or whose pictures would take more
// than a cursor may be scaled to, is refused before anything is scaled, and nothing is written:
// 16,385 steps at four sizes; 1,100 frames of one pixel each made 256 x 256.
TEST_F(ExportSizes, CursorsTooLargeToScaleAreRefusedBeforeScaling)
{
    std::string steps = Write("steps.ani",
        Ani()
            .Anih(16385, 1)
            .Seq(std::vector<int32_t>(16385, 0))
            .Icon(Ico().Bmp32(2, 2, Filled(2, 2, 0xFF00FF00u)).Bytes())
            .Bytes());
    auto written = Export(steps, { "--sizes", "24,48,96" });
    EXPECT_EQ(written.Result.Exit, 1);
    EXPECT_NE(written.Result.Err.find("would hold 65540 images"), std::string::npos) << written.Result.Err;
    EXPECT_FALSE(std::filesystem::exists(FDir / "out" / "steps"));

    Ani frames;
    frames.Anih(1100, 1).List("fram");
    for (uint32_t i = 0; i < 1100; ++i)
        frames.Icon(Ico().Bmp32(1, 1, { 0xFF000000u | i }).Bytes());
    std::string pixels = Write("pixels.ani", frames.End().Bytes());
    written = Export(pixels, { "--sizes", "256" });
    EXPECT_EQ(written.Result.Exit, 1);
    EXPECT_NE(written.Result.Err.find("more than the 67108864 pixels"), std::string::npos)
        << written.Result.Err;
    // Scaling them would take 288 MB of pixels alone; the sanitizers' runtime takes memory of
    // its own besides, most of all on a busy machine.
#if defined(__SANITIZE_ADDRESS__)
    constexpr long RssBoundMb = 280;
#else
    constexpr long RssBoundMb = 200;
#endif
    EXPECT_LT(written.Result.MaxRssMb, RssBoundMb) << "refused only after scaling";
    EXPECT_FALSE(std::filesystem::exists(FDir / "out" / "pixels"));
}

// Every corpus cursor at the sizes of a HiDPI theme: every size for every step, hotspots inside,
// premultiplied pixels; and each corpus theme, shadowed, with every size in each of its cursors.
TEST_F(ExportSizes, CorpusCursorsAndThemesGetEveryListedSize)
{
    ANI_REQUIRE_SHARED();
    const std::set<int> listed { 24, 32, 48, 64, 96 };
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
        std::filesystem::recursive_directory_iterator(anitest::SharedDir() / "corpus" / "ani"))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        auto written = Export(file.string(), { "--sizes", "24,32,48,64,96" });
        ASSERT_EQ(written.Result.Exit, 0) << written.Result.Err;
        const XcursorImages& images = *written.Images;
        std::set<int> sizes = SizesOf(images);
        EXPECT_TRUE(std::includes(sizes.begin(), sizes.end(), listed.begin(), listed.end()));
        size_t steps = OfSize(images, 32).size();
        for (int size : sizes)
            EXPECT_EQ(OfSize(images, size).size(), steps) << size;
        for (int i = 0; i < images.nimage; ++i) {
            const XcursorImage& image = *images.images[i];
            EXPECT_LT(image.xhot, image.width);
            EXPECT_LT(image.yhot, image.height);
            EXPECT_EQ(InvalidPixels(image), 0u);
        }
    }

    std::filesystem::path themes = anitest::SharedDir() / "corpus" / "themes";
    for (const auto& entry : std::filesystem::directory_iterator(themes)) {
        if (!entry.is_directory())
            continue;
        SCOPED_TRACE(entry.path().string());
        std::filesystem::path out = FDir / "theme";
        std::filesystem::remove_all(out);
        auto result = Run({ "export", "theme", entry.path().string(), "-o", out.string(), "--sizes",
            "24,48,96", "--filter", "mitchell", "--shadow" });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        size_t cursors = 0;
        for (const auto& cursor : std::filesystem::directory_iterator(out / "cursors")) {
            if (cursor.is_symlink())
                continue;
            std::unique_ptr<XcursorImages, void (*)(XcursorImages*)> images(
                XcursorFilenameLoadAllImages(cursor.path().c_str()), XcursorImagesDestroy);
            ASSERT_NE(images, nullptr) << cursor.path();
            std::set<int> sizes = SizesOf(*images);
            for (int size : { 24, 48, 96 })
                EXPECT_EQ(sizes.count(size), 1u) << cursor.path() << " " << size;
            ++cursors;
        }
        EXPECT_GT(cursors, 0u);
    }
}

} // namespace
