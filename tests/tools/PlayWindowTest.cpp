// anicursor play in a real window: on a virtual X display (Xvfb) with a window manager
// (openbox), as a user sees it. The window of a cursor played at its own size is large enough
// for the window manager's title and buttons, shows the cursor centred, and closes by its
// close box. Skipped, saying so, where Xvfb or openbox is missing; with CI=true that fails.
#include "builders/AniBuilder.h"
#include "tests/tools/CliRun.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <thread>
#include <vector>

using anitest::Ani;

namespace {

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "";
    for (size_t begin = 0; begin <= rest.size();) {
        size_t end = rest.find(':', begin);
        if (end == std::string::npos)
            end = rest.size();
        if (::access((rest.substr(begin, end - begin) + "/" + program).c_str(), X_OK) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

// Waits up to seconds for ready(); whether it came.
bool WaitFor(double seconds, const std::function<bool()>& ready)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment,
    const std::string& output)
{
    std::vector<std::string> argv = args, envp = environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        std::string entry = *variable;
        std::string name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "QT_QPA_PLATFORM" && name != "LSAN_OPTIONS")
            envp.push_back(entry);
    }
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> list;
        list.reserve(strings.size() + 1);
        for (std::string& s : strings)
            list.push_back(s.data());
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argp = pointers(argv), envpp = pointers(envp);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envpp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// A virtual display with a window manager, taken down with the fixture.
class PlayWindow : public anitest::CliTest {
protected:
    void SetUp() override
    {
        if (!OnPath("Xvfb") || !OnPath("openbox")) {
            if (const char* ci = std::getenv("CI"); ci != nullptr && std::string(ci) == "true")
                FAIL() << "Xvfb and openbox are needed for the window tests, and CI=true";
            GTEST_SKIP() << "Xvfb or openbox is not installed: the window is not looked at";
        }
        // Xvfb picks a free display and writes its number to the descriptor it is given.
        std::string numberFile = Path("display"),
                    script = "exec Xvfb -displayfd 3 -screen 0 800x600x24 "
                             "-nolisten tcp 3>'"
            + numberFile + "'";
        FXvfb = Spawn({ "sh", "-c", script }, {}, Path("xvfb.log"));
        ASSERT_GT(FXvfb, 0);
        ASSERT_TRUE(WaitFor(10, [&] { return !anitest::ReadText(numberFile).empty(); }))
            << anitest::ReadText(Path("xvfb.log"));
        std::string number = anitest::ReadText(numberFile);
        FDisplayName = ":" + number.substr(0, number.find('\n'));
        FDisplay = XOpenDisplay(FDisplayName.c_str());
        ASSERT_NE(FDisplay, nullptr);
        FWindowManager = Spawn({ "openbox" }, { "DISPLAY=" + FDisplayName }, Path("openbox.log"));
        Atom check = XInternAtom(FDisplay, "_NET_SUPPORTING_WM_CHECK", False);
        ASSERT_TRUE(WaitFor(10, [&] {
            return Property(DefaultRootWindow(FDisplay), check, XA_WINDOW).size() == 1;
        })) << "openbox did not take the display";
    }
    void TearDown() override
    {
        if (FDisplay != nullptr)
            XCloseDisplay(FDisplay);
        for (pid_t pid : { FPlay, FWindowManager, FXvfb })
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                int status = 0;
                ::waitpid(pid, &status, 0);
            }
    }

    std::vector<long> Property(Window window, Atom name, Atom type)
    {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(
                FDisplay, window, name, 0, 64, False, type, &actual, &format, &count, &after, &data)
                == Success
            && data != nullptr) {
            if (format == 32)
                values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
            XFree(data);
        }
        return values;
    }

    Window FindWindow(Window window, const std::string& title)
    {
        char* name = nullptr;
        if (XFetchName(FDisplay, window, &name) != 0 && name != nullptr) {
            bool found = title == name;
            XFree(name);
            if (found)
                return window;
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(FDisplay, window, &root, &parent, &children, &count) == 0)
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i)
            found = FindWindow(children[i], title);
        if (children != nullptr)
            XFree(children);
        return found;
    }

    unsigned long Pixel(Window window, int x, int y)
    {
        XImage* image = XGetImage(FDisplay, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // Starts anicursor play on the display, its output going to play.log.
    void Play(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv { anitest::AnicursorPath(), "play" };
        argv.insert(argv.end(), args.begin(), args.end());
        // On a real display Qt loads the D-Bus library, which keeps a buffer to the end; the
        // leak checker of the sanitizer build is told that it is not ours.
        std::string suppressions = Path("lsan.supp");
        anitest::WriteBytes(
            suppressions, { 'l', 'e', 'a', 'k', ':', 'l', 'i', 'b', 'd', 'b', 'u', 's', '\n' });
        FPlay = Spawn(argv,
            { "DISPLAY=" + FDisplayName, "QT_QPA_PLATFORM=xcb", "LSAN_OPTIONS=suppressions=" + suppressions },
            Path("play.log"));
        ASSERT_GT(FPlay, 0);
    }

    Display* FDisplay = nullptr;
    std::string FDisplayName;
    pid_t FXvfb = -1, FWindowManager = -1, FPlay = -1;
};

TEST_F(PlayWindow, ACursorAtItsOwnSizeGetsAUsableWindowWithTheCursorCentred)
{
    std::string file
        = Write("small.ani", Ani().Anih(1, 10, 1).List("fram").Frame(32, 32, 0xFFFF0000u).End().Bytes());
    Play({ file });
    Window window = 0;
    ASSERT_TRUE(WaitFor(15, [&] {
        return (window = FindWindow(DefaultRootWindow(FDisplay), "anicursor play small.ani")) != 0;
    })) << anitest::ReadText(Path("play.log"));
    XWindowAttributes attributes;
    ASSERT_TRUE(WaitFor(5, [&] {
        XGetWindowAttributes(FDisplay, window, &attributes);
        return attributes.map_state == IsViewable
            && Pixel(window, attributes.width / 2, attributes.height / 2) == 0xFF0000;
    })) << "the cursor is not drawn in the middle of the window";
    EXPECT_GE(attributes.width, 240);
    EXPECT_GE(attributes.height, 160);
    // The cursor in the middle, the brush around it.
    int left = (attributes.width - 32) / 2, top = (attributes.height - 32) / 2;
    EXPECT_EQ(Pixel(window, left, top), 0xFF0000u);
    EXPECT_EQ(Pixel(window, left + 31, top + 31), 0xFF0000u);
    EXPECT_EQ(Pixel(window, left - 1, top), 0xFFFFFFu);
    EXPECT_EQ(Pixel(window, left + 32, top + 32), 0xFFFFFFu);
    EXPECT_EQ(Pixel(window, 0, 0), 0xFFFFFFu);
    // The window manager framed it with a title bar and offers to close it.
    std::vector<long> extents
        = Property(window, XInternAtom(FDisplay, "_NET_FRAME_EXTENTS", False), XA_CARDINAL);
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_GT(extents[2], 10) << "no title bar above the window";
    std::vector<long> allowed
        = Property(window, XInternAtom(FDisplay, "_NET_WM_ALLOWED_ACTIONS", False), XA_ATOM);
    Atom close = XInternAtom(FDisplay, "_NET_WM_ACTION_CLOSE", False);
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), static_cast<long>(close)), allowed.end());

    // The close box, as the window manager sends it, ends play with success.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(FDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(FDisplay, window, False, NoEventMask, &event);
    XFlush(FDisplay);
    int status = -1;
    ASSERT_TRUE(WaitFor(10, [&] { return ::waitpid(FPlay, &status, WNOHANG) == FPlay; }))
        << "play did not end when its window was closed";
    FPlay = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << anitest::ReadText(Path("play.log"));
}

} // namespace
