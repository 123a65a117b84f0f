// What export windows writes, loaded and drawn by Windows as Wine implements it: a small Win32
// program (tests/tools/wine/CursorProbe.cc, built here with the mingw compiler) calls
// LoadCursorFromFileA or LoadImageA on each file, GetIconInfo and DrawIconEx for every step, in a
// Wine prefix of the test's own.
#include "tests/support/TestPlatform.h"
#include "tests/tools/CliRun.h"
#include "tests/tools/XcursorBytes.h"

#include <X11/Xcursor/Xcursor.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;
using anitest::Xcur;

namespace {

// The background the probe draws on, 0xRRGGBB.
constexpr uint32_t Background = 0x3366CC;

// Looks through PATH first and then through the full paths in elsewhere, and returns an empty
// string when neither has the program. Empty PATH entries, which a shell takes as the current
// folder, are passed over. RunProgram needs the full path returned here, as execve does not search
// PATH.
std::string FindProgram(const std::string& name, const std::vector<std::string>& elsewhere = {})
{
    if (const char* path = std::getenv("PATH")) {
        std::stringstream folders(path);
        std::string folder;
        while (std::getline(folders, folder, ':'))
            if (!folder.empty() && ::access(fs::path(folder).append(name).c_str(), X_OK) == 0)
                return fs::path(folder).append(name).string();
    }
    for (const std::string& file : elsewhere)
        if (::access(file.c_str(), X_OK) == 0)
            return file;
    return {};
}

// Runs the program with the environment given (nothing else of ours), its output into log, in a
// process group of its own that is killed when it outlasts seconds. The exit status, or -1.
int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment,
    const fs::path& log, double seconds)
{
    // execve wants arrays of writable char pointers ended by a null pointer. The pointers lead
    // into these copies, so the copies must not change or go away before the child has called
    // execve.
    std::vector<std::string> argv = args, env = environment;
    std::vector<char*> argp, envp;
    for (std::string& arg : argv)
        argp.push_back(arg.data());
    argp.push_back(nullptr);
    for (std::string& value : env)
        envp.push_back(value.data());
    envp.push_back(nullptr);
    // Parent and child both call setpgid, because either may run first after the fork. This way
    // the group exists before the parent could need to kill it, and before the child's program
    // starts.
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::setpgid(0, 0);
        // The log is opened for appending, so several runs can share one file. Standard output and
        // standard error both go into it.
        FILE* out = std::fopen(log.c_str(), "a");
        if (out == nullptr || ::dup2(::fileno(out), 1) < 0 || ::dup2(::fileno(out), 2) < 0)
            ::_exit(126);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        // WNOHANG makes waitpid return 0 while the program still runs; the loop then checks the
        // deadline and sleeps 20 ms. An interrupted call is simply tried again.
        pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            break;
        if (ended < 0 && errno != EINTR)
            return -1;
        // The negative pid sends the signal to the whole group, so helpers the program started go
        // with it. The blocking waitpid afterwards collects the child, which would otherwise stay
        // as a zombie.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Death by a signal gives -1, just like a timeout or a failed fork, so callers can tell
    // success only by comparing with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A Wine prefix under the test's folder, its wine server (and every program it runs) ended when
// the prefix goes, however the test ended.
class TWinePrefix {
public:
    TWinePrefix(std::string wine, std::string server, const fs::path& folder)
        : FWine(std::move(wine))
        , FServer(std::move(server))
        , FFolder(folder)
    {
        // Only the home folder is made here. The prefix folder itself is left for Wine to create
        // when wineboot runs.
        fs::create_directories(folder / "home");
        // The programs see these variables and nothing of the user's own, so an existing Wine
        // setup is not touched. The empty override for mscoree and mshtml turns both libraries
        // off, which keeps wineboot from asking to install Mono and Gecko.
        FEnvironment = { "WINEPREFIX=" + (folder / "prefix").string(), "HOME=" + (folder / "home").string(),
            "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=", "PATH=/usr/bin:/bin",
            "TMPDIR=" + folder.string() };
    }
    // The -k option ends the server of the prefix named by WINEPREFIX, so it must get the same
    // environment as the runs. The folder must still exist at this point.
    ~TWinePrefix()
    {
        if (!FServer.empty())
            RunProgram({ FServer, "-k" }, FEnvironment, FFolder / "wine.log", 30);
    }
    // A copy's destructor would end the server that the original is still using.
    TWinePrefix(const TWinePrefix&) = delete;
    TWinePrefix& operator=(const TWinePrefix&) = delete;

    int Run(std::vector<std::string> args, double seconds)
    {
        return Run(std::move(args), seconds, FFolder / "wine.log");
    }
    // The same with the program's output into a log of its own.
    int Run(std::vector<std::string> args, double seconds, const fs::path& log)
    {
        // The Windows program and its arguments follow the wine binary, which is what really gets
        // executed.
        args.insert(args.begin(), FWine);
        return RunProgram(args, FEnvironment, log, seconds);
    }
    fs::path DriveC() const { return FFolder / "prefix" / "drive_c"; }
    std::string Log() const { return anitest::ReadText(FFolder / "wine.log"); }

private:
    std::string FWine, FServer;
    fs::path FFolder;
    std::vector<std::string> FEnvironment;
};

// What the probe reports for one cursor file. A cursor that failed to load keeps a size of 0 x 0
// and has Loaded false.
struct TDrawn {
    bool Loaded = false;
    int Width = 0, Height = 0, HotspotX = 0, HotspotY = 0;
    // Per step: rows top-down of 0xRRGGBB; empty where the step did not draw.
    std::vector<std::vector<uint32_t>> Steps;
};

// Reads the probe's text word by word. A line "cursor INDEX ok" is followed by width, height and
// hotspot, and "step N ok" by width * height hexadecimal pixels. Any other state is followed by a
// single word, which is dropped. The index and step numbers are read past: the order in the file
// decides the position in the result.
std::vector<TDrawn> ReadProbe(const fs::path& file)
{
    std::vector<TDrawn> cursors;
    std::istringstream in(anitest::ReadText(file));
    std::string word;
    while (in >> word) {
        if (word == "cursor") {
            int index = 0;
            std::string state;
            in >> index >> state;
            TDrawn& drawn = cursors.emplace_back();
            if (state == "ok") {
                drawn.Loaded = true;
                in >> drawn.Width >> drawn.Height >> drawn.HotspotX >> drawn.HotspotY;
            } else {
                in >> word;
            }
        } else if (word == "step" && !cursors.empty()) {
            int step = 0;
            std::string state;
            in >> step >> state;
            TDrawn& drawn = cursors.back();
            // The entry is added before the state is looked at, so a step that failed keeps its
            // place as an empty vector and later steps do not move up.
            std::vector<uint32_t>& pixels = drawn.Steps.emplace_back();
            if (state != "ok") {
                in >> word;
                continue;
            }
            // The number of pixels comes from the cursor line, which therefore has to precede its
            // steps.
            for (int i = 0; i < drawn.Width * drawn.Height; ++i) {
                in >> word;
                pixels.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
            }
        }
    }
    return cursors;
}

// The image of the Xcursor file at the step whose size is width x height.
const XcursorImage* ImageAt(const XcursorImages* images, int step, int width, int height)
{
    std::map<uint32_t, int> seen;
    for (int i = 0; i < images->nimage; ++i) {
        const XcursorImage* image = images->images[i];
        // Steps are counted separately for each nominal size, starting at 0. In a file with three
        // images of size 32 followed by three of size 48, the fifth image is step 1 of size 48.
        // The match itself also needs the real width and height, and the result still belongs to
        // images.
        int at = seen[image->size]++;
        if (at == step && static_cast<int>(image->width) == width
            && static_cast<int>(image->height) == height)
            return image;
    }
    return nullptr;
}

// A premultiplied pixel over the background, as alpha blending shows it.
uint32_t Over(uint32_t premultiplied)
{
    uint32_t a = premultiplied >> 24, out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // The colour is already multiplied by alpha, so only the background is scaled. For
        // 0x80800000 the red channel is 128 + (51 * 127 + 127) / 255 = 128 + 25 = 153.
        uint32_t c = (premultiplied >> shift) & 0xFF, b = (Background >> shift) & 0xFF;
        // The cap keeps a channel larger than its alpha allows from carrying into the next
        // channel.
        out |= std::min<uint32_t>(255, c + (b * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// The largest difference in red, green or blue, with the top byte ignored. The casts to int come
// before the subtraction, since an unsigned difference would wrap around.
int ChannelDistance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(
            most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

struct TProbe {
    // The Xcursor file the cursor was made from and the cursor written.
    fs::path Original, Written;
    // 0: LoadCursorFromFileA (the system's size, 32); else LoadImageA at the size.
    int Size = 0;
    // How many steps the probe is asked to draw, which may be fewer than the file has.
    int Steps = 1;
};

// One Wine prefix for the tests of the suite, booted once (that takes seconds) and ended with
// its wine server after the last.
class WineCursor : public anitest::CliTest {
protected:
    static void SetUpTestSuite()
    {
        std::string wine = FindProgram("wine64", { "/usr/lib/wine/wine64", "/usr/lib64/wine/wine64" });
        std::string server
            = FindProgram("wineserver", { "/usr/lib/wine/wineserver", "/usr/lib64/wine/wineserver" });
        FCompiler = FindProgram("x86_64-w64-mingw32-g++");
        if (wine.empty() || server.empty()) {
            FMissing = "wine64 (Debian package wine64) is not installed";
            // Returning here leaves FPrefix null, so a test must use REQUIRE_WINE before it
            // touches the prefix.
            return;
        }
        if (FCompiler.empty()) {
            FMissing = "the mingw compiler x86_64-w64-mingw32-g++ (g++-mingw-w64-x86-64) is not installed";
            return;
        }
        FSuiteDir = std::make_unique<anitest::ScopedTempDir>();
        FPrefix = std::make_unique<TWinePrefix>(wine, server, FSuiteDir->Path());
        // A failed boot is only noted here; REQUIRE_WINE then fails the test and shows Wine's log.
        FBooted = FPrefix->Run({ "wineboot", "-i" }, 180) == 0;
    }
    static void TearDownTestSuite()
    {
        // The order matters: the prefix's destructor runs wineserver with a log, home and prefix
        // inside the suite's folder, so the folder has to go last.
        FPrefix.reset();
        FSuiteDir.reset();
    }

    // Why Wine cannot run here; empty when it can.
    static inline std::string FMissing;
    static inline std::string FCompiler;
    static inline std::unique_ptr<anitest::ScopedTempDir> FSuiteDir;
    static inline std::unique_ptr<TWinePrefix> FPrefix;
    static inline bool FBooted = false;
};

// Skips the test, saying why, where Wine or the compiler is absent; fails it so under CI=true.
#define REQUIRE_WINE()                                                                                       \
    do {                                                                                                     \
        if (!FMissing.empty()) {                                                                             \
            const char* ciValue = std::getenv("CI");                                                         \
            if (ciValue != nullptr && std::string_view(ciValue) == "true")                                   \
                FAIL() << FMissing;                                                                          \
            GTEST_SKIP() << FMissing;                                                                        \
        }                                                                                                    \
        ASSERT_TRUE(FBooted) << "wineboot failed: " << FPrefix->Log();                                       \
    } while (false)

TEST_F(WineCursor, WindowsLoadsAndDrawsWhatExportWindowsWrites)
{
    REQUIRE_WINE();

    // Straight colours at every kind of alpha, two sizes with their own hotspots, steps A B A.
    auto picture = [](uint32_t side, uint32_t variant) {
        std::vector<uint32_t> pixels(static_cast<size_t>(side) * side);
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                // Alpha rises from 0 at the left edge to 255 at the right, and each fourth row,
                // beginning with row 0, is fully transparent.
                uint32_t a = (x * 255 / (side - 1)) & (y % 4 == 0 ? 0x00 : 0xFF);
                uint32_t straight
                    = (a << 24) | ((y * 8 + variant) & 0xFF) << 16 | ((x * 8) & 0xFF) << 8 | (variant * 40);
                // Xcursor pixels are premultiplied, so each channel is scaled by alpha with
                // rounding. At x = 16 in a picture 32 wide, alpha is 131 and a green of 128
                // becomes 66.
                uint32_t alpha = straight >> 24, premultiplied = alpha << 24;
                for (int shift = 0; shift < 24; shift += 8)
                    premultiplied |= ((((straight >> shift) & 0xFF) * alpha + 127) / 255) << shift;
                pixels[static_cast<size_t>(y) * side + x] = premultiplied;
            }
        return pixels;
    };
    Xcur spin, still;
    // Variants 0, 1, 0 give the steps A B A. The hotspot moves down by one in the middle step,
    // while the comparison below uses that of the first step.
    for (uint32_t size : { 32u, 48u })
        for (uint32_t step = 0; step < 3; ++step)
            spin.Add({ size, size, size, size / 4, size / 3 + (step % 2), 100 + 50 * step,
                picture(size, step % 2) });
    // The hotspot's y lies on the last row, the largest value still inside the picture.
    for (uint32_t size : { 24u, 32u, 48u })
        still.Add({ size, size, size, size / 2, size - 1, 0, picture(size, size) });
    std::vector<std::string> args { "export", "windows", Write("spin", spin.Bytes()),
        Write("still", still.Bytes()) };
    std::vector<TProbe> probes = {
        { Path("spin"), Path("windows/spin.ani"), 0, 3 },
        { Path("spin"), Path("windows/spin.ani"), 48, 3 },
        { Path("still"), Path("windows/still.cur"), 0, 1 },
        { Path("still"), Path("windows/still.cur"), 24, 1 },
        { Path("still"), Path("windows/still.cur"), 48, 1 },
    };
    for (const auto& [theme, name, animated] : { std::tuple { "Adwaita", "left_ptr", false },
             std::tuple { "Adwaita", "watch", true }, std::tuple { "breeze_cursors", "wait", true },
             std::tuple { "DMZ-White", "left_ptr_watch", true } }) {
        fs::path file = fs::path("/usr/share/icons") / theme / "cursors" / name;
        if (!fs::exists(file))
            continue;
        // The theme's name goes into the copy's name, so cursors of the same name from two themes
        // could not overwrite each other. The copy also holds the contents where the theme's entry
        // is a link.
        fs::path copy = FDir / (std::string(theme) + "-" + name);
        fs::copy_file(file, copy);
        args.push_back(copy.string());
        // The extension must agree with the kind of file export writes, so the table's flag has to
        // be true for cursors with several steps.
        probes.push_back({ copy, FDir / "windows" / (copy.filename().string() + (animated ? ".ani" : ".cur")),
            0, animated ? 4 : 1 });
    }
    args.push_back("-o");
    args.push_back(Path("windows"));
    auto result = Run(args);
    ASSERT_EQ(result.Exit, 0) << result.Err;

    fs::path probe = FDir / "CursorProbe.exe";
    const std::string source = std::string(ANI_SOURCE_DIR) + "/tests/tools/wine/CursorProbe.cc";
    // Static linking lets the probe start in a fresh prefix, which has none of the mingw runtime
    // DLLs.
    int built = RunProgram(
        { FCompiler, "-std=c++17", "-O1", "-static", "-o", probe.string(), source, "-lgdi32", "-luser32" },
        { "PATH=/usr/bin:/bin", "TMPDIR=" + FDir.Path().string() }, FDir / "build.log", 120);
    ASSERT_EQ(built, 0) << anitest::ReadText(FDir / "build.log");

    TWinePrefix& prefix = *FPrefix;
    // The probe's arguments are its output file and then three for each cursor: file, size and
    // number of steps.
    std::vector<std::string> run { probe.string(), Path("drawn.txt") };
    for (const TProbe& p : probes) {
        run.push_back(p.Written.string());
        run.push_back(std::to_string(p.Size));
        run.push_back(std::to_string(p.Steps));
    }
    ASSERT_EQ(prefix.Run(run, 120), 0) << prefix.Log();
    std::vector<TDrawn> drawn = ReadProbe(Path("drawn.txt"));
    // Results are matched to probes by position alone, so the counts must agree first. The message
    // is cut short because the file is mostly pixels.
    ASSERT_EQ(drawn.size(), probes.size()) << anitest::ReadText(Path("drawn.txt")).substr(0, 2000);

    for (size_t i = 0; i < probes.size(); ++i) {
        const TProbe& p = probes[i];
        const TDrawn& got = drawn[i];
        SCOPED_TRACE(testing::Message() << p.Written << " at size " << p.Size);
        ASSERT_TRUE(got.Loaded);
        int want = p.Size == 0 ? 32 : p.Size;
        EXPECT_EQ(got.Width, want);
        EXPECT_EQ(got.Height, want);
        // This loads all sizes in the file, so that ImageAt can pick the one Windows chose. The
        // images are released at the end of the loop body.
        XcursorImages* images = XcursorFilenameLoadAllImages(p.Original.c_str());
        ASSERT_NE(images, nullptr);
        const XcursorImage* first = ImageAt(images, 0, got.Width, got.Height);
        ASSERT_NE(first, nullptr);
        // A hotspot outside the picture is expected to be moved to its last column or row.
        EXPECT_EQ(got.HotspotX, static_cast<int>(std::min(first->xhot, first->width - 1)));
        EXPECT_EQ(got.HotspotY, static_cast<int>(std::min(first->yhot, first->height - 1)));
        ASSERT_EQ(got.Steps.size(), static_cast<size_t>(p.Steps));
        for (int step = 0; step < p.Steps; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            const XcursorImage* image = ImageAt(images, step, got.Width, got.Height);
            ASSERT_NE(image, nullptr);
            const std::vector<uint32_t>& pixels = got.Steps[static_cast<size_t>(step)];
            ASSERT_EQ(pixels.size(), static_cast<size_t>(got.Width) * static_cast<size_t>(got.Height));
            int worst = 0;
            size_t worstAt = 0;
            for (size_t k = 0; k < pixels.size(); ++k) {
                // Both sides are compared as seen on the background, so the colour hidden in a
                // fully transparent pixel makes no difference.
                int distance = ChannelDistance(pixels[k], Over(image->pixels[k]));
                if (distance > worst) {
                    worst = distance;
                    worstAt = k;
                }
            }
            // Conversion between premultiplied and straight colour rounds, and so does blending,
            // so a channel may be off by up to 2 out of 255.
            EXPECT_LE(worst, 2) << "pixel " << worstAt << ": drawn " << std::hex << pixels[worstAt]
                                << ", the image " << image->pixels[worstAt] << " over the background";
        }
        XcursorImagesDestroy(images);
    }
}

// An X theme made into a Windows set, installed by Windows' own setup (setupapi's
// InstallHinfSection, as "Install" on the file's menu runs it): the files copied into the Windows
// folder's Cursors\NAME, the scheme in the roles' order where the mouse control panel reads it, and
// the current cursors set.
TEST_F(WineCursor, TheSetupFileInstallsTheSchemeWhereTheControlPanelReadsIt)
{
    REQUIRE_WINE();
    fs::create_directories(Path("theme/cursors"));
    Write("theme/cursors/left_ptr", Xcur().Add(32, 32, 32, 3, 4, 0, 0xFF204060u).Bytes());
    Xcur busy;
    // The blue values 0, 60 and 120 make the three steps differ.
    for (uint32_t step = 0; step < 3; ++step)
        busy.Add(32, 32, 32, 16, 16, 80, 0xFF000000u | (step * 60));
    Write("theme/cursors/watch", busy.Bytes());
    fs::create_symlink("left_ptr", Path("theme/cursors/xterm"));
    // The name has a space in it, so the setup file must carry it intact into the folder, the
    // scheme and the registry paths checked below.
    std::string index = "[Icon Theme]\nName=Probe Theme\n";
    Write("theme/index.theme", std::vector<uint8_t>(index.begin(), index.end()));
    auto result = Run({ "export", "windows-theme", Path("theme"), "-o", Path("set") });
    ASSERT_EQ(result.Exit, 0) << result.Err;

    // Wine maps drive Z: to the root of the file system, so an absolute path becomes a Windows
    // path once its slashes are turned round.
    std::string inf = "Z:" + Path("set/install.inf");
    std::replace(inf.begin(), inf.end(), '/', '\\');
    ASSERT_EQ(
        FPrefix->Run({ "rundll32", "setupapi.dll,InstallHinfSection", "DefaultInstall", "128", inf }, 60), 0)
        << FPrefix->Log();
    fs::path installed = FPrefix->DriveC() / "windows" / "Cursors" / "Probe Theme";
    for (const char* file : { "Arrow.cur", "Wait.ani", "IBeam.cur" }) {
        ASSERT_TRUE(fs::exists(installed / file)) << installed / file;
        EXPECT_EQ(anitest::ReadFileBytes(installed / file), anitest::ReadFileBytes(Path("set/") + file))
            << file;
    }

    // The output goes to a file of its own, apart from what earlier runs left in wine.log.
    ASSERT_EQ(
        FPrefix->Run({ "reg", "query", "HKCU\\Control Panel\\Cursors\\Schemes" }, 60, Path("schemes.txt")),
        0);
    std::string schemes = anitest::ReadText(Path("schemes.txt"));
    const std::string folder = "C:\\windows\\Cursors\\Probe Theme\\";
    // The scheme is a list separated by commas, one field per role: Arrow is first, Wait fourth
    // and IBeam sixth, and roles without a cursor stay empty. The closing carriage return checks
    // that nothing follows the last of the 15 fields.
    EXPECT_NE(schemes.find("Probe Theme    REG_SZ    " + folder + "Arrow.cur,,," + folder + "Wait.ani,,"
                  + folder + "IBeam.cur,,,,,,,,,\r"),
        std::string::npos)
        << schemes;
    ASSERT_EQ(FPrefix->Run({ "reg", "query", "HKCU\\Control Panel\\Cursors" }, 60, Path("cursors.txt")), 0);
    std::string cursors = anitest::ReadText(Path("cursors.txt"));
    // The key's default value holds the name of the scheme in use, and the values by role hold the
    // cursor files.
    EXPECT_NE(cursors.find("(Default)    REG_EXPAND_SZ    Probe Theme"), std::string::npos) << cursors;
    EXPECT_NE(cursors.find("Arrow    REG_EXPAND_SZ    " + folder + "Arrow.cur"), std::string::npos)
        << cursors;
    EXPECT_NE(cursors.find("Wait    REG_EXPAND_SZ    " + folder + "Wait.ani"), std::string::npos) << cursors;
}

} // namespace
