// anicursor register: one line per screen cursor number, as the system loaded it, refusals and
// wrong usage.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/tools/CliRun.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using anitest::Ani;

namespace {

// The tests here run the command on files built by hand, with Frame supplying each image, so every
// size and hotspot in the expected lines can be traced back to its arguments.
class RegisterCommand : public anitest::CliTest {
protected:
    // The bitmap needs one value per pixel, hence size * size entries, all opaque green; size 8
    // gives 64. The hotspot is the part that tells otherwise equal frames apart.
    static anitest::Bytes Frame(int hotspotX, int hotspotY, int size)
    {
        return anitest::Ico()
            .Cursor(hotspotX, hotspotY)
            .Bmp32(size, size, std::vector<uint32_t>(static_cast<size_t>(size * size), 0xFF00FF00))
            .Bytes();
    }
};

} // namespace

TEST_F(RegisterCommand, PrintsWhatTheSystemLoadedUnderEachNumber)
{
    // The sequence starts with frame 1, whose hotspot is 1,1, yet the line below expects 3,4, that
    // of frame 0: the printed hotspot is not that of the first step shown.
    std::string busy = Write("busy.ani",
        Ani()
            .Anih(3, 10, 2, 3)
            .Rate({ 10, 20, 30 })
            .Seq({ 1, 0, 1 })
            .List("fram")
            .Icon(Frame(3, 4, 8))
            .Icon(Frame(1, 1, 8))
            .End()
            .Bytes());
    // The list reads frames that are raw bitmaps (no AF_ICON); the system does not.
    std::string raw
        = Write("raw.ani", Ani().Anih(1, 6, 1, 0).List("fram").Icon(Frame(0, 0, 4)).End().Bytes());
    auto result = Run({ "register", busy, raw });
    // A file the list accepts but the system does not still counts as success: it keeps its
    // number, 2, and its reason goes to stdout.
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out,
        "1 frames=2 steps=3 size=8x8 hotspot=3,4 rates=10,20,30 file=\"" + busy + "\"\n2 none file=\"" + raw
            + "\" reason=\"the header's flags say the frames are raw bitmaps, not icons\"\n");
    EXPECT_EQ(result.Err, "");
}

// Each refused file is one line on stderr: the program, the file, what the list said of it
// and why. A FIFO or a folder in place of a file is refused at once, never waited on or read.
TEST_F(RegisterCommand, RefusedFilesAreOneLineEachAndTheRestRegistered)
{
    std::string good = Write("good.ani", Ani().Anih(1, 6).List("fram").Icon(Frame(0, 0, 4)).End().Bytes());
    std::string text = Write("text.ani", { 'h', 'i' });
    std::string missing = Path("missing.ani"), folder = Path("folder.ani"), fifo = Path("p.ani");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto result = Run({ "register", missing, text, folder, fifo, good }, 10);
    EXPECT_FALSE(result.TimedOut);
    EXPECT_EQ(result.Exit, 1);
    EXPECT_EQ(result.Out, "1 frames=1 steps=1 size=4x4 hotspot=0,0 rates=6 file=\"" + good + "\"\n");
    EXPECT_EQ(result.Err,
        "anicursor: " + missing + ": File missing.ani not found: Cannot open file \"" + missing
            + "\". No such file or directory\n" + "anicursor: " + text
            + ": Error reading cursor file: not a RIFF file: it holds only 2 bytes\n" + "anicursor: " + folder
            + ": File folder.ani not found: Cannot open file \"" + folder + "\". Is a directory\n"
            + "anicursor: " + fifo + ": File p.ani not found: Cannot open file \"" + fifo
            + "\". It is a FIFO, not a regular file\n");
}

TEST_F(RegisterCommand, WrongUsageExitsWithTwo)
{
    EXPECT_EQ(Run({ "register" }).Exit, 2);
    EXPECT_EQ(Run({ "register", "--frames" }).Exit, 2);
}
