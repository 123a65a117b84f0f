// The new folder that a theme is made in: private until it is put in place, its files and
// links made in it directly, and whatever this run did not make there refused, never followed.
#include "tests/support/ScopedTempDir.h"
#include "tools/anicursor/OutputFile.h"

#include "platform/Classes/SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a mismatch
// with the text that is expected. Links are followed.
std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

mode_t ModeOf(const fs::path& file)
{
    struct stat info { };
    // lstat does not follow links, so a link standing where a file or folder belongs gives its own
    // mode. The mask below keeps the permission bits with setuid, setgid and sticky, and drops the
    // file type. After a failed call the zeroed info gives 0.
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
}

// The umask of the process, set for one test and given back.
class TUmask {
public:
    // The call that installs the new mask also returns the old one, which is what the destructor
    // puts back.
    explicit TUmask(mode_t mask)
        : FSaved(::umask(mask))
    {
    }
    ~TUmask() { ::umask(FSaved); }
    TUmask(const TUmask&) = delete;
    TUmask& operator=(const TUmask&) = delete;

private:
    mode_t FSaved;
};

TEST(NewFolder, IsPrivateUntilCommittedThenHasTheModesOfNewFilesAndFolders)
{
    anitest::ScopedTempDir dir;
    for (mode_t mask : { mode_t { 022 }, mode_t { 027 }, mode_t { 077 } }) {
        // In force from before the folder is made until after the last check of the round. Mask
        // 022 gives folders 0755 and files 0644, 027 gives 0750 and 0640, 077 gives 0700 and 0600,
        // while the uncommitted folder is 0700 under all three.
        TUmask umask(mask);
        const fs::path out = dir / ("theme" + std::to_string(mask));
        anicursor::TNewFolder folder(out.string());
        EXPECT_EQ(ModeOf(folder.Path()), 0700) << "nobody else can put a name in it";
        folder.MakeFolder("cursors");
        const std::string pixels(5000, '\x7f');
        // Three parts become one file of 4 + 5000 bytes; the empty part at the end adds nothing.
        folder.WriteFile("cursors/left_ptr",
            std::vector<anicursor::TOutputPart> {
                { "head", 4 }, { pixels.data(), pixels.size() }, { "", 0 } });
        // The target is relative to the link's own folder, so it holds wherever the theme is in
        // the end.
        folder.WriteLink("cursors/default", "left_ptr");
        folder.WriteFile("index.theme", std::string("[Icon Theme]\n"));
        EXPECT_FALSE(fs::exists(out)) << "nothing is in place before Commit";
        folder.Commit();
        EXPECT_EQ(ReadAll(out / "cursors" / "left_ptr"), "head" + pixels);
        EXPECT_EQ(fs::read_symlink(out / "cursors" / "default"), "left_ptr");
        EXPECT_EQ(ModeOf(out), 0777 & ~mask);
        EXPECT_EQ(ModeOf(out / "cursors"), 0777 & ~mask);
        EXPECT_EQ(ModeOf(out / "cursors" / "left_ptr"), 0666 & ~mask);
        EXPECT_EQ(ModeOf(out / "index.theme"), 0666 & ~mask);
        EXPECT_THROW(folder.WriteFile("late", std::string("x")), vcl::EFCreateError)
            << "a folder in place is no longer written directly";
        EXPECT_FALSE(fs::exists(out / "late"));
    }
}

TEST(NewFolder, NamesItMadeAreReplacedAndNamesItDidNotMakeAreRefused)
{
    anitest::ScopedTempDir dir;
    const fs::path victim = dir / "victim";
    {
        std::ofstream(victim) << "keep";
    }
    // Held by pointer so that the test can end the folder's life while dir and victim are still
    // there to be looked at.
    auto made = std::make_unique<anicursor::TNewFolder>((dir / "theme").string());
    anicursor::TNewFolder& folder = *made;
    folder.MakeFolder("cursors");

    // A name written twice (two cursors of one role) holds what was written last.
    folder.WriteLink("cursors/wait", "watch");
    // Written through the link, the text would land in watch and wait would stay a link: reading
    // wait would then give "again" and not "second".
    folder.WriteFile("cursors/wait", std::string("second"));
    folder.WriteFile("cursors/watch", std::string("first"));
    folder.WriteFile("cursors/watch", std::string("again"));

    // Names that something else put in the private folder are never followed or replaced.
    const fs::path cursors = fs::path(folder.Path()) / "cursors";
    fs::create_symlink(victim, cursors / "planted");
    fs::create_symlink(victim, cursors / "planted-link");
    // A plain open of a FIFO for writing waits for a reader, so a write that opened it could hang
    // the test.
    ASSERT_EQ(::mkfifo((cursors / "fifo").c_str(), 0600), 0);
    // The link leads to dir itself, so a file written through it would turn up as dir / "x".
    fs::create_symlink(dir.Path(), fs::path(folder.Path()) / "elsewhere");
    struct TCase {
        const char* What;
        std::function<void()> Make;
    };
    const TCase cases[] = {
        { "a file over a planted link", [&] { folder.WriteFile("cursors/planted", std::string("x")); } },
        { "a link over a planted link", [&] { folder.WriteLink("cursors/planted-link", "watch"); } },
        { "a file over a FIFO", [&] { folder.WriteFile("cursors/fifo", std::string("x")); } },
        { "a folder over a planted link", [&] { folder.MakeFolder("elsewhere"); } },
        { "a file through a folder it did not make",
            [&] { folder.WriteFile("elsewhere/x", std::string("x")); } },
        { "a name that climbs out", [&] { folder.WriteFile("cursors/..", std::string("x")); } },
        { "a folder made twice", [&] { folder.MakeFolder("cursors"); } },
    };
    for (const TCase& test : cases) {
        // A failure is only recorded, so the cases after it still run. An exception of another
        // type is not caught here and ends the test.
        try {
            test.Make();
            ADD_FAILURE() << test.What << " was made";
        } catch (const vcl::EFCreateError& error) {
            EXPECT_NE(error.Message().find("Cannot create file"), std::string::npos) << test.What;
        }
    }
    EXPECT_EQ(ReadAll(victim), "keep");
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_TRUE(fs::is_symlink(cursors / "planted"));
    EXPECT_TRUE(fs::is_fifo(cursors / "fifo"));
    EXPECT_EQ(ReadAll(cursors / "wait"), "second");
    EXPECT_FALSE(fs::is_symlink(cursors / "wait"));
    EXPECT_EQ(ReadAll(cursors / "watch"), "again");

    // Not committed: the new folder goes with everything in it, what its links point at stays.
    const std::string path = folder.Path();
    made.reset();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(dir / "theme"));
    EXPECT_EQ(ReadAll(victim), "keep");
}

} // namespace
