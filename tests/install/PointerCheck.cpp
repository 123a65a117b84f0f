// pointer-check TITLE SECONDS: waits up to SECONDS for a shown window named TITLE on the X
// display, moves the pointer into it and watches the X server's cursor image (XFixes) for two
// seconds. It passes when the window was shown with something drawn in it, and the pointer
// over it is none of the server's own cursors and changes as an animated cursor does.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace {

std::string WindowName(Display* display, Window window)
{
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(
            display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return name;
    }
    char* plain = nullptr;
    if (XFetchName(display, window, &plain) != 0 && plain != nullptr) {
        name = plain;
        XFree(plain);
    }
    return name;
}

// The shown window of that name under window, searched depth first (the window manager puts
// each top-level window into a frame of its own).
Window FindWindow(Display* display, Window window, const std::string& title)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable
        && WindowName(display, window) == title)
        return window;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
        found = FindWindow(display, children[i], title);
    if (children != nullptr)
        XFree(children);
    return found;
}

// The cursor image's pixels folded into one number, to tell images apart.
unsigned long long ImageDigest(const XFixesCursorImage& image)
{
    unsigned long long digest = 1469598103934665603ULL;
    for (int i = 0; i < image.width * image.height; ++i)
        digest
            = (digest ^ static_cast<unsigned long long>(image.pixels[i] & 0xFFFFFFFFUL)) * 1099511628211ULL;
    return digest;
}

// How many colours the window shows (up to a few): more than one means it was painted.
int WindowColours(Display* display, Window window, int width, int height)
{
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
        static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < height && colours.size() < 8; ++y)
        for (int x = 0; x < width && colours.size() < 8; ++x)
            colours.insert(XGetPixel(image, x, y));
    XDestroyImage(image);
    return static_cast<int>(colours.size());
}

int Fail(const std::string& why)
{
    std::fprintf(stderr, "pointer-check: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage: pointer-check TITLE SECONDS");
    std::string title = argv[1];
    int seconds = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return Fail("cannot open the display");
    int eventBase = 0, errorBase = 0;
    if (XFixesQueryExtension(display, &eventBase, &errorBase) == 0)
        return Fail("the X server has no XFixes");
    Window root = DefaultRootWindow(display);

    // The server's own pointer, over the bare root window, before the window comes.
    XWarpPointer(display, None, root, 0, 0, 0, 0, 2, 2);
    XSync(display, False);
    XFixesCursorImage* before = XFixesGetCursorImage(display);
    unsigned long long rootDigest = before != nullptr ? ImageDigest(*before) : 0;
    if (before != nullptr)
        XFree(before);

    Window window = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while ((window = FindWindow(display, root, title)) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return Fail("no window named '" + title + "' was shown");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    std::printf("window '%s' %dx%d\n", title.c_str(), attributes.width, attributes.height);

    XWarpPointer(display, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    XSync(display, False);
    std::set<unsigned long long> images;
    int width = 0, height = 0;
    int colours = 0;
    auto watchEnd = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < watchEnd) {
        if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
            unsigned long long digest = ImageDigest(*image);
            if (digest != rootDigest) {
                images.insert(digest);
                width = image->width;
                height = image->height;
            }
            XFree(image);
        }
        colours = std::max(colours, WindowColours(display, window, attributes.width, attributes.height));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(display);
    std::printf("pointer images over the window: %zu of %dx%d; colours in the window: %d\n", images.size(),
        width, height, colours);
    if (colours < 2)
        return Fail("nothing was drawn in the window");
    if (images.empty())
        return Fail("the pointer over the window is the server's own");
    if (images.size() < 2)
        return Fail("the pointer over the window does not animate");
    return 0;
}
