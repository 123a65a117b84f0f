// Which commands load a GUI library: only play and pointer, when they open a window. The dynamic loader's
// own record (LD_DEBUG=files, on stderr) lists every library mapped into the program.
#include "builders/AniBuilder.h"
#include "tests/tools/CliRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

using anitest::Ani;

namespace {

class GuiLibraries : public anitest::CliTest {
protected:
    // The libraries the program loaded, one "file=NAME" record each, and what it wrote.
    anitest::CliResult RunRecordingLibraries(const std::vector<std::string>& args)
    {
        ::setenv("LD_DEBUG", "files", 1);
        anitest::CliResult result = Run(args);
        ::unsetenv("LD_DEBUG");
        return result;
    }
    static std::vector<std::string> GuiLibrariesIn(const std::string& record)
    {
        std::vector<std::string> found;
        std::istringstream lines(record);
        for (std::string line; std::getline(lines, line);) {
            size_t file = line.find("file=");
            if (file == std::string::npos)
                continue;
            std::string name = line.substr(file + 5, line.find_first_of(" \t;", file) - file - 5);
            name = name.substr(name.rfind('/') + 1);
            // The toolkits. The X11 client library, which the program links to ask whether a
            // display can be reached, opens none by itself.
            for (const char* gui : { "libQt", "libvclqt", "libgtk", "libgdk-3", "libwayland-client" })
                if (name.rfind(gui, 0) == 0)
                    found.push_back(name);
        }
        return found;
    }
};

TEST_F(GuiLibraries, InfoAndRenderLoadNone)
{
    std::string file = Write("one.ani", Ani().Anih(1, 5).Frame(16, 16, 0xFF0000FF).Bytes());
    struct Case {
        std::vector<std::string> Args;
    };
    for (const Case& c : { Case { { "info", file } }, Case { { "info", "--json", file } },
             Case { { "render", file, "-o", Path("out.png") } } }) {
        auto result = RunRecordingLibraries(c.Args);
        EXPECT_EQ(result.Exit, 0) << c.Args[0] << ": " << result.Err;
        ASSERT_NE(result.Err.find("file=libvcl.so"), std::string::npos) << "no loader record";
        EXPECT_EQ(GuiLibrariesIn(result.Err), std::vector<std::string> {}) << c.Args[0];
    }
}

// The counter-check that the record shows a loaded backend: play with a display loads Qt (here
// the offscreen one), then ends at once on a cursor whose playing cannot start.
TEST_F(GuiLibraries, PlayInAWindowLoadsTheQtBackend)
{
    std::string file
        = Write("nosteps.ani", Ani().Anih(0, 10, 1).List("fram").Frame(4, 4, 0xFFFF0000).End().Bytes());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto result = RunRecordingLibraries({ "play", file });
    if (result.Err.find("built without the Qt backend") != std::string::npos)
        GTEST_SKIP() << "anicursor was built without the Qt backend";
    EXPECT_EQ(result.Exit, 1);
    std::vector<std::string> gui = GuiLibrariesIn(result.Err);
    EXPECT_NE(std::find(gui.begin(), gui.end(), "libvclqt.so"), gui.end()) << result.Err;
}

} // namespace
