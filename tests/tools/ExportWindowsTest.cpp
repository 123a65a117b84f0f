// anicursor export windows and export windows-theme: Xcursor files and themes made into Windows
// cursors and sets, read back with the component's reader and, through export xcursor, with
// libXcursor; hostile Xcursor files refused with the reason.
#include "ANICursorList/TANICursor.h"
#include "builders/AniBuilder.h"
#include "platform/Graphics/IconImages.h"
#include "tests/support/RiffFrames.h"
#include "tests/support/TestPlatform.h"
#include "tests/tools/CliRun.h"
#include "tests/tools/XcursorBytes.h"

#include <X11/Xcursor/Xcursor.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using anitest::Xcur;

namespace {

std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, uint32_t value)
{
    bytes.resize(std::max(bytes.size(), offset + 4));
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

int ChannelDistance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(
            most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

uint32_t LE32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16
        | static_cast<uint32_t>(bytes.at(at + 3)) << 24;
}

// The 0xAARRGGBB values of a 32-bit BMP image of a .cur file as they are stored, rows top-down.
std::vector<uint32_t> StoredPixels(const std::vector<uint8_t>& cur, size_t image)
{
    size_t offset = LE32(cur, 6 + 16 * image + 12);
    auto width = static_cast<size_t>(LE32(cur, offset + 4)),
         height = static_cast<size_t>(LE32(cur, offset + 8)) / 2;
    std::vector<uint32_t> pixels;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
            pixels.push_back(LE32(cur, offset + 40 + 4 * ((height - 1 - y) * width + x)));
    return pixels;
}

class ExportWindows : public anitest::CliTest {
protected:
    // The cursor as the component reads it; fails the test when it does not.
    std::unique_ptr<ANICursorList::TANICursor> Cursor(const std::string& file)
    {
        std::vector<uint8_t> bytes = anitest::ReadFileBytes(file);
        auto cursor = std::make_unique<ANICursorList::TANICursor>();
        anitest::SetData(*cursor, bytes);
        cursor->SetFields();
        return cursor;
    }
};

TEST_F(ExportWindows, OneImagePerSizeMakesACurOfEverySizeWithItsHotspotAndStraightAlpha)
{
    // Premultiplied pixels and the straight ones Windows wants: c * 255 / a, rounded.
    const std::vector<std::pair<uint32_t, uint32_t>> pixels = {
        { 0xFF102030u, 0xFF102030u },
        { 0x80402010u, 0x80804020u },
        { 0x40404040u, 0x40FFFFFFu },
        { 0x01010000u, 0x01FF0000u },
        { 0x00000000u, 0x00000000u },
        // Channels above alpha are not premultiplied pixels; they come out at most 255.
        { 0x10FF2010u, 0x10FFFFFFu },
        { 0x00FFFFFFu, 0x00000000u },
    };
    std::vector<uint32_t> stored;
    stored.reserve(pixels.size());
    for (const auto& [premultiplied, straight] : pixels)
        stored.push_back(premultiplied);
    std::string file = Write("arrow",
        Xcur()
            .Add({ 7, 7, 1, 3, 0, 50, stored })
            .Add(32, 32, 32, 31, 32, 50, 0xFF00FF00u)
            .Add(256, 256, 256, 10, 200, 0, 0x80800000u)
            .Comment()
            .Bytes());
    auto result = Run({ "export", "windows", file, "-o", Path("out") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    ASSERT_TRUE(fs::exists(Path("out/arrow.cur")));
    EXPECT_FALSE(fs::exists(Path("out/arrow.ani")));
    std::vector<uint8_t> bytes = anitest::ReadFileBytes(Path("out/arrow.cur"));
    vcl::TIconImageSet set = vcl::ReadIconImages(bytes.data(), bytes.size());
    ASSERT_EQ(set.Type, 2);
    ASSERT_EQ(set.Images.size(), 3u);
    const int sides[] = { 7, 32, 256 }, hotX[] = { 3, 31, 10 }, hotY[] = { 0, 31, 200 };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const vcl::TIconImageEntry& image = set.Images[i];
        ASSERT_NE(image.Image, nullptr) << image.Error;
        EXPECT_EQ(image.Width, sides[i]);
        EXPECT_EQ(image.BitCount, 32);
        // The far edge's hotspot, which libXcursor allows, is moved onto the image.
        EXPECT_EQ(image.HotspotX, hotX[i]);
        EXPECT_EQ(image.HotspotY, hotY[i]);
    }
    std::vector<uint32_t> got = StoredPixels(bytes, 0);
    ASSERT_EQ(got.size(), pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(got[i], pixels[i].second) << "pixel " << i;
    EXPECT_EQ(StoredPixels(bytes, 2)[0], 0x80FF0000u);
}

// Steps A B A C at delays 50, 25, 8 and 0 ms: three frames of two sizes each, a sequence that
// shows A twice, rates rounded to the nearest jiffy and never 0.
TEST_F(ExportWindows, AnimationSharesRepeatedFramesThroughASequenceAndRoundsDelaysToJiffies)
{
    Xcur animated;
    const uint32_t colors[] = { 0xFF0000FFu, 0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u };
    const uint32_t delays[] = { 50, 25, 8, 0 };
    for (uint32_t size : { 16u, 24u })
        for (int step = 0; step < 4; ++step)
            animated.Add(size, size, size, size / 2, step == 3 ? 1 : 2, delays[step], colors[step]);
    std::string file = Write("busy", animated.Bytes());
    // Four steps of which none repeats: no sequence.
    Xcur plain;
    for (int step = 0; step < 3; ++step)
        plain.Add(20, 20, 20, 0, 0, 1000, 0xFF000000u + static_cast<uint32_t>(step));
    std::string other = Write("plain", plain.Bytes());
    auto result = Run({ "export", "windows", file, other, "-o", Path("out") });
    ASSERT_EQ(result.Exit, 0) << result.Err;

    auto cursor = Cursor(Path("out/busy.ani"));
    ASSERT_EQ(cursor->GetStepCount(), 4);
    ASSERT_EQ(cursor->FrameCount(), 3);
    EXPECT_EQ(cursor->Rates(), (std::vector<int32_t> { 3, 2, 1, 1 }));
    std::vector<int> sequence;
    sequence.reserve(4);
    for (int step = 0; step < 4; ++step)
        sequence.push_back(cursor->StepFrame(step));
    EXPECT_EQ(sequence, (std::vector<int> { 0, 1, 0, 2 }));
    std::vector<uint8_t> bytes = anitest::ReadFileBytes(Path("out/busy.ani"));
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin("seq "), std::end("seq ") - 1), bytes.end());

    auto flat = Cursor(Path("out/plain.ani"));
    EXPECT_EQ(flat->FrameCount(), 3);
    EXPECT_EQ(flat->Rates(), (std::vector<int32_t> { 60, 60, 60 }));
    bytes = anitest::ReadFileBytes(Path("out/plain.ani"));
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("seq "), std::end("seq ") - 1), bytes.end());
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("rate"), std::end("rate") - 1), bytes.end());

    // Every frame holds both sizes with their own hotspots.
    std::vector<std::vector<uint8_t>> frames
        = anitest::RiffIconFrames(anitest::ReadFileBytes(Path("out/busy.ani")));
    ASSERT_EQ(frames.size(), 3u);
    const int hotspotY[] = { 2, 2, 1 };
    for (size_t frame = 0; frame < 3; ++frame) {
        vcl::TIconImageSet set = vcl::ReadIconImages(frames[frame].data(), frames[frame].size());
        ASSERT_EQ(set.Images.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(set.Images[i].Width, i == 0 ? 16 : 24);
            EXPECT_EQ(set.Images[i].HotspotX, i == 0 ? 8 : 12);
            EXPECT_EQ(set.Images[i].HotspotY, hotspotY[frame]);
        }
    }
}

// Each hostile or broken file is refused with what is wrong, naming the file, and nothing is
// written for it; the good file beside it is written all the same.
TEST_F(ExportWindows, HostileXcursorFilesAreRefusedSayingWhy)
{
    std::vector<uint8_t> one = Xcur().Add(32, 32, 32, 1, 1, 0, 0xFF000000u).Bytes();
    // The image chunk of `one` starts at 16 + 12 = 28; its width at 28 + 16.
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Says;
    };
    std::vector<uint8_t> big;
    {
        Xcur x;
        x.Add(300, 257, 16, 0, 0, 0, 0xFF000000u);
        big = x.Bytes();
    }
    Xcur uneven;
    uneven.Add(16, 16, 16, 0, 0, 10, 0xFF000000u).Add(16, 16, 16, 0, 0, 10, 0xFF0000FFu);
    uneven.Add(24, 24, 24, 0, 0, 10, 0xFF000000u);
    // The most entries, every one naming the one image: more steps than an animated cursor has.
    std::vector<uint8_t> most = Patched(one, 12, 0x10000);
    most.resize(16);
    for (uint32_t i = 0; i < 0x10000; ++i)
        for (uint32_t field : { 0xFFFD0002u, 32u, 16u + 12u * 0x10000u })
            for (int shift = 0; shift < 32; shift += 8)
                most.push_back(static_cast<uint8_t>(field >> shift));
    most.insert(most.end(), one.begin() + 28, one.end());
    const std::vector<Case> cases = {
        { "empty", {}, "fewer than the 16 of the file header" },
        { "magic", Patched(one, 0, 0x12345678u), "does not start with \"Xcur\"" },
        { "header", Patched(one, 4, 0xFFFFFF00u), "file header says it is" },
        { "entries", Patched(one, 12, 0x10001u), "more than the 65536" },
        { "toc", Patched(one, 12, 1000), "passes the end of the file" },
        { "position", Patched(one, 24, 0x7FFFFFF0u), "passes the end of the file" },
        { "type", Patched(one, 28 + 8, 48), "not the image the table of contents names" },
        { "width0", Patched(one, 28 + 16, 0), "not between 1 and 32767" },
        { "wide", Patched(one, 28 + 16, 0x8000), "not between 1 and 32767" },
        { "hotspot", Patched(one, 28 + 24, 33), "lies outside its image" },
        { "pixels", Patched(one, 28 + 20, 0x7000), "pass the end of the file" },
        { "nominal", Patched(Patched(one, 20, 0), 28 + 8, 0), "nominal size of 0" },
        { "chunkheader", Patched(one, 28, 0xFFFF), "image header says" },
        { "comments", Xcur().Comment().Bytes(), "holds no image" },
        { "big", big, "larger than the 256 x 256" },
        { "uneven", uneven.Bytes(), "has 2 steps and its size 24 has 1" },
        { "steps", most, "its 65536 steps are more than the 65535" },
    };
    std::vector<std::string> args { "export", "windows" };
    for (const Case& c : cases)
        args.push_back(Write(c.Name, c.Bytes));
    args.push_back(Write("good", one));
    args.push_back("-o");
    args.push_back(Path("out"));
    auto result = Run(args);
    EXPECT_EQ(result.Exit, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::regex line("anicursor: " + Path(c.Name) + ": [^\n]*"
            + std::regex_replace(c.Says, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)"));
        EXPECT_TRUE(std::regex_search(result.Err, line)) << result.Err;
        EXPECT_FALSE(fs::exists(Path(std::string("out/") + c.Name + ".cur")));
        EXPECT_FALSE(fs::exists(Path(std::string("out/") + c.Name + ".ani")));
    }
    EXPECT_TRUE(fs::exists(Path("out/good.cur")));
    // Only the temporary files' names could be left: nothing but the good cursor is there.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 1);
}

TEST_F(ExportWindows, OutputFolderAndNamesAreGuarded)
{
    std::string file = Write("arrow", Xcur().Add(32, 32, 32, 1, 1, 0, 0xFF000000u).Bytes());
    fs::create_directories(Path("a"));
    std::string again = Path("a/arrow");
    fs::copy_file(file, again);
    fs::create_directories(Path("elsewhere"));
    fs::create_symlink(Path("elsewhere"), Path("linked"));
    auto result = Run({ "export", "windows", file, "-o", Path("linked") });
    EXPECT_EQ(result.Exit, 1) << result.Err;
    EXPECT_TRUE(fs::is_empty(Path("elsewhere")));
    // The second file of the same name is refused rather than written over the first.
    fs::create_directories(Path("out"));
    fs::create_symlink(Path("elsewhere/victim.cur"), Path("out/arrow.cur"));
    result = Run({ "export", "windows", file, again, "-o", Path("out") });
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("was just written from"), std::string::npos) << result.Err;
    // A link where the file goes is replaced, what it points at is not made.
    EXPECT_FALSE(fs::is_symlink(Path("out/arrow.cur")));
    EXPECT_FALSE(fs::exists(Path("elsewhere/victim.cur")));
    result = Run({ "export", "windows", "-o", Path("out") });
    EXPECT_EQ(result.Exit, 2);
    result = Run({ "export", "windows", file });
    EXPECT_EQ(result.Exit, 2);
}

// ---- Round trips over Debian's X cursor themes ----

fs::path Icons()
{
    return "/usr/share/icons";
}

struct XImage {
    uint32_t Size, Width, Height, HotspotX, HotspotY, Delay;
    std::vector<uint32_t> Pixels;
};

// The images of an Xcursor file as libXcursor reads them, by nominal size, each size's steps in
// order.
std::map<uint32_t, std::vector<XImage>> LoadXcursor(const fs::path& file)
{
    std::map<uint32_t, std::vector<XImage>> sizes;
    XcursorImages* images = XcursorFilenameLoadAllImages(file.c_str());
    if (images == nullptr)
        return sizes;
    for (int i = 0; i < images->nimage; ++i) {
        const XcursorImage* image = images->images[i];
        sizes[image->size].push_back(
            { image->size, image->width, image->height, image->xhot, image->yhot, image->delay,
                std::vector<uint32_t>(
                    image->pixels, image->pixels + static_cast<size_t>(image->width) * image->height) });
    }
    XcursorImagesDestroy(images);
    return sizes;
}

// X -> Windows -> X: every image at every size with its hotspot, its delay within one jiffy
// (for animations) and its premultiplied pixels within 2 a channel. Windows keeps no nominal
// size: export xcursor gives an image back under its larger side, the step's own image there.
void ExpectSameImages(const fs::path& original, const fs::path& back)
{
    auto want = LoadXcursor(original), got = LoadXcursor(back);
    ASSERT_FALSE(want.empty()) << original;
    ASSERT_FALSE(got.empty()) << back;
    for (const auto& [size, images] : want) {
        SCOPED_TRACE(testing::Message() << original << " size " << size);
        for (size_t step = 0; step < images.size(); ++step) {
            const XImage& a = images[step];
            uint32_t side = std::max(a.Width, a.Height);
            ASSERT_EQ(got.count(side), 1u) << "step " << step;
            ASSERT_EQ(got[side].size(), images.size());
            const XImage& b = got[side][step];
            ASSERT_EQ(b.Width, a.Width) << "step " << step;
            ASSERT_EQ(b.Height, a.Height) << "step " << step;
            EXPECT_EQ(b.HotspotX, std::min(a.HotspotX, a.Width - 1)) << "step " << step;
            EXPECT_EQ(b.HotspotY, std::min(a.HotspotY, a.Height - 1)) << "step " << step;
            if (images.size() > 1) {
                EXPECT_LE(std::abs(static_cast<double>(b.Delay) - a.Delay), 1000.0 / 60) << "step " << step;
            }
            int worst = 0;
            for (size_t i = 0; i < a.Pixels.size(); ++i)
                worst = std::max(worst, ChannelDistance(a.Pixels[i], b.Pixels[i]));
            EXPECT_LE(worst, 2) << "step " << step;
        }
    }
}

struct ThemeCursors {
    const char* Theme;
    std::vector<const char*> Names;
};

const std::vector<ThemeCursors>& RoundTripCursors()
{
    static const std::vector<ThemeCursors> cursors = {
        { "Adwaita", { "left_ptr", "watch", "left_ptr_watch", "xterm", "hand2", "crossed_circle" } },
        { "DMZ-White", { "left_ptr", "watch", "left_ptr_watch", "xterm" } },
        { "DMZ-Black", { "left_ptr", "watch", "fleur" } },
        { "redglass", { "left_ptr", "watch", "xterm" } },
        { "whiteglass", { "left_ptr", "watch", "question_arrow" } },
        { "handhelds", { "left_ptr", "watch" } },
        { "breeze_cursors", { "left_ptr", "wait", "progress", "pointer", "size_ver" } },
    };
    return cursors;
}

TEST_F(ExportWindows, DebianThemesGoToWindowsAndBackWithEveryImageHotspotDelayAndPixel)
{
    int themes = 0;
    for (const ThemeCursors& theme : RoundTripCursors()) {
        fs::path folder = Icons() / theme.Theme / "cursors";
        if (!fs::is_directory(folder))
            continue;
        ++themes;
        SCOPED_TRACE(theme.Theme);
        std::vector<std::string> args { "export", "windows" };
        for (const char* name : theme.Names)
            args.push_back((folder / name).string());
        fs::path windows = FDir / theme.Theme / "windows", back = FDir / theme.Theme / "x";
        args.push_back("-o");
        args.push_back(windows.string());
        auto result = Run(args);
        ASSERT_EQ(result.Exit, 0) << result.Err;
        std::vector<std::string> written { "export", "xcursor" };
        for (const char* name : theme.Names) {
            bool animated = LoadXcursor(folder / name).begin()->second.size() > 1;
            fs::path file = windows / (std::string(name) + (animated ? ".ani" : ".cur"));
            ASSERT_TRUE(fs::exists(file)) << file;
            written.push_back(file.string());
        }
        written.push_back("-o");
        written.push_back(back.string());
        result = Run(written);
        ASSERT_EQ(result.Exit, 0) << result.Err;
        for (const char* name : theme.Names)
            ExpectSameImages(folder / name, back / name);
    }
    if (themes == 0)
        GTEST_SKIP() << "none of Debian's X cursor themes is installed in " << Icons();
}

// One whole theme, every cursor file of it (its links too, which name the same files).
TEST_F(ExportWindows, AWholeThemeGoesToWindowsAndBack)
{
    fs::path folder = Icons() / "DMZ-White" / "cursors";
    if (!fs::is_directory(folder))
        GTEST_SKIP() << folder << " is not installed (dmz-cursor-theme)";
    std::vector<std::string> args { "export", "windows" }, names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        args.push_back((folder / name).string());
    args.push_back("-o");
    args.push_back(Path("windows"));
    auto result = Run(args);
    ASSERT_EQ(result.Exit, 0) << result.Err;
    std::vector<std::string> back { "export", "xcursor" };
    for (const auto& entry : fs::directory_iterator(Path("windows")))
        back.push_back(entry.path().string());
    ASSERT_EQ(back.size(), names.size() + 2);
    back.push_back("-o");
    back.push_back(Path("x"));
    result = Run(back);
    ASSERT_EQ(result.Exit, 0) << result.Err;
    for (const std::string& name : names)
        ExpectSameImages(folder / name, FDir / "x" / name);
}

// ---- Themes ----

// The roles that `export theme` found in a Windows set, from what it prints: "  left_ptr (Arrow, Arrow.cur)".
std::set<std::string> RolesOfExportTheme(const std::string& out)
{
    std::set<std::string> roles;
    std::regex line(R"(\n  \S+ \((\w+), )");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        roles.insert((*it)[1]);
    return roles;
}

std::set<std::string> RolesOfWindowsTheme(const std::string& out)
{
    std::set<std::string> roles;
    std::regex line(R"(\n  (\w+)\.(cur|ani) \()");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        roles.insert((*it)[1]);
    return roles;
}

// The roles that X cursor themes have names for.
bool HasXNames(const std::string& role)
{
    static const std::set<std::string> roles = { "Arrow", "Help", "AppStarting", "Wait", "Crosshair", "IBeam",
        "NWPen", "No", "SizeNS", "SizeWE", "SizeNWSE", "SizeNESW", "SizeAll", "UpArrow", "Hand" };
    return roles.count(role) != 0;
}

// A Windows set -> an X theme -> a Windows set: the same roles, as far as X cursor themes have
// them (Pin and Person have no X cursor name), each file read back by export theme from the
// install.inf written.
TEST_F(ExportWindows, WindowsSetsGoToXThemesAndBackWithTheirRoles)
{
    ANI_REQUIRE_SHARED();
    fs::path corpus = anitest::SharedDir() / "corpus" / "themes";
    int sets = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (!entry.is_directory())
            continue;
        ++sets;
        std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        fs::path x = FDir / name / "x", windows = FDir / name / "windows", again = FDir / name / "again";
        auto result = Run({ "export", "theme", entry.path().string(), "-o", x.string() });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        std::set<std::string> roles = RolesOfExportTheme(result.Out), withX;
        for (const std::string& role : roles)
            if (HasXNames(role))
                withX.insert(role);
        ASSERT_FALSE(withX.empty()) << result.Out;
        result = Run({ "export", "windows-theme", x.string(), "-o", windows.string() });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        EXPECT_EQ(RolesOfWindowsTheme(result.Out), withX) << result.Out;
        result = Run({ "export", "theme", windows.string(), "-o", again.string() });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        EXPECT_EQ(RolesOfExportTheme(result.Out), withX) << result.Out;
        EXPECT_EQ(result.Err.find("skipped"), std::string::npos) << result.Err;
    }
    EXPECT_GT(sets, 0);
}

// Debian's "default" theme has no cursors of its own: its index.theme (a link into
// /etc/alternatives) inherits them from another theme beside it.
TEST_F(ExportWindows, ThemeTakesTheRolesItLacksFromTheThemesItInherits)
{
    fs::path theme = Icons() / "default";
    if (!fs::exists(theme / "index.theme") || fs::exists(theme / "cursors"))
        GTEST_SKIP() << theme << " is no theme that inherits all its cursors here";
    auto result = Run({ "export", "windows-theme", theme.string(), "-o", Path("set") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    EXPECT_NE(result.Out.find("  Arrow.cur (left_ptr, from "), std::string::npos) << result.Out;
    EXPECT_TRUE(fs::exists(Path("set/Arrow.cur")));
    EXPECT_TRUE(fs::exists(Path("set/install.inf")));
}

// A theme of its own: a link inside it is followed, one that leaves it is not, index.theme's
// name (quotes, a percent sign, non-ASCII) reaches the setup file, which export theme reads back.
TEST_F(ExportWindows, ThemeLinksStayInsideTheThemeAndTheSetupFileNamesTheScheme)
{
    fs::create_directories(Path("theme/cursors"));
    fs::create_directories(Path("outside"));
    Write("theme/cursors/left_ptr", Xcur().Add(32, 32, 32, 2, 3, 0, 0xFF101010u).Bytes());
    Xcur busy;
    for (int step = 0; step < 3; ++step)
        busy.Add(32, 32, 32, 16, 16, 100, 0xFF000000u + static_cast<uint32_t>(step) * 40);
    Write("outside/watch", busy.Bytes());
    Write("theme/cursors/progress", busy.Bytes());
    fs::create_symlink("../../outside/watch", Path("theme/cursors/watch"));
    fs::create_symlink("left_ptr", Path("theme/cursors/xterm"));
    fs::create_symlink("nowhere", Path("theme/cursors/hand2"));
    anitest::WriteBytes(Path("theme/index.theme"), [] {
        std::string text = "[Icon Theme]\nName[de]=Falsch\nName = Mein \"Zeiger\" \xC3\xA9t\xC3\xA9\n"
                           "Inherits=nothing-here\n[Other]\nName=Wrong\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    auto result = Run({ "export", "windows-theme", Path("theme"), "-o", Path("set") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(RolesOfWindowsTheme(result.Out), (std::set<std::string> { "Arrow", "AppStarting", "IBeam" }))
        << result.Out;
    EXPECT_NE(result.Err.find("cursors/watch (Wait): it is a link to '"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("outside the theme"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("cursors/hand2 (Hand): it is a link to nothing"), std::string::npos)
        << result.Err;
    EXPECT_TRUE(fs::exists(Path("set/AppStarting.ani")));
    EXPECT_TRUE(fs::exists(Path("set/IBeam.cur")));
    EXPECT_FALSE(fs::exists(Path("set/Wait.ani")));
    // Non-ASCII: the setup file is UTF-16 with its byte order mark.
    std::vector<uint8_t> setup = anitest::ReadFileBytes(Path("set/install.inf"));
    ASSERT_GE(setup.size(), 2u);
    EXPECT_EQ(setup[0], 0xFF);
    EXPECT_EQ(setup[1], 0xFE);

    result = Run({ "export", "theme", Path("set"), "-o", Path("x") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(RolesOfExportTheme(result.Out), (std::set<std::string> { "Arrow", "AppStarting", "IBeam" }));
    EXPECT_NE(result.Out.find("theme \"Mein \\\"Zeiger\\\" \xC3\xA9t\xC3\xA9\""), std::string::npos)
        << result.Out;

    // The set replaces a set, never a folder of other things nor a link.
    result = Run({ "export", "windows-theme", Path("theme"), "-o", Path("set"), "--name", "Plain" });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    std::string text = anitest::ReadText(Path("set/install.inf"));
    EXPECT_NE(text.find("SCHEME_NAME = \"Plain\""), std::string::npos) << text;
    EXPECT_NE(
        text.find("HKCU,\"Control Panel\\Cursors\\Schemes\",\"%SCHEME_NAME%\",,\"%10%\\%CUR_DIR%\\%Arrow%,,"
                  "%10%\\%CUR_DIR%\\%AppStarting%,,,%10%\\%CUR_DIR%\\%IBeam%,,,,,,,,,\""),
        std::string::npos)
        << text;
    result = Run({ "export", "windows-theme", Path("theme"), "-o", Path("outside") });
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("holds no Windows cursor set"), std::string::npos) << result.Err;
    EXPECT_TRUE(fs::exists(Path("outside/watch")));
    fs::create_symlink(Path("set"), Path("linked"));
    result = Run({ "export", "windows-theme", Path("theme"), "-o", Path("linked") });
    EXPECT_EQ(result.Exit, 1);
    result = Run({ "export", "windows-theme", Path("outside"), "-o", Path("none") });
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("holds no cursor of a Windows role"), std::string::npos) << result.Err;
    EXPECT_FALSE(fs::exists(Path("none")));
}

} // namespace
