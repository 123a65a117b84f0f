// runform as a user runs it: on forms made here, offscreen with --screenshot, and on a virtual X
// display with a window manager, where the mouse is moved, clicked and wheeled through the
// window system and the window closed by its frame's key.
#include "builders/AniBuilder.h"
#include "tests/support/HostileInputs.h"
#include "tests/support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using anitest::Ani;
using anitest::Bytes;
using namespace std::chrono_literals;

constexpr const char* RunformProgram = RUNFORM_PROGRAM;

void WriteFile(const std::string& name, const Bytes& bytes)
{
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Bytes PlayableCursor(const std::string& title)
{
    return Ani()
        .Anih(2, 6, 2)
        .Info(title, "Tests")
        .List("fram")
        .Frame(32, 32, 0xFFCC0000u)
        .Frame(32, 32, 0xFF0000CCu)
        .End()
        .Bytes();
}

// Accepted by the reader, but its step 0 cannot be drawn: the header says it has no steps.
Bytes CursorWithoutSteps()
{
    return Ani().Anih(0, 10, 1).List("fram").Frame(4, 4, 0xFFCC0000u).End().Bytes();
}

// A program started here, its output in files; it is ended when the test is done with it.
class TProgram {
public:
    TProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
        const std::string& outputs)
        : FOut(outputs + ".out")
        , FErr(outputs + ".err")
    {
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // The given variables take the place of the inherited ones of their names.
        std::vector<std::string> env(environment);
        for (char** e = environ; *e != nullptr; ++e) {
            std::string inherited(*e);
            std::string name = inherited.substr(0, inherited.find('=') + 1);
            if (std::none_of(environment.begin(), environment.end(),
                    [&](const std::string& given) { return given.starts_with(name); }))
                env.push_back(inherited);
        }
        std::vector<char*> envp;
        envp.reserve(env.size() + 1);
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, FOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, FErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TProgram()
    {
        if (FPid > 0 && !FStatus) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    bool Started() const { return FPid > 0; }
    // The wait status once the program ended within the time, else nothing.
    std::optional<int> Wait(std::chrono::milliseconds time)
    {
        auto end = std::chrono::steady_clock::now() + time;
        while (!FStatus && FPid > 0) {
            int status = 0;
            if (::waitpid(FPid, &status, WNOHANG) == FPid)
                FStatus = status;
            else if (std::chrono::steady_clock::now() > end)
                break;
            else
                std::this_thread::sleep_for(20ms);
        }
        return FStatus;
    }
    std::string Output() const { return ReadFile(FOut); }
    std::string Errors() const { return ReadFile(FErr); }
    // Waits until the output holds text.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds time = 10s) const
    {
        auto end = std::chrono::steady_clock::now() + time;
        while (Output().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

private:
    std::string FOut, FErr;
    pid_t FPid = -1;
    std::optional<int> FStatus;
};

class RunForm : public testing::Test {
protected:
    std::string Form(const std::string& name, const std::vector<Bytes>& cursors)
    {
        std::string file = Dir.Path().string() + "/" + name;
        WriteFile(file, anitest::hostile::CursorForm(cursors));
        return file;
    }
    anitest::ScopedTempDir Dir;
};

// Exited by itself, not by a signal, with the status.
void ExpectExit(const std::optional<int>& status, int code, const TProgram& program)
{
    ASSERT_TRUE(status.has_value()) << "still running";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n" << program.Errors();
    EXPECT_EQ(WEXITSTATUS(*status), code) << program.Errors();
}

std::vector<std::string> Offscreen()
{
    return { "QT_QPA_PLATFORM=offscreen" };
}

// The cursor alone, as it was found (a form of a couple of hundred bytes), and beside one that
// plays: the run ends by itself, and the other cursor plays on meanwhile.
TEST_F(RunForm, ACursorThatCannotBePlayedIsSaidOnceAndTheOthersPlayOn)
{
    struct Case {
        const char* Name;
        std::vector<Bytes> Cursors;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        { "alone", { CursorWithoutSteps() },
            { "ANICursorList1 [0] (untitled) steps 0\n", "cursor 0 still\n" } },
        { "beside another", { PlayableCursor("Playing"), CursorWithoutSteps() },
            { "ANICursorList1 [1] (untitled) steps 0\n", "cursor 0 playing\n", "cursor 1 still\n" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string form = Form(std::string(c.Name) + ".dfm", c.Cursors);
        std::string picture = Dir.Path().string() + "/" + c.Name + ".png";
        TProgram run({ RunformProgram, form, "--screenshot", picture }, Offscreen(),
            Dir.Path().string() + "/" + c.Name);
        ASSERT_TRUE(run.Started());
        ExpectExit(run.Wait(30s), 1, run);
        std::string errors = run.Errors();
        const std::string said = "runform: " + form + ": ANICursorList1 ["
            + std::to_string(c.Cursors.size() - 1) + "] cannot be played: List index out of bounds (-1)\n";
        EXPECT_NE(errors.find(said), std::string::npos) << errors;
        EXPECT_EQ(errors.find(said), errors.rfind(said)) << "said once";
        std::string output = run.Output();
        for (const std::string& line : c.Lines)
            EXPECT_NE(output.find(line), std::string::npos) << line << output;
        EXPECT_FALSE(ReadFile(picture).empty()) << "the window is pictured all the same";
    }
}

// No one is there to answer the reader's message box: its text is printed, and the run ends.
TEST_F(RunForm, ARefusedFormEndsTheScreenshotRunWithOne)
{
    std::string form = Form("refused.dfm", { Bytes { 'n', 'o', 't', ' ', 'a', 'n', 'i' } });
    std::string picture = Dir.Path().string() + "/refused.png";
    TProgram run(
        { RunformProgram, form, "--screenshot", picture }, Offscreen(), Dir.Path().string() + "/refused");
    ASSERT_TRUE(run.Started());
    ExpectExit(run.Wait(30s), 1, run);
    std::string errors = run.Errors();
    EXPECT_NE(errors.find("runform: " + form + ": Error reading cursor file\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("runform: " + form + ": Error reading ANICursorList1.Cursors"), std::string::npos)
        << errors;
    EXPECT_TRUE(ReadFile(picture).empty()) << "nothing pictured";
}

// A picture that cannot be written fails the run, saying so.
TEST_F(RunForm, APictureThatCannotBeWrittenEndsTheRunWithOne)
{
    std::string form = Form("one.dfm", { PlayableCursor("One") });
    std::string picture = Dir.Path().string() + "/no-such-folder/one.png";
    TProgram run(
        { RunformProgram, form, "--screenshot", picture }, Offscreen(), Dir.Path().string() + "/one");
    ASSERT_TRUE(run.Started());
    ExpectExit(run.Wait(30s), 1, run);
    std::string errors = run.Errors();
    EXPECT_NE(errors.find("runform: cannot write the picture " + picture + "\n"), std::string::npos)
        << errors;
}

// Many cursors: only the rows in sight are reported as played; the rest are out of sight.
TEST_F(RunForm, OnlyTheRowsInSightPlay)
{
    std::vector<Bytes> cursors;
    cursors.reserve(40);
    for (int i = 0; i < 40; ++i)
        cursors.push_back(PlayableCursor("Row " + std::to_string(i)));
    std::string form = Form("rows.dfm", cursors);
    TProgram run({ RunformProgram, form, "--screenshot", Dir.Path().string() + "/rows.png" }, Offscreen(),
        Dir.Path().string() + "/rows");
    ASSERT_TRUE(run.Started());
    ExpectExit(run.Wait(30s), 0, run);
    std::string output = run.Output();
    for (int i = 0; i < 40; ++i) {
        std::string expected = "cursor " + std::to_string(i) + (i < 12 ? " playing\n" : " out of sight\n");
        EXPECT_NE(output.find(expected), std::string::npos) << expected << output;
    }
}

// A virtual X display (Xvfb) with openbox on it, on a display number of the test's own choice,
// high enough not to meet a desktop's or a developer's display.
class TDisplay {
public:
    TDisplay()
    {
        for (int attempt = 0; attempt < 20 && FName.empty(); ++attempt)
            StartServer(300 + static_cast<int>((::getpid() + attempt * 37) % 400));
        if (FName.empty())
            return;
        FManager = std::make_unique<TProgram>(std::vector<std::string> { "/usr/bin/openbox" },
            std::vector<std::string> { "DISPLAY=" + FName }, FLogs.Path().string() + "/openbox");
        // openbox has taken the screen by the time a short wait is over.
        std::this_thread::sleep_for(1s);
    }
    ~TDisplay()
    {
        FManager.reset();
        if (FServer > 0) {
            ::kill(FServer, SIGTERM);
            ::waitpid(FServer, nullptr, 0);
        }
    }
    TDisplay(const TDisplay&) = delete;
    TDisplay& operator=(const TDisplay&) = delete;

    bool Ready() const { return !FName.empty() && FManager && FManager->Started(); }
    const std::string& Name() const { return FName; }
    // Runs xdotool with the arguments; its output.
    std::string Xdotool(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command { "/usr/bin/xdotool" };
        command.insert(command.end(), arguments.begin(), arguments.end());
        TProgram tool(command, { "DISPLAY=" + FName }, FLogs.Path().string() + "/xdotool");
        tool.Wait(20s);
        return tool.Output();
    }

private:
    // Xvfb on :number, which writes the number to the pipe once it takes clients; on a number
    // that is taken, it ends at once.
    void StartServer(int number)
    {
        if (::access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
            return;
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        std::string display = ":" + std::to_string(number), fd = std::to_string(fds[1]);
        const char* argv[] = { "/usr/bin/Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
            "1024x768x24", "-nolisten", "tcp", nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t server = -1;
        if (posix_spawn(&server, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            server = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string written;
        pollfd ready { fds[0], POLLIN, 0 };
        char c = 0;
        while (server > 0 && ::poll(&ready, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            written += c;
        ::close(fds[0]);
        if (written == std::to_string(number)) {
            FServer = server;
            FName = display;
        } else if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
    }

    pid_t FServer = -1;
    std::string FName;
    anitest::ScopedTempDir FLogs;
    std::unique_ptr<TProgram> FManager;
};

bool Installed(const char* program)
{
    return ::access(program, X_OK) == 0;
}

// The pointer's picture as the X server shows it (XFixes), and whether it is one of the frames
// of PlayableCursor: red or blue at its centre.
struct TPointer {
    int Width = 0, Height = 0;
    uint32_t Centre = 0;
    bool PlayableFrame() const
    {
        uint32_t r = (Centre >> 16) & 0xFF, g = (Centre >> 8) & 0xFF, b = Centre & 0xFF;
        return (r > 0xA0 && g < 0x40 && b < 0x40) || (b > 0xA0 && r < 0x40 && g < 0x40);
    }
};

std::optional<TPointer> PointerSeen(const std::string& display)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return std::nullopt;
    std::optional<TPointer> seen;
    if (XFixesCursorImage* image = XFixesGetCursorImage(connection)) {
        seen = TPointer { image->width, image->height,
            static_cast<uint32_t>(image->pixels[(image->height / 2) * image->width + image->width / 2]) };
        XFree(image);
    }
    XCloseDisplay(connection);
    return seen;
}

// Waits until the pointer shows a frame of PlayableCursor, or no longer does.
bool WaitForPointer(const std::string& display, bool playableFrame)
{
    auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        std::optional<TPointer> seen = PointerSeen(display);
        if (seen && seen->PlayableFrame() == playableFrame)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Clicks in the window at (x, y) of its client area.
void ClickAt(TDisplay& display, const std::string& window, int x, int y, const char* button = "1")
{
    // Not --sync, which waits for ever when the pointer is there already.
    display.Xdotool({ "mousemove", "--window", window, std::to_string(x), std::to_string(y) });
    std::this_thread::sleep_for(100ms);
    display.Xdotool({ "click", button });
}

// The rows are 44 pixels apart from 8 down, each cursor's cell 32 high; the text right of it.
int RowY(int row)
{
    return 8 + row * 44 + 8;
}

TEST_F(RunForm, ClicksAndTheWheelReachTheRowsOnAWindowSystem)
{
    if (!Installed("/usr/bin/Xvfb") || !Installed("/usr/bin/openbox") || !Installed("/usr/bin/xdotool"))
        GTEST_SKIP() << "needs Xvfb, openbox and xdotool (./dev installs them)";
    TDisplay display;
    ASSERT_TRUE(display.Ready()) << "no virtual display";
    std::vector<Bytes> cursors;
    cursors.reserve(31);
    for (int i = 0; i < 30; ++i)
        cursors.push_back(PlayableCursor("Row " + std::to_string(i)));
    cursors.push_back(CursorWithoutSteps());
    std::string form = Form("clicks.dfm", cursors);
    // On a window system Qt talks to the session bus, whose library keeps a buffer to the end:
    // the leak checker of the sanitizer build is told of that library's, and only of that.
    std::string suppressions = Dir.Path().string() + "/lsan.supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    TProgram run({ RunformProgram, form },
        { "DISPLAY=" + display.Name(), "QT_QPA_PLATFORM=xcb", "LSAN_OPTIONS=suppressions=" + suppressions },
        Dir.Path().string() + "/clicks");
    ASSERT_TRUE(run.Started());
    std::string window;
    for (int tries = 0; tries < 100 && window.empty(); ++tries) {
        window = display.Xdotool({ "search", "--onlyvisible", "--name", "Form1 \\(running\\)" });
        window = window.substr(0, window.find('\n'));
        if (window.empty())
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(window.empty()) << "no window\n" << run.Errors();
    std::this_thread::sleep_for(500ms);

    display.Xdotool({ "mousemove", "--window", window, "100", std::to_string(RowY(2)) });
    EXPECT_TRUE(WaitForPointer(display.Name(), false)) << "the default pointer before a click";
    ClickAt(display, window, 100, RowY(2));
    EXPECT_TRUE(run.WaitForOutput("cursor 2 set\n")) << run.Output();
    // The pointer is the cursor clicked, till "Default cursor" gives the default back.
    EXPECT_TRUE(WaitForPointer(display.Name(), true));
    ClickAt(display, window, 12 + 70, 8 + 12 * 44 + 8 + 14);
    EXPECT_TRUE(WaitForPointer(display.Name(), false));
    ClickAt(display, window, 100, RowY(2));
    EXPECT_TRUE(WaitForPointer(display.Name(), true));
    // Three notches down: three rows further, the row under the pointer is the fifth.
    display.Xdotool({ "click", "--repeat", "3", "--delay", "50", "5" });
    std::this_thread::sleep_for(300ms);
    ClickAt(display, window, 100, RowY(2));
    EXPECT_TRUE(run.WaitForOutput("cursor 5 set\n")) << run.Output();
    // The gap between two rows is no row.
    ClickAt(display, window, 100, RowY(2) + 30);
    // To the end, where the cursor that cannot be played is the last row.
    display.Xdotool({ "click", "--repeat", "40", "--delay", "10", "5" });
    std::this_thread::sleep_for(300ms);
    ClickAt(display, window, 100, RowY(11));
    EXPECT_TRUE(run.WaitForOutput("cursor 30 set\n")) << run.Output();
    std::string output = run.Output();
    size_t sets = 0;
    for (size_t at = output.find(" set\n"); at != std::string::npos; at = output.find(" set\n", at + 1))
        ++sets;
    EXPECT_EQ(sets, 4u) << "nothing else set\n" << output;
    EXPECT_NE(run.Errors().find("ANICursorList1 [30] cannot be played"), std::string::npos) << run.Errors();

    // Closed by the window manager's key, the program ends as it should, whatever it played.
    display.Xdotool({ "windowactivate", "--sync", window });
    display.Xdotool({ "key", "alt+F4" });
    ExpectExit(run.Wait(20s), 0, run);
}

} // namespace
