// anicursor export css: the stylesheets read back: names, keyframes at the file's rates,
// hotspots, images for twice the density, data URIs, and every corpus cursor.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Graphics/PngCodec.h"
#include "tests/support/TestPlatform.h"
#include "tests/tools/CliRun.h"
#include "tests/tools/CssStylesheet.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

using anitest::Ani;
using anitest::Ico;

namespace {

class ExportCss : public anitest::CliTest {
protected:
    anitest::CssCursorSheet Sheet(const std::string& folder, const std::string& name)
    {
        std::string css = anitest::ReadText(FDir / folder / (name + ".css"));
        anitest::CssCursorSheet sheet = anitest::ParseCursorSheet(css, name);
        EXPECT_EQ(sheet.Error, "") << css;
        return sheet;
    }
    struct Pixels {
        int Width = 0;
        int Height = 0;
        std::vector<uint32_t> Argb;
    };
    Pixels Png(const std::string& folder, const std::string& file)
    {
        std::vector<uint8_t> bytes = anitest::ReadFileBytes(FDir / folder / file);
        vcl::TPngPixels png = vcl::DecodePng(bytes.data(), bytes.size(), 1024);
        return { png.Width, png.Height, std::vector<uint32_t>(png.Argb.begin(), png.Argb.end()) };
    }
};

std::vector<uint32_t> Solid(int width, int height, uint32_t argb)
{
    return std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
}

// The keyframe of step start jiffies into a cycle of total lies within 10^-4 jiffies of it.
bool OffsetWithin(const std::string& percent, uint64_t start, uint64_t total)
{
    anitest::CssDecimal d = anitest::ParseCssDecimal(percent);
    unsigned __int128 scale = 100;
    for (int i = 0; i < d.Decimals; ++i)
        scale *= 10;
    unsigned __int128 have = static_cast<unsigned __int128>(d.Digits) * total, want = scale * start;
    unsigned __int128 error = have > want ? have - want : want - have;
    return error * 10000 <= scale;
}

TEST_F(ExportCss, NamesAreClassNamesOfTheFileNames)
{
    // file name -> class, stylesheet and animation name
    const std::vector<std::pair<std::string, std::string>> cases {
        { "arrow.ani", "arrow" },
        { "Busy Wait.ani", "Busy_Wait" },
        { "a.b.ani", "a_b" },
        { "na\xC3\xAFve.ani", "na__ve" },
        { "3d.ani", "_3d" },
        { "-2x.ani", "_-2x" },
        { "-x.ani", "-x" },
        { "--x.ani", "_--x" },
        { "-.ani", "_-" },
        { "none.ani", "_none" },
        { "Inherit.cur", "_Inherit" },
        // Keywords of the animation shorthand would be read as its other parts.
        { "linear.ani", "_linear" },
        { "Infinite.ani", "_Infinite" },
        { "paused.ani", "_paused" },
        { "ease-in-out.ani", "_ease-in-out" },
        { "linearly.ani", "linearly" },
        { "under_score-9.ani", "under_score-9" },
    };
    std::vector<std::string> args { "export", "css" };
    for (const auto& [file, name] : cases)
        args.push_back(Write(file,
            file.ends_with(".cur")
                ? Ico().Cursor(1, 1).Png(8, 8, Solid(8, 8, 0xFF0000FF)).Bytes()
                : Ani().Anih(2, 3).Frame(8, 8, 0xFF00FF00).Frame(8, 8, 0xFFFF0000).Bytes()));
    args.insert(args.end(), { "-o", Path("out") });
    auto result = Run(args);
    ASSERT_EQ(result.Exit, 0) << result.Err;
    std::string page = anitest::ReadText(FDir / "out" / "index.html");
    for (const auto& [file, name] : cases) {
        SCOPED_TRACE(file);
        anitest::CssCursorSheet sheet = Sheet("out", name);
        EXPECT_EQ(sheet.AnimationName, file.ends_with(".cur") ? "" : name);
        EXPECT_NE(page.find("<div class=\"" + name + "\">"), std::string::npos);
        EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"" + name + ".css\">"), std::string::npos);
    }
}

// Names that differ only by what becomes '_', or by case (a folder copied to a file system
// that ignores case would lose one), are one name: the second cursor is refused, the first kept.
TEST_F(ExportCss, TwoCursorsOfOneNameRefuseTheSecond)
{
    for (const auto& [first, second] : std::vector<std::pair<std::string, std::string>> {
             { "a b.ani", "a_b.ani" }, { "Wait.ani", "wait.cur" }, { "x.ani", "x.cur" } }) {
        SCOPED_TRACE(testing::Message() << first << " " << second);
        std::filesystem::remove_all(FDir / "out");
        std::string a
            = Write(first, Ani().Anih(2, 3).Frame(8, 8, 0xFF00FF00).Frame(8, 8, 0xFFFF0000).Bytes());
        std::string b = Write(second, Ico().Cursor(1, 1).Png(8, 8, Solid(8, 8, 0xFF0000FF)).Bytes());
        auto result = Run({ "export", "css", a, b, "-o", Path("out") });
        EXPECT_EQ(result.Exit, 1);
        EXPECT_NE(result.Err.find(second + ": its name"), std::string::npos) << result.Err;
        EXPECT_NE(result.Err.find("just given to " + a), std::string::npos) << result.Err;
        std::string name = first.substr(0, first.size() - 4);
        std::replace(name.begin(), name.end(), ' ', '_');
        EXPECT_EQ(Sheet("out", name).AnimationName, name);
        EXPECT_TRUE(std::filesystem::exists(FDir / "out" / (name + "-01.png")));
        // One stylesheet and two frames for the first, and the page.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir / "out"), {}), 4);
    }
}

// Steps in sequence order at their rates: a keyframe per step that shows for some time, at the
// exact fraction of the cycle, the last one held to 100 %; steps reuse their frame's one file.
TEST_F(ExportCss, KeyframesFollowTheSequenceAtTheRates)
{
    struct Case {
        std::vector<int32_t> Rates;
        std::vector<int32_t> Sequence;
        std::string Duration;
    };
    const std::vector<Case> cases {
        { { 1, 2, 4, 0, 3 }, { 0, 1, 2, 1, 0 }, "166.666667" },
        { { 7, 11, 13 }, { 2, 0, 1 }, "516.666667" },
        { { 6, 6, 6 }, { 0, 1, 2 }, "300" },
        // A cycle of some 2^33 jiffies: the offsets need many decimals to land on a jiffy.
        { { 1, 0x7FFFFFFF, 0x7FFFFFFF, 1, 0x7FFFFFFF, 0x7FFFFFFF, 1 }, { 0, 1, 2, 0, 1, 2, 0 },
            "143165576516.666667" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Duration);
        std::filesystem::remove_all(FDir / "out");
        auto steps = static_cast<int32_t>(c.Rates.size());
        std::string file = Write("steps.ani",
            Ani()
                .Anih(steps, 1, 3)
                .Rate(c.Rates)
                .Seq(c.Sequence)
                .Frame(8, 8, 0xFFFF0000)
                .Frame(8, 8, 0xFF00FF00)
                .Frame(8, 8, 0xFF0000FF)
                .Bytes());
        auto result = Run({ "export", "css", file, "-o", Path("out") });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        anitest::CssCursorSheet sheet = Sheet("out", "steps");
        EXPECT_EQ(sheet.AnimationName, "steps");
        EXPECT_EQ(sheet.DurationMs, c.Duration);
        uint64_t total = 0;
        for (int32_t rate : c.Rates)
            total += static_cast<uint32_t>(rate);
        std::vector<std::pair<uint64_t, int>> want;
        uint64_t start = 0;
        for (size_t s = 0; s < c.Rates.size(); ++s) {
            if (c.Rates[s] != 0)
                want.emplace_back(start, c.Sequence[s]);
            start += static_cast<uint32_t>(c.Rates[s]);
        }
        want.emplace_back(total, want.back().second);
        ASSERT_EQ(sheet.Keyframes.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k) {
            SCOPED_TRACE(k);
            const anitest::CssKeyframe& keyframe = sheet.Keyframes[k];
            EXPECT_TRUE(OffsetWithin(keyframe.Percent, want[k].first, total)) << keyframe.Percent;
            EXPECT_EQ(keyframe.Value.Url, "steps-0" + std::to_string(want[k].second) + ".png");
            if (k > 0) {
                EXPECT_LT(std::stold(sheet.Keyframes[k - 1].Percent), std::stold(keyframe.Percent));
            }
        }
        EXPECT_EQ(sheet.Keyframes.front().Percent, "0");
        EXPECT_EQ(sheet.Keyframes.back().Percent, "100");
        EXPECT_EQ(sheet.ClassValue->Url, sheet.Keyframes.front().Value.Url);
        for (int frame = 0; frame < 3; ++frame) {
            Pixels png = Png("out", "steps-0" + std::to_string(frame) + ".png");
            EXPECT_EQ(
                png.Argb, Solid(8, 8, std::vector<uint32_t> { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF }[frame]));
        }
    }
}

// Cursors that do not move are one rule without animation: a static .cur, one step, steps on
// one frame, a cycle of no time.
TEST_F(ExportCss, StillCursorsAreOneRule)
{
    const std::map<std::string, std::vector<uint8_t>> files {
        { "still.cur", Ico().Cursor(5, 6).Png(32, 32, Solid(32, 32, 0xFF123456)).Bytes() },
        { "one.ani", Ani().Anih(1, 4).Frame(8, 8, 0xFF00FF00).Bytes() },
        { "same.ani",
            Ani().Anih(3, 4, 2).Seq({ 1, 1, 1 }).Frame(8, 8, 0xFF00FF00).Frame(8, 8, 0xFF0000FF).Bytes() },
        { "timeless.ani", Ani().Anih(2, 0).Frame(8, 8, 0xFF00FF00).Frame(8, 8, 0xFF0000FF).Bytes() },
    };
    for (const auto& [file, bytes] : files) {
        SCOPED_TRACE(file);
        std::filesystem::remove_all(FDir / "out");
        auto result = Run({ "export", "css", Write(file, bytes), "-o", Path("out") });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        std::string name = file.substr(0, file.find('.'));
        anitest::CssCursorSheet sheet = Sheet("out", name);
        EXPECT_TRUE(sheet.Keyframes.empty());
        EXPECT_EQ(sheet.AnimationName, "");
        EXPECT_EQ(sheet.ClassValue->Url, name + (file == "same.ani" ? "-01.png" : "-00.png"));
        // Only the frame shown is written.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir / "out"), {}), 3);
    }
    EXPECT_EQ(Sheet("out", "timeless").ClassValue->HotspotX, 0);
}

// The image nearest 32 x 32 that a browser shows (128 x 128 at most), with its hotspot; an
// image-set() only where the frame has one of exactly twice that size; a frame whose images are
// all too large is scaled, saying so.
TEST_F(ExportCss, ImagesHotspotsAndTwiceTheDensity)
{
    std::string file = Write("sizes.ani",
        Ani()
            .Anih(5, 2)
            .Icon(Ico()
                      .Cursor(3, 4)
                      .Png(32, 32, Solid(32, 32, 0xFFFF0000))
                      .Cursor(6, 8)
                      .Png(64, 64, Solid(64, 64, 0xFF00FF00))
                      .Bytes())
            .Icon(Ico()
                      .Cursor(40, 2)
                      .Png(32, 32, Solid(32, 32, 0xFF0000FF))
                      .Png(48, 48, Solid(48, 48, 0xFF000000))
                      .Bytes())
            .Icon(Ico()
                      .Cursor(2, 20)
                      .Png(24, 24, Solid(24, 24, 0x80FF00FF))
                      .Png(48, 48, Solid(48, 48, 0x8000FFFF))
                      .Bytes())
            .Icon(Ico().Cursor(128, 64).Png(256, 256, Solid(256, 256, 0xFFFFFF00)).Bytes())
            .Icon(Ico()
                      .Cursor(7, 9)
                      .Png(256, 256, Solid(256, 256, 0xFF101010))
                      .Png(128, 128, Solid(128, 128, 0xFF202020))
                      .Bytes())
            .Bytes());
    auto result = Run({ "export", "css", file, "-o", Path("out") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    anitest::CssCursorSheet sheet = Sheet("out", "sizes");
    ASSERT_EQ(sheet.Keyframes.size(), 6u);
    struct Want {
        int Width;
        int HotspotX, HotspotY;
        int Double;
        uint32_t Color, DoubleColor;
    };
    const Want want[] = {
        { 32, 3, 4, 64, 0xFFFF0000, 0xFF00FF00 },
        { 32, 31, 2, 0, 0xFF0000FF, 0 },
        { 24, 2, 20, 48, 0x80FF00FF, 0x8000FFFF },
        { 32, 16, 8, 64, 0xFFFFFF00, 0xFFFFFF00 },
        { 128, 7, 9, 0, 0xFF202020, 0 },
    };
    for (size_t f = 0; f < 5; ++f) {
        SCOPED_TRACE(f);
        const anitest::CssCursorValue& value = sheet.Keyframes[f].Value;
        std::string base = "sizes-0" + std::to_string(f);
        EXPECT_EQ(value.Url, base + ".png");
        EXPECT_EQ(value.HotspotX, want[f].HotspotX);
        EXPECT_EQ(value.HotspotY, want[f].HotspotY);
        Pixels one = Png("out", value.Url);
        EXPECT_EQ(one.Argb, Solid(want[f].Width, want[f].Width, want[f].Color));
        if (want[f].Double == 0) {
            EXPECT_FALSE(value.DoubleUrl);
            continue;
        }
        ASSERT_TRUE(value.DoubleUrl);
        EXPECT_EQ(*value.DoubleUrl, base + "-" + std::to_string(want[f].Double) + ".png");
        Pixels two = Png("out", *value.DoubleUrl);
        EXPECT_EQ(two.Argb, Solid(want[f].Double, want[f].Double, want[f].DoubleColor));
    }
    EXPECT_NE(
        result.Err.find("sizes.ani: frame 3: its images are all larger than the 128 x 128 that browsers "
                        "show; the 256 x 256 one is scaled to 32 x 32 and 64 x 64"),
        std::string::npos)
        << result.Err;
    EXPECT_EQ(result.Err.find("frame 4"), std::string::npos) << result.Err;
}

// --inline: the same stylesheet with data URIs that hold the very PNG files, no files beside
// it, and the page holding the stylesheets itself.
TEST_F(ExportCss, InlineDataUrisHoldTheSamePngs)
{
    std::vector<std::vector<uint8_t>> files;
    for (int n = 1; n <= 3; ++n) {
        Ico frame;
        frame.Cursor(n, n).Png(32, 32, Solid(32, 32, 0xFF000000u | (0x404040u * static_cast<uint32_t>(n))));
        if (n != 2)
            frame.Png(64, 64, Solid(64, 64, 0x80000000u | (0x303030u * static_cast<uint32_t>(n))));
        files.push_back(frame.Bytes());
    }
    std::string file = Write("inl.ani",
        Ani()
            .Anih(4, 3, 3)
            .Rate({ 3, 5, 3, 5 })
            .Seq({ 0, 1, 2, 1 })
            .Icon(files[0])
            .Icon(files[1])
            .Icon(files[2])
            .Bytes());
    ASSERT_EQ(Run({ "export", "css", file, "-o", Path("files") }).Exit, 0);
    auto result = Run({ "export", "css", "--inline", file, "-o", Path("inline") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir / "inline"), {}), 2);
    anitest::CssCursorSheet byFile = Sheet("files", "inl"), inlined = Sheet("inline", "inl");
    ASSERT_EQ(byFile.Keyframes.size(), 5u);
    ASSERT_EQ(inlined.Keyframes.size(), byFile.Keyframes.size());
    const std::string prefix = "data:image/png;base64,";
    auto same = [&](const std::string& uri, const std::string& fileName) {
        ASSERT_TRUE(uri.starts_with(prefix)) << uri;
        EXPECT_EQ(anitest::DecodeBase64(uri.substr(prefix.size())),
            anitest::ReadFileBytes(FDir / "files" / fileName));
    };
    for (size_t k = 0; k < byFile.Keyframes.size(); ++k) {
        SCOPED_TRACE(k);
        const anitest::CssKeyframe &a = byFile.Keyframes[k], &b = inlined.Keyframes[k];
        EXPECT_EQ(a.Percent, b.Percent);
        EXPECT_EQ(a.Value.HotspotX, b.Value.HotspotX);
        same(b.Value.Url, a.Value.Url);
        ASSERT_EQ(a.Value.DoubleUrl.has_value(), b.Value.DoubleUrl.has_value());
        if (a.Value.DoubleUrl)
            same(*b.Value.DoubleUrl, *a.Value.DoubleUrl);
    }
    EXPECT_FALSE(byFile.Keyframes[1].Value.DoubleUrl);
    std::string page = anitest::ReadText(FDir / "inline" / "index.html");
    EXPECT_NE(page.find("<style>\n" + anitest::ReadText(FDir / "inline" / "inl.css") + "</style>"),
        std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
}

// A link where a file goes is replaced, what it points at untouched; a link at the folder is
// refused; a refused input leaves nothing of it.
TEST_F(ExportCss, LinksAndRefusedFilesLeaveNothingBehind)
{
    std::string file
        = Write("w.ani", Ani().Anih(2, 3).Frame(8, 8, 0xFF00FF00).Frame(8, 8, 0xFFFF0000).Bytes());
    std::filesystem::create_directory(FDir / "out");
    Write("target.txt", { 'k', 'e', 'p', 't' });
    std::filesystem::create_symlink(FDir / "target.txt", FDir / "out" / "w.css");
    std::filesystem::create_symlink(FDir / "target.txt", FDir / "out" / "w-00.png");
    std::string broken = Write("broken.ani", { 'R', 'I', 'F', 'F', 0, 0 });
    auto result = Run({ "export", "css", file, broken, "-o", Path("out") });
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("broken.ani: Error reading cursor file"), std::string::npos) << result.Err;
    EXPECT_EQ(anitest::ReadText(FDir / "target.txt"), "kept");
    EXPECT_FALSE(std::filesystem::is_symlink(FDir / "out" / "w.css"));
    EXPECT_EQ(Sheet("out", "w").AnimationName, "w");
    EXPECT_FALSE(std::filesystem::exists(FDir / "out" / "broken.css"));
    std::string page = anitest::ReadText(FDir / "out" / "index.html");
    EXPECT_NE(page.find("class=\"w\""), std::string::npos);
    EXPECT_EQ(page.find("broken"), std::string::npos);

    // Where every input is refused, the page that was there stays.
    EXPECT_EQ(Run({ "export", "css", broken, "-o", Path("out") }).Exit, 1);
    EXPECT_EQ(anitest::ReadText(FDir / "out" / "index.html"), page);
    EXPECT_EQ(Run({ "export", "css", broken, "-o", Path("none") }).Exit, 1);
    EXPECT_FALSE(std::filesystem::exists(FDir / "none" / "index.html"));

    std::filesystem::create_directory_symlink(FDir / "out", FDir / "link");
    result = Run({ "export", "css", file, "-o", Path("link") });
    EXPECT_EQ(result.Exit, 1);
    EXPECT_EQ(Run({ "export", "css", "-o", Path("x") }).Exit, 2);
    EXPECT_EQ(Run({ "export", "css", file }).Exit, 2);
}

// The most memory a run may take on a hostile cursor: generous for a program that holds each
// frame's pictures once, hopeless for one that holds them once per step. The address
// sanitizer's shadow memory comes on top.
#if defined(__SANITIZE_ADDRESS__)
constexpr long MaxRssMb = 900;
#else
constexpr long MaxRssMb = 300;
#endif

// 65,535 steps over two frames of 128 x 128 noise: every keyframe holding its frame's data URI
// would make gigabytes of stylesheet. That is refused at once, saying why and writing nothing;
// the same cursor with its pictures as files is a few megabytes.
TEST_F(ExportCss, InlineStylesheetsOfManyStepsAreBounded)
{
    std::vector<uint32_t> noise(size_t { 128 } * 128);
    uint32_t state = 12345;
    for (uint32_t& pixel : noise) {
        state = state * 1103515245u + 12345u;
        pixel = 0xFF000000u | (state >> 8);
    }
    std::vector<int32_t> sequence(65535);
    for (size_t s = 0; s < sequence.size(); ++s)
        sequence[s] = static_cast<int32_t>(s % 2);
    std::string file = Write("bomb.ani",
        Ani()
            .Anih(65535, 1, 2)
            .Seq(sequence)
            .Icon(Ico().Cursor(1, 1).Png(128, 128, noise).Bytes())
            .Icon(
                Ico().Cursor(2, 2).Png(128, 128, std::vector<uint32_t>(noise.rbegin(), noise.rend())).Bytes())
            .Bytes());
    auto result = Run({ "export", "css", "--inline", file, "-o", Path("inline") });
    EXPECT_LT(result.MaxRssMb, MaxRssMb);
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(
        result.Err.find("more than the 67108864 written at most (without --inline its pictures are files)"),
        std::string::npos)
        << result.Err;
    EXPECT_FALSE(std::filesystem::exists(FDir / "inline" / "bomb.css"));
    EXPECT_EQ(anitest::ReadText(FDir / "inline" / "index.html").find("bomb"), std::string::npos);

    // A stylesheet over a megabyte is linked from the page rather than held in it.
    std::string some = Write("some.ani",
        Ani()
            .Anih(20, 1, 2)
            .Seq(std::vector<int32_t>(sequence.begin(), sequence.begin() + 20))
            .Icon(Ico().Cursor(1, 1).Png(128, 128, noise).Bytes())
            .Icon(
                Ico().Cursor(2, 2).Png(128, 128, std::vector<uint32_t>(noise.rbegin(), noise.rend())).Bytes())
            .Bytes());
    result = Run({ "export", "css", "--inline", some, "-o", Path("some") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    EXPECT_GT(std::filesystem::file_size(FDir / "some" / "some.css"), 1u << 20);
    std::string page = anitest::ReadText(FDir / "some" / "index.html");
    EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"some.css\">"), std::string::npos);
    EXPECT_EQ(page.find("@keyframes"), std::string::npos);

    result = Run({ "export", "css", file, "-o", Path("files") });
    EXPECT_LT(result.MaxRssMb, MaxRssMb);
    ASSERT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(Sheet("files", "bomb").Keyframes.size(), 65536u);
    EXPECT_LT(std::filesystem::file_size(FDir / "files" / "bomb.css"), 8u << 20);
}

std::vector<std::filesystem::path> CorpusCursors()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(anitest::SharedDir() / "corpus")) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return char(std::tolower(c)); });
        if (entry.is_regular_file() && (ext == ".ani" || ext == ".cur"))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every corpus cursor converts into a stylesheet that reads back, and every image it names is a
// PNG that a browser shows, with the hotspot inside it.
TEST_F(ExportCss, EveryCorpusCursorConverts)
{
    ANI_REQUIRE_SHARED();
    std::vector<std::filesystem::path> files = CorpusCursors();
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::filesystem::remove_all(FDir / "out");
        auto result = Run({ "export", "css", file.string(), "-o", Path("out") });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        std::string name;
        for (const auto& entry : std::filesystem::directory_iterator(FDir / "out"))
            if (entry.path().extension() == ".css")
                name = entry.path().stem().string();
        ASSERT_FALSE(name.empty());
        anitest::CssCursorSheet sheet = Sheet("out", name);
        std::vector<anitest::CssCursorValue> values { *sheet.ClassValue };
        for (const auto& keyframe : sheet.Keyframes)
            values.push_back(keyframe.Value);
        for (const auto& value : values)
            for (const std::string& url : { value.Url, value.DoubleUrl.value_or(value.Url) }) {
                Pixels png = Png("out", url);
                EXPECT_LE(std::max(png.Width, png.Height), 128) << url;
                EXPECT_LT(value.HotspotX, png.Width > 0 && url == value.Url ? png.Width : 1 << 30);
            }
    }
}

} // namespace
