/*
 * Exercises vcl::GetTempPathA and vcl::GetTempFileNameA on a POSIX system by way of TMPDIR, the
 * file-creation mask and errno. The path tests set or clear TMPDIR and compare the text and length
 * that come back. The file tests work in a fresh directory and then look at what is on disk. A
 * number of 0 asks for a new file to be created, while any other number only forms a name, which
 * one test uses to fill the whole range of names.
 */
#include "platform/Windows/Windows.h"
#include "tests/support/ScopedTempDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using anitest::ScopedTempDir;
namespace fs = std::filesystem;

namespace {

// The string is cut by the returned length, not at the first null, so a wrong length shows up as
// stray '#' characters or a missing tail.
std::string TempPath(uint32_t length = 255)
{
    std::vector<char> buffer(length, '#');
    uint32_t result = vcl::GetTempPathA(length, buffer.data());
    EXPECT_GT(result, 0u);
    EXPECT_LT(result, length);
    return std::string(buffer.data(), result);
}

// Sets the file-creation mask for the length of a test.
class ScopedUmask {
public:
    // umask can only be read by setting it, so saving the old mask and installing the new one are
    // a single call.
    explicit ScopedUmask(mode_t mask)
        : FPrevious(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(FPrevious); }

private:
    mode_t FPrevious;
};

} // namespace

TEST(GetTempPathA, GivesTmpDirEndingWithASeparator)
{
    ScopedTempDir dir;
    dir.UseAsTmpDir();
    EXPECT_EQ(TempPath(), dir.Path().string() + "/");
    ::setenv("TMPDIR", (dir.Path().string() + "/").c_str(), 1);
    // A separator that TMPDIR already ends with is not doubled.
    EXPECT_EQ(TempPath(), dir.Path().string() + "/");
}

TEST(GetTempPathA, FallsBackToTmpWithoutTmpDir)
{
    ScopedTempDir dir;
    dir.UseAsTmpDir();
    ::unsetenv("TMPDIR");
    EXPECT_EQ(TempPath(), "/tmp/");
    ::setenv("TMPDIR", "", 1);
    EXPECT_EQ(TempPath(), "/tmp/");
}

TEST(GetTempPathA, TooSmallABufferIsLeftAloneAndTheNeededLengthReturned)
{
    ScopedTempDir dir;
    dir.UseAsTmpDir();
    ::setenv("TMPDIR", "/var/tmp", 1);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(vcl::GetTempPathA(9, buffer), 10u); // "/var/tmp/" and its terminator
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));
    // Ten bytes just hold the nine characters and the terminator. On success the count leaves the
    // terminator out, hence 9 here but 10 when the buffer is too small.
    EXPECT_EQ(vcl::GetTempPathA(10, buffer), 9u);
    EXPECT_STREQ(buffer, "/var/tmp/");
    EXPECT_EQ(vcl::GetTempPathA(0, nullptr), 10u);
}

TEST(GetTempFileNameA, CreatesAnEmptyFileOnlyItsOwnerCanReadOrWrite)
{
    ScopedTempDir dir;
    ScopedUmask mask(022);
    char name[vcl::MAX_PATH];
    std::string path = dir.Path().string() + "/";
    unsigned unique = vcl::GetTempFileNameA(path.c_str(), "ANI", 0, name);
    ASSERT_NE(unique, 0u);
    char expected[32];
    std::snprintf(expected, sizeof expected, "ANI%04X.tmp", unique);
    EXPECT_EQ(std::string(name), path + expected);
    struct stat info { };
    // lstat does not follow links, so a symbolic link under this name would fail the regular-file
    // check.
    ASSERT_EQ(::lstat(name, &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    // A mask of 022 takes away no owner bits and leaves group and others their read bit, so 0600
    // has to come from the call itself.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

TEST(GetTempFileNameA, EveryNameIsNew)
{
    ScopedTempDir dir;
    char name[vcl::MAX_PATH];
    std::set<std::string> names;
    for (int i = 0; i < 300; ++i) {
        ASSERT_NE(vcl::GetTempFileNameA(dir.Path().c_str(), "ANI", 0, name), 0u);
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_EQ(dir.Entries().size(), 300u);
}

// Every name but one is taken, one of them by a symbolic link: the call must find the free
// one, never write through the link, and fail once nothing is free.
TEST(GetTempFileNameA, NeverTakesAnExistingNameAndFailsWhenAllAreTaken)
{
    ScopedTempDir dir;
    char name[vcl::MAX_PATH];
    const unsigned freeNumber = 0x1234;
    // Counting starts at 1 because 0 would create a file instead of forming a name.
    for (unsigned number = 1; number <= 0xFFFF; ++number) {
        if (number == freeNumber)
            continue;
        ASSERT_NE(vcl::GetTempFileNameA(dir.Path().c_str(), "ANI", number, name), 0u);
        if (number == 0x0042) {
            ASSERT_EQ(::symlink((dir / "target").c_str(), name), 0);
            continue;
        }
        // O_EXCL fails on an existing file, so two numbers that formed the same name would be
        // noticed here.
        int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
    EXPECT_EQ(vcl::GetTempFileNameA(dir.Path().c_str(), "ANI", 0, name), freeNumber);
    EXPECT_EQ(fs::path(name).filename(), "ANI1234.tmp");
    // Cleared first, so that a value left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(vcl::GetTempFileNameA(dir.Path().c_str(), "ANI", 0, name), 0u);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(fs::exists(dir / "target"));
}

TEST(GetTempFileNameA, AGivenNumberOnlyFormsTheName)
{
    ScopedTempDir dir;
    char name[vcl::MAX_PATH];
    // The prefix is cut to three characters and the number padded to four hex digits: "ANIMAL" and
    // 0x2A give ANI002A.tmp.
    EXPECT_EQ(vcl::GetTempFileNameA(dir.Path().c_str(), "ANIMAL", 0x2A, name), 0x2Au);
    EXPECT_EQ(std::string(name), (dir / "ANI002A.tmp").string());
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(GetTempFileNameA, FailsWhereNoFileCanBeMade)
{
    ScopedTempDir dir;
    char name[vcl::MAX_PATH];
    errno = 0;
    EXPECT_EQ(vcl::GetTempFileNameA((dir / "missing").c_str(), "ANI", 0, name), 0u);
    EXPECT_EQ(errno, ENOENT);
    std::string deep = dir.Path().string() + "/" + std::string(250, 'd');
    errno = 0;
    EXPECT_EQ(vcl::GetTempFileNameA(deep.c_str(), "ANI", 0, name), 0u);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(vcl::GetTempFileNameA(nullptr, "ANI", 0, name), 0u);
    EXPECT_TRUE(dir.Entries().empty());
}
