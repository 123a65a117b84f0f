// export theme, xcursor and png under attack: setup files that fan out, links out of the cursor
// set and inside the output folder, FIFOs and sparse files of gigabytes, texts with terminal
// controls, and writes that fail half-way. Every input is made here, at run time; each run is
// held to a bound of time and memory and must end 0 or 1 with what it wrote inside its folder.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "tests/support/HostileInputs.h"
#include "tests/tools/CliRun.h"

#include <X11/Xcursor/Xcursor.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using anitest::Ani;
using anitest::Ico;

namespace {

namespace fs = std::filesystem;

// The bound every run is held to: generous for a program that does its work once per input,
// hopeless for one that does it once per reference (the fan-outs took 20 to 40 s and gigabytes).
// The sanitizers' shadow memory and slower code come on top.
#if defined(__SANITIZE_ADDRESS__)
constexpr double MaxSeconds = 30;
constexpr long MaxRssMb = 900;
#else
constexpr double MaxSeconds = 10;
constexpr long MaxRssMb = 300;
#endif

struct TBoundedRun {
    anitest::CliResult Result;
    double Seconds = 0;
    long RssMb = 0;
};

// Runs anicursor, killed after three times the bound so that a hang fails rather than waits;
// with fileSizeLimit, every file it writes is cut at that many bytes.
TBoundedRun RunBounded(
    const std::vector<std::string>& args, const fs::path& scratch, rlim_t fileSizeLimit = 0)
{
    anitest::CliResult result
        = anitest::RunAnicursor(args, scratch, 3 * MaxSeconds, { .FileSize = fileSizeLimit });
    return { result, result.WallSeconds, result.MaxRssMb };
}

#define EXPECT_BOUNDED(run)                                                                                  \
    do {                                                                                                     \
        EXPECT_TRUE((run).Result.Exit == 0 || (run).Result.Exit == 1) << "exit " << (run).Result.Exit;       \
        EXPECT_FALSE((run).Result.Exit == 1 && (run).Result.Err.empty()) << "a refusal says why";            \
        EXPECT_LT((run).Seconds, MaxSeconds);                                                                \
        EXPECT_LT((run).RssMb, MaxRssMb);                                                                    \
    } while (false)

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

bool HasControls(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F)
            return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

// Every name under the folder, links as links, with what each is.
std::vector<std::string> Tree(const fs::path& root)
{
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        std::string kind = it->is_symlink() ? " -> " + fs::read_symlink(it->path()).string()
            : it->is_directory()            ? "/"
                                            : "";
        names.push_back(fs::relative(it->path(), root).string() + kind);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ExportHostile : public anitest::CliTest {
protected:
    anitest::Bytes CursorBytes(uint32_t colour = 0xFF336699u) const
    {
        return Ani().Anih(2, 6).Frame(8, 8, colour).Frame(8, 8, 0xFF000000u | ~colour).Bytes();
    }
    // A cursor set: a folder of cursors by their usual names and, unless empty, an install.inf.
    fs::path Set(
        const std::string& name, const std::vector<std::string>& cursors, const std::string& inf = "")
    {
        fs::path set = FDir / name;
        fs::create_directories(set);
        for (const std::string& cursor : cursors)
            anitest::WriteBytes(set / cursor, CursorBytes());
        if (!inf.empty())
            anitest::WriteBytes(set / "install.inf", anitest::Bytes(inf.begin(), inf.end()));
        return set;
    }
    TBoundedRun Export(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0)
    {
        std::vector<std::string> all { "export" };
        all.insert(all.end(), args.begin(), args.end());
        return RunBounded(all, FDir.Path(), fileSizeLimit);
    }
    // Names beside the output folder that a theme export leaves: none but what the test made.
    std::vector<std::string> Hidden() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FDir.Path()))
            if (entry.path().filename().string().front() == '.')
                names.push_back(entry.path().filename().string());
        return names;
    }
};

constexpr const char* SchemeInf = "[Version]\r\nsignature=\"$CHICAGO$\"\r\n[DefaultInstall]\r\n"
                                  "CopyFiles = Scheme.Cur\r\nAddReg = Scheme.Reg\r\n"
                                  "[Scheme.Reg]\r\nHKCU,\"Control Panel\\Cursors\\Schemes\",\"Set\",,"
                                  "\"%10%\\arrow.cur,help.cur,,wait.ani\"\r\n"
                                  "[Scheme.Cur]\r\narrow.cur\r\nhelp.cur\r\nwait.ani\r\n";

// A section named thousands of times by CopyFiles or by AddReg is read once, and what it skips is
// said once: each of these took 20 to 40 s and gigabytes when every reference walked it again.
TEST_F(ExportHostile, SetupFilesThatNameOneSectionThousandsOfTimesAreReadOnce)
{
    struct TCase {
        const char* Name;
        std::string Inf;
    };
    const std::vector<TCase> cases = {
        { "copyfiles", anitest::hostile::CopyFilesFanOut(size_t { 36 } * 1000) },
        { "addreg", anitest::hostile::AddRegFanOut(size_t { 208 } * 1000) },
        { "strings", anitest::hostile::StringsFanOut(size_t { 1000 } * 1000) },
    };
    for (const TCase& fanOut : cases) {
        SCOPED_TRACE(fanOut.Name);
        fs::path set = Set(fanOut.Name, { "arrow.cur" }, fanOut.Inf);
        TBoundedRun run = Export({ "theme", set.string(), "-o", Path(std::string(fanOut.Name) + "-out") });
        EXPECT_BOUNDED(run);
        EXPECT_EQ(run.Result.Exit, 0) << run.Result.Err;
        EXPECT_LE(Count(run.Result.Err, "anicursor: skipped:"), 210u);
        EXPECT_LE(Count(run.Result.Err, "'copied0.cur' is copied"), 1u);
    }
    TBoundedRun strings = Export({ "theme", (FDir / "strings").string(), "-o", Path("strings-again") });
    EXPECT_NE(strings.Result.Err.find("passes 64 KiB once its %KEY%s are put in"), std::string::npos)
        << strings.Result.Err;
}

// Only the set's own regular files are read: a link out of it is named and passed over (its
// target's bytes never printed, a cursor out there never converted), a link to a file beside
// it stands for that file, FIFOs are passed over at once, and a setup file of gigabytes or
// linked to one is not read.
TEST_F(ExportHostile, OnlyTheSetsOwnRegularFilesAreRead)
{
    fs::create_directories(FDir / "outside");
    std::string secret = "SECRET\x1B]0;owned\x07 root:x:0:0";
    anitest::WriteBytes(FDir / "outside" / "secret", anitest::Bytes(secret.begin(), secret.end()));
    anitest::WriteBytes(FDir / "outside" / "arrow.cur", CursorBytes(0xFFFF0000u));
    fs::path set = Set("set", { "real-help.cur" }, SchemeInf);
    fs::create_symlink("../outside/arrow.cur", set / "arrow.cur");
    fs::create_symlink("real-help.cur", set / "help.cur");
    fs::create_symlink(FDir / "outside" / "secret", set / "wait.ani");
    TBoundedRun run = Export({ "theme", set.string(), "-o", Path("out") });
    EXPECT_BOUNDED(run);
    ASSERT_EQ(run.Result.Exit, 0) << run.Result.Err;
    EXPECT_EQ(run.Result.Err.find("SECRET"), std::string::npos) << run.Result.Err;
    EXPECT_NE(
        run.Result.Err.find("the Arrow cursor 'arrow.cur' is a link to '../outside/arrow.cur', not to a "
                            "file of the set; it was not read"),
        std::string::npos)
        << run.Result.Err;
    EXPECT_NE(run.Result.Err.find("the Wait cursor 'wait.ani' is a link to"), std::string::npos);
    // Help alone is converted: help and its five aliases.
    EXPECT_EQ(Tree(FDir / "out" / "cursors").size(), 6u);
    EXPECT_NE(run.Result.Out.find("help (Help, real-help.cur)"), std::string::npos) << run.Result.Out;

    // FIFOs where the setup file and a cursor should be, a setup file of 100 MB, and one linked
    // to a sparse file of 2 GiB: each passed over at once, the usual names taken.
    struct TCase {
        const char* Name;
        std::function<void(const fs::path&)> Make;
        const char* Said;
    };
    const std::vector<TCase> cases = {
        { "fifo", [](const fs::path& inf) { ASSERT_EQ(::mkfifo(inf.c_str(), 0644), 0); },
            "is a pipe (FIFO)" },
        { "large",
            [](const fs::path& inf) {
                anitest::WriteBytes(inf, {});
                fs::resize_file(inf, uintmax_t { 100 } << 20);
            },
            "larger than the 4 MiB" },
        { "linked",
            [this](const fs::path& inf) {
                anitest::WriteBytes(FDir / "outside" / "huge", {});
                fs::resize_file(FDir / "outside" / "huge", uintmax_t { 2 } << 30);
                fs::create_symlink("../outside/huge", inf);
            },
            "is a link to '../outside/huge'" },
    };
    for (const TCase& hostile : cases) {
        SCOPED_TRACE(hostile.Name);
        fs::path other = Set(hostile.Name, { "arrow.cur" });
        ASSERT_EQ(::mkfifo((other / "wait.ani").c_str(), 0644), 0);
        hostile.Make(other / "install.inf");
        TBoundedRun bounded
            = Export({ "theme", other.string(), "-o", Path(std::string(hostile.Name) + "-out") });
        EXPECT_BOUNDED(bounded);
        EXPECT_EQ(bounded.Result.Exit, 0) << bounded.Result.Err;
        EXPECT_NE(bounded.Result.Err.find(hostile.Said), std::string::npos) << bounded.Result.Err;
        EXPECT_NE(bounded.Result.Err.find("the Wait cursor 'wait.ani' is a pipe (FIFO)"), std::string::npos)
            << bounded.Result.Err;
        EXPECT_NE(bounded.Result.Out.find("left_ptr (Arrow, arrow.cur)"), std::string::npos);
    }

    // A cursor of the set that is a sparse file of 3 GiB is passed over before it is read.
    fs::path sparse = Set("sparse", { "arrow.cur" });
    anitest::WriteBytes(sparse / "help.cur", CursorBytes());
    fs::resize_file(sparse / "help.cur", uintmax_t { 3 } << 30);
    TBoundedRun large = Export({ "theme", sparse.string(), "-o", Path("sparse-out") });
    EXPECT_BOUNDED(large);
    EXPECT_EQ(large.Result.Exit, 0) << large.Result.Err;
    EXPECT_NE(large.Result.Err.find("help.cur: it is larger than the 2 GiB"), std::string::npos)
        << large.Result.Err;
}

// Texts from the set reach the terminal escaped, and index.theme holds printable text only.
TEST_F(ExportHostile, TextsFromTheSetAreEscapedAndTheIndexIsPrintable)
{
    const std::string evil = "ev\x1B[2Jil\x07";
    std::string inf = "stray \x1B[31mred\x07 line\r\n[DefaultInstall]\r\nAddReg = R\r\n[R]\r\n"
                      "HKCU,\"Control Panel\\Cursors\\Schemes\",\"Na\xC2\x9B"
                      "31m\x1B[5mme\",,\""
        + evil + ".cur,gone\x1B[1m.cur\"\r\n";
    fs::path set = Set("set", { evil + ".cur" }, inf);
    TBoundedRun run = Export({ "theme", set.string(), "-o", Path("out") });
    EXPECT_BOUNDED(run);
    ASSERT_EQ(run.Result.Exit, 0) << run.Result.Err;
    EXPECT_FALSE(HasControls(run.Result.Out)) << run.Result.Out;
    EXPECT_FALSE(HasControls(run.Result.Err)) << run.Result.Err;
    EXPECT_NE(run.Result.Out.find("ev\\x1B[2Jil\\x07.cur"), std::string::npos) << run.Result.Out;
    EXPECT_NE(
        run.Result.Err.find("'stray \\x1B[31mred\\x07 line' stands before any section"), std::string::npos)
        << run.Result.Err;
    std::string index = anitest::ReadText(FDir / "out" / "index.theme");
    EXPECT_FALSE(HasControls(index)) << index;
    EXPECT_EQ(index.rfind("[Icon Theme]\nName=Na 31m [5mme\n", 0), 0u) << index;
}

// The theme is made beside its folder and put in place whole: links inside an old theme are
// replaced with it and never followed, a link where the folder or its cursors should be is
// refused, a failed export leaves nothing, and re-exporting leaves no stale cursor behind.
TEST_F(ExportHostile, ThemesArePutInPlaceWholeAndNeverThroughALink)
{
    fs::path set = Set("set", { "arrow.cur", "help.cur" });
    fs::create_directories(FDir / "elsewhere");
    anitest::WriteBytes(FDir / "elsewhere" / "victim", { 'v' });
    fs::create_directories(FDir / "other");

    // An installed theme whose cursors link into another theme, and a stale cursor.
    fs::create_directories(FDir / "out" / "cursors");
    anitest::WriteBytes(FDir / "out" / "index.theme", { '[' });
    fs::create_symlink("../../elsewhere/victim", FDir / "out" / "cursors" / "left_ptr");
    anitest::WriteBytes(FDir / "out" / "cursors" / "stale", { 's' });
    TBoundedRun run = Export({ "theme", set.string(), "-o", Path("out") });
    EXPECT_BOUNDED(run);
    ASSERT_EQ(run.Result.Exit, 0) << run.Result.Err;
    EXPECT_EQ(anitest::ReadText(FDir / "elsewhere" / "victim"), "v");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(FDir / "out" / "cursors" / "left_ptr")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(FDir / "out" / "cursors" / "stale")));
    XcursorImages* images = XcursorFilenameLoadAllImages((FDir / "out" / "cursors" / "help").c_str());
    EXPECT_NE(images, nullptr);
    if (images != nullptr)
        XcursorImagesDestroy(images);
    EXPECT_TRUE(Hidden().empty()) << Hidden().front();

    // A link above the theme's folder is the user's own path, and is followed.
    fs::create_directories(FDir / "real-icons");
    fs::create_symlink("real-icons", FDir / "icons");
    TBoundedRun above = Export({ "theme", set.string(), "-o", Path("icons/T") });
    EXPECT_EQ(above.Result.Exit, 0) << above.Result.Err;
    EXPECT_TRUE(fs::is_regular_file(FDir / "real-icons" / "T" / "index.theme"));

    // Links and files where the theme's folders should be, and a folder that is no theme.
    fs::create_directories(FDir / "linked-cursors");
    fs::create_symlink("../other", FDir / "linked-cursors" / "cursors");
    fs::create_symlink("other", FDir / "linked-out");
    anitest::WriteBytes(FDir / "file-out", { 'f' });
    fs::create_directories(FDir / "home");
    anitest::WriteBytes(FDir / "home" / "notes.txt", { 'n' });
    const std::vector<std::pair<std::string, std::string>> refused = {
        { "linked-cursors", "'" + Path("linked-cursors/cursors") + "' is a symbolic link" },
        { "linked-out", "'" + Path("linked-out") + "' is a symbolic link" },
        { "linked-out/", "'" + Path("linked-out") + "' is a symbolic link" },
        { "file-out", "exists and is no folder" },
        { "home", "holds no cursor theme" },
    };
    for (const auto& [out, said] : refused) {
        SCOPED_TRACE(out);
        std::vector<std::string> before = Tree(FDir.Path());
        TBoundedRun bounded = Export({ "theme", set.string(), "-o", Path(out) });
        EXPECT_BOUNDED(bounded);
        EXPECT_EQ(bounded.Result.Exit, 1);
        EXPECT_NE(bounded.Result.Err.find(said), std::string::npos) << bounded.Result.Err;
        EXPECT_EQ(Tree(FDir.Path()), before);
    }

    // Writes that fail half-way (a file-size limit below the second cursor's size) and a set of
    // which no cursor converts: the old theme stays as it was, a new one is not made.
    std::vector<std::string> before = Tree(FDir / "out");
    fs::path big = Set("big", {});
    anitest::WriteBytes(big / "arrow.cur", Ani().Anih(1, 6).Frame(8, 8, 0xFF00FF00u).Bytes());
    anitest::WriteBytes(big / "help.cur", Ani().Anih(1, 6).Frame(256, 256, 0xFF00FF00u).Bytes());
    TBoundedRun cut = Export({ "theme", big.string(), "-o", Path("out") }, rlim_t { 64 } * 1024);
    EXPECT_BOUNDED(cut);
    EXPECT_EQ(cut.Result.Exit, 1) << cut.Result.Err;
    EXPECT_EQ(Tree(FDir / "out"), before);
    TBoundedRun newCut = Export({ "theme", big.string(), "-o", Path("new") }, rlim_t { 64 } * 1024);
    EXPECT_EQ(newCut.Result.Exit, 1);
    fs::path broken = Set("broken", {});
    anitest::WriteBytes(broken / "arrow.cur", { 'R', 'I', 'F', 'F' });
    TBoundedRun none = Export({ "theme", broken.string(), "-o", Path("new") });
    EXPECT_EQ(none.Result.Exit, 1);
    EXPECT_NE(none.Result.Err.find("nothing written"), std::string::npos) << none.Result.Err;
    EXPECT_FALSE(fs::exists(FDir / "new"));
    EXPECT_TRUE(Hidden().empty()) << Hidden().front();
}

// export xcursor and export png write into a folder that exists: a link where a file goes is
// replaced by the file, never written through, and a link where the folder goes is refused.
TEST_F(ExportHostile, FolderExportsReplaceLinksAndNeverWriteThroughThem)
{
    std::string cursor = Write("wait.ani", CursorBytes());
    fs::create_directories(FDir / "elsewhere");
    anitest::WriteBytes(FDir / "elsewhere" / "victim", { 'v' });
    fs::create_directories(FDir / "x");
    fs::create_symlink("../elsewhere/victim", FDir / "x" / "wait");
    fs::create_directories(FDir / "p");
    fs::create_symlink("../elsewhere/victim", FDir / "p" / "index.json");
    fs::create_symlink("../elsewhere/victim", FDir / "p" / "frame00-008x008-32bpp.png");
    fs::create_symlink("elsewhere", FDir / "linked");

    TBoundedRun xcursor = Export({ "xcursor", cursor, "-o", Path("x") });
    EXPECT_BOUNDED(xcursor);
    EXPECT_EQ(xcursor.Result.Exit, 0) << xcursor.Result.Err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(FDir / "x" / "wait")));
    TBoundedRun png = Export({ "png", cursor, "-o", Path("p") });
    EXPECT_BOUNDED(png);
    EXPECT_EQ(png.Result.Exit, 0) << png.Result.Err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(FDir / "p" / "index.json")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(FDir / "p" / "frame00-008x008-32bpp.png")));
    EXPECT_EQ(anitest::ReadText(FDir / "elsewhere" / "victim"), "v");

    // A write that fails half-way leaves none of the images whose index was not written.
    std::vector<uint32_t> noise(size_t { 256 } * 256);
    uint32_t state = 1;
    for (uint32_t& pixel : noise)
        pixel = (state = state * 1664525u + 1013904223u) | 0xFF000000u;
    std::string two = Write("two.ani",
        Ani()
            .Anih(2, 6)
            .Icon(Ico().Bmp32(8, 8, std::vector<uint32_t>(64, 0xFF00FF00u)).Bytes())
            .Icon(Ico().Bmp32(256, 256, noise).Bytes())
            .Bytes());
    TBoundedRun cut = Export({ "png", two, "-o", Path("cut") }, rlim_t { 64 } * 1024);
    EXPECT_BOUNDED(cut);
    EXPECT_EQ(cut.Result.Exit, 1) << cut.Result.Err;
    EXPECT_EQ(Tree(FDir / "cut"), std::vector<std::string> {});

    for (const char* form : { "xcursor", "png" }) {
        SCOPED_TRACE(form);
        TBoundedRun linked = Export({ form, cursor, "-o", Path("linked") });
        EXPECT_BOUNDED(linked);
        EXPECT_EQ(linked.Result.Exit, 1);
        EXPECT_NE(linked.Result.Err.find("it is a symbolic link"), std::string::npos) << linked.Result.Err;
        EXPECT_EQ(Tree(FDir / "elsewhere"), std::vector<std::string> { "victim" });
    }
}

} // namespace
