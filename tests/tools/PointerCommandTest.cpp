// anicursor pointer: the cursors it makes the pointer in turn (on Qt's offscreen display), the
// files it leaves out, and wrong usage.
#include "builders/AniBuilder.h"
#include "tests/tools/CliRun.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using anitest::Ani;

namespace {

// Sets an environment variable (or removes it, for null) for its scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value)
        : FName(name)
    {
        if (const char* old = std::getenv(name))
            FOld = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
};

class PointerCommand : public anitest::CliTest {
protected:
    ScopedVariable FPlatform { "QT_QPA_PLATFORM", "offscreen" };

    static bool WithoutQt(const anitest::CliResult& result)
    {
        return result.Err.find("built without the Qt backend") != std::string::npos;
    }
};

// Each cursor becomes the pointer once, in order, with what the system's loader made of it;
// a file that is no cursor is named on stderr and left out.
TEST_F(PointerCommand, EachCursorIsThePointerInTurn)
{
    std::string busy = Write("busy.ani",
        Ani()
            .Anih(2, 6, 2)
            .Rate({ 6, 12 })
            .List("fram")
            .Frame(16, 16, 0xFFFF0000)
            .Frame(16, 16, 0xFF00FF00)
            .End()
            .Bytes());
    std::string arrow
        = Write("arrow.ani", Ani().Anih(1, 10, 1).List("fram").Frame(32, 32, 0xFF0000FF).End().Bytes());
    std::string broken = Write("broken.ani", { 'R', 'I', 'F', 'X' });
    auto result = Run({ "pointer", busy, broken, arrow, "--seconds", "1", "--once" });
    if (WithoutQt(result))
        GTEST_SKIP() << "anicursor was built without the Qt backend";
    EXPECT_EQ(result.Exit, 1) << result.Err;
    EXPECT_EQ(result.Out,
        "1 frames=2 steps=2 size=16x16 hotspot=8,8 rates=6,12 file=\"" + busy + "\"\n"
            + "2 frames=1 steps=1 size=32x32 hotspot=16,16 rates=10 file=\"" + arrow + "\"\n");
    EXPECT_NE(result.Err.find("anicursor: " + broken + ": Error reading cursor file: not a RIFF file"),
        std::string::npos)
        << result.Err;
}

// The component reads a file whose frames lie outside a frame list; the system's loader makes
// no cursor of it, and the pointer is then the default one, which is said with the reason.
TEST_F(PointerCommand, ACursorTheLoaderRefusesIsShownWithTheReason)
{
    std::string loose = Write("loose.ani", Ani().Anih(1, 10).Frame(8, 8, 0xFF0000FF).Bytes());
    auto result = Run({ "pointer", "--once", "--seconds", "1", "--brush", "203040", loose });
    if (WithoutQt(result))
        GTEST_SKIP() << "anicursor was built without the Qt backend";
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out,
        "1 none file=\"" + loose + "\" reason=\"the header names 1 frames, the 'fram' list holds 0\"\n");
}

TEST_F(PointerCommand, RefusalsAndWrongUsage)
{
    std::string file = Write("arrow.ani", Ani().Anih(1, 10).Frame(8, 8, 0xFF0000FF).Bytes());
    struct Case {
        std::vector<std::string> Args;
        int Exit;
    };
    const Case cases[] = {
        { { "pointer" }, 2 },
        { { "pointer", file, "--seconds", "0" }, 2 },
        { { "pointer", file, "--seconds", "3601" }, 2 },
        { { "pointer", file, "--seconds", "soon" }, 2 },
        { { "pointer", file, "--brush", "blue" }, 2 },
        { { "pointer", file, "--zoom", "2" }, 2 },
        { { "pointer", Path("missing.ani") }, 1 },
        { { "pointer", Write("nothing.ani", Ani().Anih(1, 10).Bytes()) }, 1 },
    };
    for (const Case& c : cases) {
        auto result = Run(c.Args);
        EXPECT_EQ(result.Exit, c.Exit) << c.Args.back() << ": " << result.Err;
        EXPECT_TRUE(result.Out.empty()) << result.Out;
        EXPECT_FALSE(result.Err.empty());
    }
}

TEST_F(PointerCommand, NeedsADisplay)
{
    std::string file = Write("arrow.ani", Ani().Anih(1, 10).Frame(8, 8, 0xFF0000FF).Bytes());
    anitest::CliResult result;
    {
        ScopedVariable platform("QT_QPA_PLATFORM", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
            display("DISPLAY", ":9731");
        result = Run({ "pointer", file });
    }
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("cannot open display ':9731'"), std::string::npos) << result.Err;
    EXPECT_TRUE(result.Out.empty()) << result.Out;
}

} // namespace
