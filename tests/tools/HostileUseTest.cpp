// The commands under hostile use: outputs that are no regular file, inputs that would block,
// failures that would end the program by an exception, texts that would reach the terminal
// raw, sizes that would take gigabytes, and file-size limits.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "tests/support/HostileInputs.h"
#include "tests/tools/CliRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

using anitest::Ani;

namespace {

namespace fs = std::filesystem;

class HostileUse : public anitest::CliTest {
protected:
    std::string Cursor(const std::string& name, const std::string& title = "T", int side = 4)
    {
        return Write(name, Ani().Info(title, "A").Anih(1, 6, 1).Frame(side, side, 0xFF336699u).Bytes());
    }
    // The names in the test's folder, the program's own output files aside.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FDir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Every command turns every failure into its message and exit 1, whatever raised it.
TEST_F(HostileUse, AFailureOfTheFileSystemIsARefusalNotACrash)
{
    std::string form = Path("cursors.dfm");
    ASSERT_EQ(Run({ "form", "pack", form, Cursor("c.ani") }).Exit, 0);
    std::string longFolder = Path(std::string(300, 'd'));
    anitest::CliResult extract = Run({ "form", "extract", form, longFolder });
    EXPECT_EQ(extract.Exit, 1) << extract.Err;
    EXPECT_NE(extract.Err.find("anicursor: "), std::string::npos) << extract.Err;
    anitest::CliResult render = Run({ "render", Cursor("d.ani"), "-o", longFolder + "/x.png" });
    EXPECT_EQ(render.Exit, 1) << render.Err;

    // A folder under a regular file, and a folder the user may not enter (root may enter any).
    anitest::WriteBytes(Path("file"), { 'x' });
    std::vector<std::string> folders { Path("file/sub") };
    if (::geteuid() != 0) {
        fs::create_directory(Path("locked"));
        fs::permissions(Path("locked"), fs::perms::none);
        folders.push_back(Path("locked/sub"));
    }
    for (const std::string& folder : folders) {
        anitest::CliResult into = Run({ "form", "extract", form, folder });
        EXPECT_EQ(into.Exit, 1) << folder << ": " << into.Err;
        EXPECT_NE(into.Err.find("anicursor: "), std::string::npos) << into.Err;
        anitest::CliResult under = Run({ "form", "pack", folder + "/f.dfm", Cursor("e.ani") });
        EXPECT_EQ(under.Exit, 1) << folder << ": " << under.Err;
    }
    std::error_code error;
    fs::permissions(Path("locked"), fs::perms::owner_all, error);
}

// A full disk behind standard output: what a command prints fails as a write that fails,
// naming the cause, instead of ending with success and a cut report.
TEST_F(HostileUse, AFullDiskBehindStandardOutputIsAFailedWrite)
{
    std::string cursor = Cursor("c.ani");
    std::string form = Path("cursors.dfm");
    ASSERT_EQ(Run({ "form", "pack", form, cursor }).Exit, 0);
    std::string text = "object Form1: TForm1\n  Tag = 7\nend\n";
    std::string textForm = Write("form.txt", anitest::Bytes(text.begin(), text.end()));
    ASSERT_EQ(Run({ "form", "tobinary", textForm, Path("plain.dfm") }).Exit, 0);
    const std::vector<std::vector<std::string>> cases = {
        { "info", cursor },
        { "info", "--json", cursor },
        { "form", "list", form },
        { "form", "totext", Path("plain.dfm") },
        { "form", "extract", form, Path("out") },
        { "render", cursor, "-o", "-" },
        { "play", cursor, "--timeline", "100" },
        { "--version" },
    };
    for (const auto& args : cases) {
        anitest::CliResult result = Run(args, 120, { .StdoutPath = "/dev/full" });
        EXPECT_EQ(result.Exit, 1) << args[0] << " " << args.back() << ": " << result.Err;
        EXPECT_NE(result.Err.find("No space left on device"), std::string::npos)
            << args[0] << " " << args.back() << ": " << result.Err;
    }
}

// Under a limit of memory below what a large cursor's frames decode to (32 MB here), every
// command that reads the cursor or its form ends with its message and exit 1, never by an
// uncaught std::bad_alloc. (The sanitizers' runtime cannot
// start under such a limit, so their build leaves this to the normal one.)
TEST_F(HostileUse, RunningOutOfMemoryIsARefusalNotACrash)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's runtime does not start under a limit of memory";
#else
    std::string cursor = Write("large.ani", anitest::hostile::BudgetCursor(size_t { 1000 } * 1000));
    std::string form = Path("large.dfm");
    ASSERT_EQ(Run({ "form", "pack", form, cursor }).Exit, 0);
    const rlim_t limit = rlim_t { 24 } * 1024 * 1024;
    const std::vector<std::vector<std::string>> cases = {
        { "info", cursor },
        { "render", cursor, "-o", Path("out.png") },
        { "register", cursor },
        { "form", "pack", Path("again.dfm"), cursor },
        { "form", "list", form },
        { "form", "extract", form, Path("out") },
    };
    for (const auto& args : cases) {
        anitest::CliResult result = Run(args, 120, { .AddressSpace = limit });
        EXPECT_EQ(result.Exit, 1) << args[0] << " " << args[1] << ": " << result.Err;
        EXPECT_NE(result.Err.find("anicursor: "), std::string::npos) << result.Err;
    }
    EXPECT_FALSE(fs::exists(Path("again.dfm")));
#endif
}

// A cursor of well-compressed frames is a cursor like any other: every command that reads
// files reads it, and its frames, alike or each of its own bytes, take no more memory than
// the few hundred MB that any input of a megabyte may; stored in a form it reads back.
TEST_F(HostileUse, APngBombIsReadWithinBoundsByEveryCommand)
{
#if defined(__SANITIZE_ADDRESS__)
    const rlim_t limit = 0;
#else
    const rlim_t limit = rlim_t { 200 } * 1024 * 1024;
#endif
    for (const auto& [name, bytes] : { std::pair { "bomb.ani", anitest::hostile::PngBomb(20000) },
             std::pair { "distinct.ani", anitest::hostile::DistinctPngBomb(20000) } }) {
        std::string bomb = Write(name, bytes);
        const std::vector<std::vector<std::string>> cases = {
            { "info", bomb },
            { "render", bomb, "--step", "5", "-o", Path("out.png") },
            { "play", bomb, "--timeline", "10" },
            { "register", bomb },
            { "form", "pack", Path("out.dfm"), bomb },
            { "form", "list", Path("out.dfm") },
        };
        for (const auto& args : cases) {
            anitest::CliResult result = Run(args, 120, { .AddressSpace = limit });
            EXPECT_EQ(result.Exit, 0) << name << " " << args[0] << ": " << result.Err;
        }
        EXPECT_TRUE(fs::exists(Path("out.png")));
        fs::remove(Path("out.png"));
        fs::remove(Path("out.dfm"));
    }
    std::string form = Write("bombs.dfm", anitest::hostile::BombForm(20000));
    anitest::CliResult list = Run({ "form", "list", form }, 120, { .AddressSpace = limit });
    EXPECT_EQ(list.Exit, 0) << list.Err;
}

// The lowest step count a header can hold: the last step is the highest one in 32-bit
// wrapping arithmetic, so every command shows step 0 and the steps after it, as the platform
// does, with no overflow on the way (the sanitizer build would stop at one).
TEST_F(HostileUse, TheLowestStepCountShowsStepZeroOn)
{
    std::string cursor = Write("lowest.ani", anitest::hostile::LowestStepCount());
    anitest::CliResult info = Run({ "info", cursor });
    EXPECT_EQ(info.Exit, 0) << info.Err;
    EXPECT_NE(info.Out.find("steps -2147483648"), std::string::npos) << info.Out;
    for (const char* step : { "0", "1" }) {
        anitest::CliResult render = Run({ "render", cursor, "-o", Path("out.png"), "--step", step });
        EXPECT_EQ(render.Exit, 0) << step << ": " << render.Err;
    }
    anitest::CliResult play = Run({ "play", cursor, "--timeline", "150" });
    EXPECT_EQ(play.Exit, 0) << play.Err;
    EXPECT_NE(play.Out.find("t=0 step=0 frame=1"), std::string::npos) << play.Out;
}

// A FIFO, a device or a directory given as an input is refused at once.
TEST_F(HostileUse, InputsThatAreNoRegularFileAreRefusedWithoutWaiting)
{
    std::string fifo = Path("fifo.ani");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct TCase {
        std::vector<std::string> Args;
        const char* Said;
    };
    const std::vector<TCase> cases = {
        { { "info", fifo }, "FIFO" },
        { { "render", fifo, "-o", Path("out.png") }, "FIFO" },
        { { "play", fifo, "--timeline", "10" }, "FIFO" },
        { { "form", "pack", Path("f.dfm"), fifo }, "FIFO" },
        { { "form", "list", fifo }, "FIFO" },
        { { "form", "totext", fifo }, "FIFO" },
        { { "form", "list", "/dev/zero" }, "device" },
        { { "info", FDir.Path().string() }, "directory" },
    };
    for (const TCase& c : cases) {
        // A command that waited on the FIFO would never end: the writer here ends it then, so
        // that the test fails rather than hangs.
        std::atomic<bool> done { false };
        std::thread unblock([&] {
            for (int i = 0; i < 200 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            if (!done) {
                int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        auto start = std::chrono::steady_clock::now();
        anitest::CliResult result = Run(c.Args);
        auto took = std::chrono::steady_clock::now() - start;
        done = true;
        unblock.join();
        EXPECT_EQ(result.Exit, 1) << c.Args[0] << " " << c.Args[1] << ": " << result.Err;
        EXPECT_NE(result.Err.find(c.Said), std::string::npos) << result.Err;
        EXPECT_LT(took, std::chrono::seconds(4)) << c.Args[0] << " waited on its input";
    }
}

// Titles and names from files and forms reach the terminal with their control characters
// escaped, so that no file can forge a line of output or command the terminal.
TEST_F(HostileUse, TextsFromFilesAreEscapedInEveryOutput)
{
    std::string title = "evil\n0 size 1 sha256 forged title \"x\x1b[2J\" \xc2\x9b";
    std::string form = Path("cursors.dfm");
    ASSERT_EQ(Run({ "form", "pack", form, Cursor("c.ani", title) }).Exit, 0);
    anitest::CliResult list = Run({ "form", "list", form });
    ASSERT_EQ(list.Exit, 0) << list.Err;
    EXPECT_EQ(std::count(list.Out.begin(), list.Out.end(), '\n'), 1) << list.Out;
    EXPECT_EQ(list.Out.find('\x1b'), std::string::npos) << list.Out;
    EXPECT_NE(
        list.Out.find("title \"evil\\x0A0 size 1 sha256 forged title \\\"x\\x1B[2J\\\""), std::string::npos)
        << list.Out;

    // A name from a form in an error message.
    std::string forged = "object Form1: TForm1\n  object X: TNo\x1b[31mSuchClass\n  end\nend\n";
    std::string textForm = Path("form.txt");
    anitest::WriteBytes(textForm, anitest::Bytes(forged.begin(), forged.end()));
    anitest::CliResult tobinary = Run({ "form", "tobinary", textForm, Path("out.dfm") });
    EXPECT_EQ(tobinary.Err.find('\x1b'), std::string::npos) << tobinary.Err;
    anitest::CliResult info = Run({ "info", Path("no\x1b[31mfile.ani") });
    EXPECT_EQ(info.Exit, 1);
    EXPECT_EQ(info.Err.find('\x1b'), std::string::npos) << info.Err;
    EXPECT_EQ(info.Out.find('\x1b'), std::string::npos) << info.Out;
}

// The drawn area is bounded: a picture or a window beyond 4096 x 4096 is wrong usage, told
// before anything is drawn.
TEST_F(HostileUse, DrawnSizesBeyondTheCapAreWrongUsage)
{
    std::string cursor = Cursor("c.ani");
    const std::vector<std::vector<std::string>> cases = {
        { "render", cursor, "-o", Path("big.png"), "--width", "16384", "--height", "16384" },
        { "render", cursor, "-o", Path("big.png"), "--width", "4097", "--height", "1" },
        { "play", cursor, "--timeline", "100", "--x", "16384", "--y", "16384", "--width", "16384", "--height",
            "16384" },
        { "play", cursor, "--timeline", "100", "--x", "4000", "--y", "0", "--width", "200", "--height",
            "10" },
    };
    for (const auto& args : cases) {
        anitest::CliResult result = Run(args);
        EXPECT_EQ(result.Exit, 2) << args[0] << ": " << result.Err;
        EXPECT_NE(result.Err.find("4096"), std::string::npos) << result.Err;
    }
    EXPECT_FALSE(fs::exists(Path("big.png")));
    anitest::CliResult largest
        = Run({ "render", cursor, "-o", Path("ok.png"), "--width", "4096", "--height", "8" });
    EXPECT_EQ(largest.Exit, 0) << largest.Err;
}

// The one writer of output files: a regular file or an absent name is replaced whole, a link
// is written through to its target, anything else is refused with nothing replaced, and "-"
// is standard output.
TEST_F(HostileUse, OutputsReplaceOnlyRegularFilesAndFollowLinks)
{
    std::string cursor = Cursor("c.ani");
    std::string fifo = Path("fifo.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(Path("folder"));
    std::vector<std::string> targets { fifo, Path("folder") };
    // A device of the test's own (the one /dev/full is), never a system one: a writer with
    // the fault would replace it.
    std::string device = Path("full");
    bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
    if (haveDevice)
        targets.push_back(device);
    for (const std::string& target : targets) {
        anitest::CliResult render = Run({ "render", cursor, "-o", target });
        EXPECT_EQ(render.Exit, 1) << target << ": " << render.Err;
        EXPECT_NE(render.Err.find("nothing written"), std::string::npos) << render.Err;
        anitest::CliResult pack = Run({ "form", "pack", target, cursor });
        EXPECT_EQ(pack.Exit, 1) << target << ": " << pack.Err;
    }
    EXPECT_TRUE(!haveDevice || fs::is_character_file(device));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(Path("folder")));

    // Through a link, relative to the link's folder, to the file it names.
    fs::create_directory(Path("real"));
    fs::create_symlink("real/picture.png", Path("link.png"));
    ASSERT_EQ(Run({ "render", cursor, "-o", Path("link.png") }).Exit, 0);
    EXPECT_TRUE(fs::is_symlink(Path("link.png")));
    EXPECT_GT(fs::file_size(Path("real/picture.png")), 8u);

    anitest::CliResult out = Run({ "render", cursor, "-o", "-" });
    ASSERT_EQ(out.Exit, 0) << out.Err;
    EXPECT_EQ(out.Out.substr(1, 3), "PNG");
    EXPECT_EQ(anitest::ReadText(Path("real/picture.png")), out.Out);

    // Nothing of the program's own is left beside the targets.
    for (const std::string& name : Names())
        EXPECT_NE(name[0], '.') << name;
}

// extract replaces a link planted at a cursor's name and leaves what it points at alone.
TEST_F(HostileUse, ExtractReplacesAPlantedLinkAndLeavesItsTarget)
{
    std::string form = Path("cursors.dfm");
    ASSERT_EQ(Run({ "form", "pack", form, Cursor("c.ani") }).Exit, 0);
    fs::create_directory(Path("out"));
    std::string victim = Path("victim.txt");
    anitest::WriteBytes(victim, { 'k', 'e', 'e', 'p' });
    fs::create_symlink(victim, Path("out/cursor0.ani"));
    ASSERT_EQ(Run({ "form", "extract", form, Path("out") }).Exit, 0);
    EXPECT_FALSE(fs::is_symlink(Path("out/cursor0.ani")));
    EXPECT_EQ(anitest::ReadText(Path("out/cursor0.ani")), anitest::ReadText(Path("c.ani")));
    EXPECT_EQ(anitest::ReadText(victim), "keep");
}

// Under a file-size limit a write fails as a write: the program names the file and the cause,
// exits 1 and leaves nothing behind, instead of being killed by SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        struct rlimit limit = FOld;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        FOldHandler = std::signal(SIGXFSZ, SIG_DFL);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    struct rlimit FOld { };
    void (*FOldHandler)(int) = nullptr;
};

TEST_F(HostileUse, AFileSizeLimitIsReportedAsTheWriteThatFailed)
{
    std::string big = Cursor("big.ani", "T", 128);
    fs::create_directory(Path("tmp"));
    const char* tmpdir = std::getenv("TMPDIR");
    std::string oldTmp = tmpdir != nullptr ? tmpdir : "";
    ::setenv("TMPDIR", Path("tmp").c_str(), 1);
    anitest::CliResult pack, reg;
    {
        FileSizeLimit limit(rlim_t { 16 } * 1024);
        pack = Run({ "form", "pack", Path("out.dfm"), big });
        reg = Run({ "register", big });
    }
    if (oldTmp.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", oldTmp.c_str(), 1);
    EXPECT_EQ(pack.Exit, 1) << pack.Err;
    EXPECT_FALSE(fs::exists(Path("out.dfm")));
    EXPECT_NE(pack.Err.find("File too large"), std::string::npos) << pack.Err;
    EXPECT_EQ(reg.Exit, 1) << reg.Err;
    EXPECT_NE(reg.Err.find("File too large"), std::string::npos) << reg.Err;
    EXPECT_TRUE(fs::is_empty(Path("tmp")));
    for (const std::string& name : Names())
        EXPECT_TRUE(name == "big.ani" || name == "tmp") << name;
}

// A small file whose one frame holds, beside the image drawn at the standard size, ten
// 1024 x 1024 images of a few kilobytes each: the commands that look at every image decode
// no more of them than the reader would allow the file (a million pixels and 16 a byte), and
// say so for the rest, rather than taking gigabytes for a file of kilobytes.
TEST_F(HostileUse, EveryImageIsDecodedWithinTheReadersBudget)
{
    std::vector<uint8_t> large
        = anitest::Ico::EncodePng(1024, 1024, std::vector<uint32_t>(size_t { 1024 } * 1024));
    anitest::Ico frame;
    frame.Bmp32(32, 32, std::vector<uint32_t>(1024, 0xFF336699u));
    for (int i = 0; i < 10; ++i)
        frame.Raw(large, 0, 0);
    std::string file = Write("many.ani", Ani().Anih(1, 6).Icon(frame.Bytes()).Bytes());

    anitest::CliResult xcursor = Run({ "export", "xcursor", file, "-o", Path("x") });
    EXPECT_EQ(xcursor.Exit, 1);
    EXPECT_NE(xcursor.Err.find("the images of its frames decode to more than the"), std::string::npos)
        << xcursor.Err;
    EXPECT_FALSE(fs::exists(FDir / "x" / "many"));

    anitest::CliResult info = Run({ "info", "--json", file });
    EXPECT_EQ(info.Exit, 0) << info.Err;
    EXPECT_NE(
        info.Out.find("{\"width\":32,\"height\":32,\"bit_count\":32,\"format\":\"bmp\",\"hotspot\":null,"
                      "\"drawn\":true}"),
        std::string::npos)
        << info.Out;
    EXPECT_NE(info.Out.find("\"error\":\"not decoded: the images of its frames decode to more than the"),
        std::string::npos)
        << info.Out;

    anitest::CliResult png = Run({ "export", "png", file, "-o", Path("png") });
    EXPECT_EQ(png.Exit, 0) << png.Err;
    EXPECT_TRUE(fs::exists(FDir / "png" / "frame00-032x032-32bpp.png"));
    EXPECT_NE(png.Err.find("skipped: not decoded"), std::string::npos) << png.Err;
}

} // namespace
