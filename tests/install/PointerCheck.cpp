// pointer-check TITLE SECONDS [OPTIONS]: waits up to SECONDS for a shown window named TITLE on
// the X display, moves the pointer into it and watches the X server's cursor image (XFixes). It
// passes when the window was shown with something drawn in it, and the pointer over it is none
// of the server's own cursors and changes as an animated cursor does. Options:
//   --watch MS            watch for MS milliseconds (default 2000);
//   --placed              the pointer is moved into the window by someone else (xdotool): wait
//                         for it there instead of moving it;
//   --steps F:MS,...      the cursor's steps (frame index and delay): the images seen change in
//                         that order, each shown for its step's delay, within a tolerance;
//   --hotspot X,Y,SIZE    the hotspot of the frames' images of SIZE pixels, scaled to the size
//                         the server shows;
//   --screenshot OUT.png  what a person sees: the window with the pointer drawn over it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

struct Options {
    int WatchMs = 2000;
    bool Placed = false;
    // Frame index and delay of each step; empty when the order is not checked.
    std::vector<std::pair<int, int>> Steps;
    bool CheckHotspot = false;
    int HotX = 0, HotY = 0, HotSize = 0;
    std::string Screenshot;
};

// One image the pointer showed, from the moment it was first seen until the next one.
struct Shown {
    unsigned long long Digest = 0;
    double From = 0;
    double To = 0;
};

// The steps that show one image each: a step whose frame is the one before it only lengthens
// that one (the last and the first too, since the cursor loops).
std::vector<std::pair<int, int>> MergedSteps(const std::vector<std::pair<int, int>>& steps)
{
    std::vector<std::pair<int, int>> merged;
    for (const auto& step : steps) {
        if (!merged.empty() && merged.back().first == step.first)
            merged.back().second += step.second;
        else
            merged.push_back(step);
    }
    if (merged.size() > 1 && merged.front().first == merged.back().first) {
        merged.front().second += merged.back().second;
        merged.pop_back();
    }
    return merged;
}

// Whether the images seen follow the steps from step `start` on, each image always the same
// frame's; says how far each whole showing was from its delay.
bool FollowsSteps(const std::vector<Shown>& shown, const std::vector<std::pair<int, int>>& steps,
    size_t start, std::string& report, int& worst)
{
    std::vector<std::pair<unsigned long long, int>> frameOf;
    int expected = 0, seen = 0;
    worst = 0;
    report.clear();
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto& step = steps[(start + i) % steps.size()];
        for (const auto& [digest, frame] : frameOf)
            if ((digest == shown[i].Digest) != (frame == step.first))
                return false;
        frameOf.emplace_back(shown[i].Digest, step.first);
        // The first and the last showing are seen only in part.
        if (i == 0 || i + 1 == shown.size())
            continue;
        int lasted = static_cast<int>(std::lround(shown[i].To - shown[i].From));
        char line[96];
        std::snprintf(line, sizeof line, " frame %d: %d ms (delay %d)", step.first, lasted, step.second);
        report += line;
        // A timer never fires early: a showing is short only by the polling's few milliseconds,
        // so that a cursor played at other rates (14 ms a jiffy in place of 1000 / 60) fails; it
        // may be long by what the event loop, the server and a loaded machine add.
        if (lasted < step.second - std::max(10, step.second * 8 / 100)
            || lasted > step.second + std::max(45, step.second * 35 / 100))
            return false;
        worst = std::max(worst, std::abs(lasted - step.second));
        expected += step.second;
        seen += lasted;
    }
    // All the whole showings together, where the polling's error evens out.
    if (seen < expected * 97 / 100 - 10 || seen > expected * 115 / 100 + 45)
        return false;
    return true;
}

// The pixels of width x height of the root window from (left, top), the cursor image drawn over
// them at its place, written as a PNG.
bool WriteScreenshot(Display* display, int left, int top, int width, int height, const std::string& path)
{
    Window root = DefaultRootWindow(display);
    XImage* image = XGetImage(display, root, left, top, static_cast<unsigned>(width),
        static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
    XDestroyImage(image);
    if (XFixesCursorImage* cursor = XFixesGetCursorImage(display)) {
        for (int y = 0; y < cursor->height; ++y)
            for (int x = 0; x < cursor->width; ++x) {
                int px = cursor->x - cursor->xhot + x - left, py = cursor->y - cursor->yhot + y - top;
                if (px < 0 || py < 0 || px >= width || py >= height)
                    continue;
                auto source = static_cast<uint32_t>(cursor->pixels[y * cursor->width + x]);
                uint32_t& target = pixels[static_cast<size_t>(py) * width + px];
                uint32_t alpha = source >> 24, out = 0xFF000000u;
                // The cursor's pixels are premultiplied.
                for (int shift = 0; shift < 24; shift += 8) {
                    uint32_t s = (source >> shift) & 0xFF, t = (target >> shift) & 0xFF;
                    out |= std::min<uint32_t>(255, s + (t * (255 - alpha) + 127) / 255) << shift;
                }
                target = out;
            }
        XFree(cursor);
    }
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 3; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--placed") {
            options.Placed = true;
            continue;
        }
        if (i + 1 == argc)
            return false;
        std::string value = argv[++i];
        if (name == "--watch") {
            options.WatchMs = std::atoi(value.c_str());
        } else if (name == "--steps") {
            size_t at = 0;
            while (at < value.size()) {
                int frame = 0, delay = 0, used = 0;
                if (std::sscanf(value.c_str() + at, "%d:%d%n", &frame, &delay, &used) != 2)
                    return false;
                options.Steps.emplace_back(frame, delay);
                at += static_cast<size_t>(used);
                if (at < value.size() && value[at] == ',')
                    ++at;
            }
        } else if (name == "--hotspot") {
            if (std::sscanf(value.c_str(), "%d,%d,%d", &options.HotX, &options.HotY, &options.HotSize) != 3
                || options.HotSize <= 0)
                return false;
            options.CheckHotspot = true;
        } else if (name == "--screenshot") {
            options.Screenshot = value;
        } else {
            return false;
        }
    }
    return options.WatchMs > 0;
}

int Fail(const std::string& why)
{
    std::fprintf(stderr, "pointer-check: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (argc < 3 || !ParseOptions(argc, argv, options))
        return Fail("usage: pointer-check TITLE SECONDS [--watch MS] [--placed] [--steps F:MS,...] "
                    "[--hotspot X,Y,SIZE] [--screenshot OUT.png]");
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
    if (!options.Placed)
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

    if (options.Placed) {
        // Someone else moves the pointer: wait until it is over the window.
        for (;;) {
            Window rootReturn = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned mask = 0;
            XQueryPointer(display, window, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask);
            if (x >= 0 && y >= 0 && x < attributes.width && y < attributes.height)
                break;
            if (std::chrono::steady_clock::now() > deadline)
                return Fail("the pointer was not moved over the window");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } else {
        XWarpPointer(display, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    }
    XSync(display, False);
    std::set<unsigned long long> images;
    std::vector<Shown> shown;
    int width = 0, height = 0;
    int colours = 0;
    bool hotspotsRight = true;
    std::string hotspotSeen;
    bool pictured = options.Screenshot.empty();
    auto watchStart = std::chrono::steady_clock::now();
    auto watchEnd = watchStart + std::chrono::milliseconds(options.WatchMs);
    auto lastColours = watchStart - std::chrono::seconds(1);
    for (auto now = watchStart; now < watchEnd; now = std::chrono::steady_clock::now()) {
        double at = std::chrono::duration<double, std::milli>(now - watchStart).count();
        if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
            unsigned long long digest = ImageDigest(*image);
            if (digest != rootDigest) {
                images.insert(digest);
                width = image->width;
                height = image->height;
                if (shown.empty() || shown.back().Digest != digest)
                    shown.push_back({ digest, at, at });
                shown.back().To = at;
                if (options.CheckHotspot) {
                    int x = options.HotX * image->width / options.HotSize;
                    int y = options.HotY * image->height / options.HotSize;
                    if (image->xhot != x || image->yhot != y) {
                        hotspotsRight = false;
                        hotspotSeen = "(" + std::to_string(image->xhot) + ", " + std::to_string(image->yhot)
                            + ") of " + std::to_string(image->width) + "x" + std::to_string(image->height)
                            + ", not (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                    }
                }
            }
            XFree(image);
        }
        // Reading the window's pixels takes a while: a few times a second is enough.
        if (now - lastColours > std::chrono::milliseconds(250)) {
            colours = std::max(colours, WindowColours(display, window, attributes.width, attributes.height));
            lastColours = now;
        }
        if (!pictured && at > options.WatchMs / 2.0) {
            int left = 0, top = 0;
            Window child = 0;
            XTranslateCoordinates(display, window, root, 0, 0, &left, &top, &child);
            pictured = WriteScreenshot(
                display, left, top, attributes.width, attributes.height, options.Screenshot);
            if (!pictured)
                return Fail("cannot write " + options.Screenshot);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(options.Steps.empty() ? 20 : 4));
    }
    // The time an image was seen last is the moment the next one came.
    for (size_t i = 0; i + 1 < shown.size(); ++i)
        shown[i].To = shown[i + 1].From;
    XCloseDisplay(display);
    std::printf("pointer images over the window: %zu of %dx%d; colours in the window: %d\n", images.size(),
        width, height, colours);
    if (colours < 2)
        return Fail("nothing was drawn in the window");
    if (images.empty())
        return Fail("the pointer over the window is the server's own");
    if (images.size() < 2)
        return Fail("the pointer over the window does not animate");
    if (!hotspotsRight)
        return Fail("the pointer's hotspot is " + hotspotSeen);
    if (!options.Steps.empty()) {
        std::vector<std::pair<int, int>> steps = MergedSteps(options.Steps);
        // Whole showings enough to see every step once.
        if (shown.size() < steps.size() + 2)
            return Fail("the pointer changed " + std::to_string(shown.size()) + " times, fewer than its "
                + std::to_string(steps.size()) + " steps need");
        std::string report;
        int worst = 0;
        size_t start = 0;
        while (start < steps.size() && !FollowsSteps(shown, steps, start, report, worst))
            ++start;
        if (start == steps.size()) {
            std::string seen;
            for (const Shown& image : shown)
                seen += " " + std::to_string(static_cast<int>(std::lround(image.To - image.From))) + " ms";
            return Fail("the pointer's images do not follow the steps at their delays; seen:" + seen);
        }
        std::printf("the pointer follows the steps from step %zu, at most %d ms off:%s\n", start, worst,
            report.c_str());
    }
    if (options.CheckHotspot)
        std::printf("hotspot (%d, %d) of %d pixels, as the server shows it\n", options.HotX, options.HotY,
            options.HotSize);
    return 0;
}
