// anicursor play --timeline: the lines it prints for each painted step on the virtual clock,
// its refusals and wrong usage.
#include "builders/AniBuilder.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/tools/CliRun.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

using anitest::Ani;

namespace {

// Plays small animations on a virtual clock and compares the printed steps, so the expected times
// are exact and no test depends on real time. ThreeSteps supplies the usual file, and Run starts
// the program with the arguments of each case. A jiffy counts 14 ms, which turns rates into the
// times after t=. Tests that leave out --timeline ask for a window, and DisplayVariables controls
// the environment for them so that the result does not depend on the desktop they run on.
constexpr uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;

class PlayCommand : public anitest::CliTest {
protected:
    // Hides the two-argument Write of the base class, which is why that one is called by its full
    // name. The file name is fixed, so a test that needs two files at once must call
    // CliTest::Write with different names.
    std::string Write(const anitest::Bytes& bytes) { return CliTest::Write("cursor.ani", bytes); }
    // Three frames, three steps of rates 10, 20, 10 jiffies.
    std::string ThreeSteps(std::initializer_list<int32_t> sequence = { 0, 1, 2 })
    {
        return Write(Ani()
                         .Anih(3, 10, 3)
                         .Rate({ 10, 20, 10 })
                         .Seq(sequence)
                         .List("fram")
                         .Frame(4, 4, Red)
                         .Frame(4, 4, Green)
                         .Frame(4, 4, Blue)
                         .End()
                         .Bytes());
    }
};

TEST_F(PlayCommand, TimelinePrintsEachPaintedStep)
{
    std::string file = ThreeSteps();
    struct Case {
        std::string Ms;
        std::string Out;
    };
    // The end time is included: 560 still prints the step that starts at 560, and 559 does not.
    // With 0 the first step is painted all the same.
    const Case cases[] = {
        { "600",
            "t=0 step=0 frame=0\nt=140 step=1 frame=1\nt=420 step=2 frame=2\nt=560 step=0 "
            "frame=0\nstopped\n" },
        { "560",
            "t=0 step=0 frame=0\nt=140 step=1 frame=1\nt=420 step=2 frame=2\nt=560 step=0 "
            "frame=0\nstopped\n" },
        { "559", "t=0 step=0 frame=0\nt=140 step=1 frame=1\nt=420 step=2 frame=2\nstopped\n" },
        { "0", "t=0 step=0 frame=0\nstopped\n" },
    };
    for (const Case& c : cases) {
        // Position, width and brush are given to show that they are accepted and leave the printed
        // steps unchanged.
        auto result = Run({ "play", file, "--timeline", c.Ms, "--x", "3", "--y", "2", "--width", "10",
            "--brush", "123456" });
        EXPECT_EQ(result.Exit, 0) << c.Ms << ": " << result.Err;
        EXPECT_EQ(result.Out, c.Out) << c.Ms;
    }
}

TEST_F(PlayCommand, FrameIsTheOneTheSequenceNames)
{
    // Steps 0 and 1 show the same frame, and each still gets its own line. The end time of 420 is
    // exactly the start of step 2.
    auto result = Run({ "play", ThreeSteps({ 2, 2, 0 }), "--timeline", "420" });
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "t=0 step=0 frame=2\nt=140 step=1 frame=2\nt=420 step=2 frame=0\nstopped\n");
}

TEST_F(PlayCommand, StepThatCannotBePaintedIsReportedAndSkipped)
{
    // Step 1 names frame 5 of a file with one frame. It prints no line at 140 but its time still
    // passes, so step 0 returns at 280.
    std::string file = Write(Ani().Anih(2, 10, 1).Seq({ 0, 5 }).List("fram").Frame(4, 4, Red).End().Bytes());
    auto result = Run({ "play", file, "--timeline", "280" });
    EXPECT_EQ(result.Exit, 0);
    EXPECT_EQ(result.Out, "t=0 step=0 frame=0\nt=280 step=0 frame=0\nstopped\n");
    EXPECT_NE(result.Err.find("List index out of bounds (5)"), std::string::npos) << result.Err;
}

TEST_F(PlayCommand, FailedStartIsRefused)
{
    // No steps at all: the first painting fails.
    auto result = Run({ "play", Write(Ani().Anih(0, 10, 1).List("fram").Frame(4, 4, Red).End().Bytes()),
        "--timeline", "100" });
    EXPECT_EQ(result.Exit, 1);
    // Even a start that fails ends with the stopped line, so the output is not empty here, unlike
    // for the refusals below.
    EXPECT_EQ(result.Out, "stopped\n");
    EXPECT_NE(result.Err.find("cannot play"), std::string::npos) << result.Err;
}

TEST_F(PlayCommand, RefusalsAndWrongUsage)
{
    std::string file = ThreeSteps();
    struct Case {
        std::vector<std::string> Args;
        int Exit;
    };
    // Exit 2 stands for wrong arguments, 1 for a file that cannot be used: one that is missing,
    // and one that has a header but no frames. The cases with --speed, --zoom and --left ask for
    // no timeline, so their exit code 2 also shows that arguments are judged before a display is
    // looked for.
    const Case cases[] = {
        { { "play" }, 2 },
        { { "play", file, file, "--timeline", "10" }, 2 },
        { { "play", file, "--timeline", "-1" }, 2 },
        { { "play", file, "--timeline", "soon" }, 2 },
        { { "play", file, "--timeline", "10", "--brush", "blue" }, 2 },
        { { "play", file, "--timeline", "10", "--x", "-4" }, 2 },
        { { "play", file, "--speed", "2" }, 2 },
        { { "play", file, "--zoom", "0" }, 2 },
        { { "play", file, "--zoom", "17" }, 2 },
        { { "play", file, "--zoom", "twice" }, 2 },
        { { "play", file, "--left", "10" }, 2 },
        { { "play", file, "--left", "10", "--top", "99999" }, 2 },
        { { "play", (FDir / "missing.ani").string(), "--timeline", "10" }, 1 },
        { { "play", Write(Ani().Anih(1, 10).Bytes()), "--timeline", "10" }, 1 },
    };
    for (const Case& c : cases) {
        auto result = Run(c.Args);
        EXPECT_EQ(result.Exit, c.Exit) << c.Args.back() << ": " << result.Err;
        EXPECT_TRUE(result.Out.empty()) << result.Out;
        EXPECT_FALSE(result.Err.empty());
    }
}

// Sets the display variables for the program run in its scope, and puts them back after.
class DisplayVariables {
public:
    // Clears all three variables before setting any, so a null argument means unset, not
    // unchanged. The environment belongs to the whole process, so two of these objects should not
    // overlap unless one is nested in the other.
    DisplayVariables(const char* display, const char* platform)
    {
        for (auto& variable : FSaved) {
            // The value is copied into a string before the variable is removed, because the
            // pointer from getenv may not outlive a change to the environment.
            if (const char* value = std::getenv(variable.Name))
                variable.Value = value;
            ::unsetenv(variable.Name);
        }
        if (display != nullptr)
            ::setenv("DISPLAY", display, 1);
        if (platform != nullptr)
            ::setenv("QT_QPA_PLATFORM", platform, 1);
    }
    // Removes a variable that was not set before, instead of leaving it set to an empty text.
    ~DisplayVariables()
    {
        for (auto& variable : FSaved)
            if (variable.Value)
                ::setenv(variable.Name, variable.Value->c_str(), 1);
            else
                ::unsetenv(variable.Name);
    }

private:
    struct SavedVariable {
        const char* Name;
        // Empty means that the variable was not set, which differs from being set to an empty
        // string.
        std::optional<std::string> Value;
    };
    // Only the variables named here are cleared and restored, so one that the constructor is to
    // set needs an entry.
    SavedVariable FSaved[3] = { { "DISPLAY", {} }, { "WAYLAND_DISPLAY", {} }, { "QT_QPA_PLATFORM", {} } };
};

TEST_F(PlayCommand, WindowNeedsADisplay)
{
    std::string file = ThreeSteps();
    anitest::CliResult result;
    {
        // The object needs a name: an unnamed one would be destroyed at the end of this statement,
        // before Run. The inner block ends its life before the checks, and result is declared
        // outside so that it survives.
        DisplayVariables none(nullptr, nullptr);
        result = Run({ "play", file });
    }
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("--timeline"), std::string::npos) << result.Err;
}

// Qt would end the program on a display it cannot reach; play says so and exits 1 instead.
TEST_F(PlayCommand, DisplayThatIsNotThereIsRefused)
{
    std::string file = ThreeSteps();
    // The cast gives both elements the type const char*, without which the type of the list could
    // not be deduced. The second round leaves QT_QPA_PLATFORM unset, so the refusal must not
    // depend on that variable.
    for (const char* platform : { "xcb", static_cast<const char*>(nullptr) }) {
        anitest::CliResult result;
        {
            DisplayVariables absent(":9731", platform);
            result = Run({ "play", file, "--zoom", "2" });
        }
        EXPECT_EQ(result.Exit, 1) << result.Err;
        EXPECT_NE(result.Err.find("cannot open display ':9731'"), std::string::npos) << result.Err;
        EXPECT_TRUE(result.Out.empty()) << result.Out;
    }
}

} // namespace
