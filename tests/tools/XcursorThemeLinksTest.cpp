// The links of an X cursor theme as sheet --theme and export windows-theme both follow them: while
// they stay inside the theme, wherever in it they lead, and never out of it, not even through a
// folder of the theme that is a link.
#include "tests/tools/CliRun.h"
#include "tests/tools/XcursorBytes.h"

#include <filesystem>
#include <gtest/gtest.h>

using anitest::Xcur;

namespace {

namespace fs = std::filesystem;

// Each link of the theme stands for one case: to another folder of the theme, by absolute path,
// through a linked folder to the outside, and in a ring.
class XcursorThemeLinks : public anitest::CliTest {
protected:
    void MakeTheme()
    {
        fs::create_directories(Path("theme/cursors"));
        fs::create_directories(Path("theme/more"));
        fs::create_directories(Path("outside"));
        Write("theme/cursors/left_ptr", Xcur().Add(32, 32, 32, 2, 3, 0, 0xFF101010u).Bytes());
        Write("theme/more/text", Xcur().Add(32, 32, 32, 16, 16, 0, 0xFF202020u).Bytes());
        Write("outside/hand", Xcur().Add(32, 32, 32, 8, 1, 0, 0xFF303030u).Bytes());
        // A relative target counts from the folder of the link, so this leads to theme/more/text:
        // out of cursors, yet still inside the theme.
        fs::create_symlink("../more/text", Path("theme/cursors/xterm"));
        fs::create_symlink(fs::absolute(Path("theme/cursors/left_ptr")), Path("theme/cursors/watch"));
        fs::create_symlink("../outside", Path("theme/out"));
        // By its text the target stays in theme/out, but that folder is itself a link, so the file
        // reached is outside/hand. A check of the path's spelling alone would let it through.
        fs::create_symlink("../out/hand", Path("theme/cursors/hand2"));
        // The first of the two links is made while its target does not exist yet, which
        // create_symlink allows; the second closes the ring.
        fs::create_symlink("cross", Path("theme/cursors/crosshair"));
        fs::create_symlink("crosshair", Path("theme/cursors/cross"));
    }
};

TEST_F(XcursorThemeLinks, BothCommandsFollowLinksInsideTheThemeOnly)
{
    MakeTheme();
    auto result = Run({ "sheet", "--theme", Path("theme"), "-o", Path("sheet.png") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    // The line breaks at both ends make each text match a whole line, so "left_ptr" cannot be
    // found inside the line of watch.
    for (const char* line : { "\n  xterm -> ../more/text\n", "\n  watch -> left_ptr\n", "\n  left_ptr\n",
             "\n  hand2: link out of the folder\n", "\n  crosshair: links in a ring\n" })
        EXPECT_NE(result.Out.find(line), std::string::npos) << line << result.Out;

    result = Run({ "export", "windows-theme", Path("theme"), "-o", Path("set") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    for (const char* line : { "  Arrow.cur (left_ptr)\n", "  IBeam.cur (xterm)\n", "  Wait.cur (watch)\n" })
        EXPECT_NE(result.Out.find(line), std::string::npos) << line << result.Out;
    // The message names the file finally reached, not the text of the link, hence the canonical
    // path.
    EXPECT_NE(result.Err.find("cursors/hand2 (Hand): it is a link to '"
                  + fs::canonical(Path("outside/hand")).string() + "', outside the theme"),
        std::string::npos)
        << result.Err;
    // The export reports the ring as a link to nothing, where the sheet calls it a ring.
    EXPECT_NE(result.Err.find("cursors/crosshair (Crosshair): it is a link to nothing"), std::string::npos)
        << result.Err;
    EXPECT_FALSE(fs::exists(Path("set/Hand.cur")));
    EXPECT_FALSE(fs::exists(Path("set/Crosshair.cur")));
}

} // namespace
