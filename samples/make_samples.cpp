// Draws the project's three sample cursors (an hourglass, a spinner and a pulsing arrow) as
// 32 x 32 frames with alpha and writes them as animated cursor files into the given folder.
// The shapes are signed distance functions, so their edges come out anti-aliased for free.
// The files are written with the fixture builders that the tests use.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Draws each cursor frame by sampling signed distance functions, and packs the frames with their
// timing into animated cursor files. Small functions return shapes as closures, which others
// combine, resize or turn; nothing is evaluated until a Frame paints the shape pixel by pixel.
// Paint order matters, as each fill is laid over what the frame already holds. One function per
// cursor collects its finished CUR images, play order and step times in a Cursor. AniFile turns
// that into bytes, and main writes them out, stopping at the first failure.
constexpr int Size = 32;
constexpr float Pi = 3.14159265358979f;

struct Point {
    float X, Y;
};

struct Color {
    float R, G, B, A;
};

// Distance from p to the shape: negative inside, positive outside, in pixels.
using Shape = std::function<float(Point)>;

Shape Circle(Point c, float r)
{
    return [=](Point p) { return std::hypot(p.X - c.X, p.Y - c.Y) - r; };
}

// Projects p onto the line through a and b and clamps the result to the segment, so beyond an end
// the distance is to that end point. With a (0, 0), b (10, 0) and p (13, 4), t is 1.3, clamped to
// 1, and the distance is 5. The points a and b must differ, because their squared distance is the
// divisor.
float SegmentDistance(Point p, Point a, Point b)
{
    float dx = b.X - a.X, dy = b.Y - a.Y;
    float t = std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(p.X - a.X - t * dx, p.Y - a.Y - t * dy);
}

Shape Capsule(Point a, Point b, float r)
{
    return [=](Point p) { return SegmentDistance(p, a, b) - r; };
}

// The size is the distance to the nearest edge, the sign an even-odd count of the edges crossed by
// a ray from p towards greater X. Since j starts at the last point, the outline closes itself and
// must not repeat its first point at the end.
Shape Polygon(std::vector<Point> points)
{
    return [points = std::move(points)](Point p) {
        float distance = 1e9f;
        bool inside = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Point& a = points[i];
            const Point& b = points[j];
            distance = std::min(distance, SegmentDistance(p, a, b));
            // The first test passes only when a and b lie on different sides of p's height, so the
            // division never meets b.Y equal to a.Y, and a vertex shared by two edges is not
            // counted twice.
            if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X)
                inside = !inside;
        }
        return inside ? -distance : distance;
    };
}

Shape RoundedBox(Point topLeft, Point bottomRight, float r)
{
    return [=](Point p) {
        float cx = (topLeft.X + bottomRight.X) / 2, cy = (topLeft.Y + bottomRight.Y) / 2;
        // The half extents are reduced by r and the final "- r" grows the box back, which rounds
        // its corners; r must not exceed half the shorter side. For a 19 x 4 box with r 1.5 they
        // are 8 and 0.5, and the centre yields -0.5 - 1.5 = -2, its distance to the long edges.
        float hx = (bottomRight.X - topLeft.X) / 2 - r, hy = (bottomRight.Y - topLeft.Y) / 2 - r;
        float qx = std::abs(p.X - cx) - hx, qy = std::abs(p.Y - cy) - hy;
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
    };
}

Shape Intersect(Shape a, Shape b)
{
    return [a = std::move(a), b = std::move(b)](Point p) { return std::max(a(p), b(p)); };
}

Shape Grow(Shape a, float by)
{
    return [a = std::move(a), by](Point p) { return a(p) - by; };
}

// Negating b swaps its inside and outside. Subtracting a shape from its own grown copy leaves a
// ring as wide as the growth, which is how the outlines are made.
Shape Subtract(Shape a, Shape b)
{
    return [a = std::move(a), b = std::move(b)](Point p) { return std::max(a(p), -b(p)); };
}

// The shape turned by angle (radians, clockwise on screen) about c and scaled by scale.
Shape Turn(Shape a, Point c, float angle, float scale)
{
    // The sample point is turned back by the opposite angle, not the shape forward: at a quarter
    // turn, a pixel right of c reads what lay above it. The result is multiplied by scale to be in
    // frame pixels again, or edges would blur or sharpen with the size.
    float s = std::sin(-angle), k = std::cos(-angle);
    return [a = std::move(a), c, s, k, scale](Point p) {
        float x = (p.X - c.X) / scale, y = (p.Y - c.Y) / scale;
        return a({ c.X + x * k - y * s, c.Y + x * s + y * k }) * scale;
    };
}

// Straight (not premultiplied) colours, composited "over" as they are painted.
class Frame {
public:
    Frame()
        : FPixels(static_cast<size_t>(Size) * Size, Color { 0, 0, 0, 0 })
    {
    }

    void Fill(const Shape& shape, Color color)
    {
        // Coverage runs from 1 at half a pixel inside the edge to 0 at half a pixel outside, with
        // 0.5 on the edge itself. This relies on shapes returning distances in pixels.
        Paint([&](Point p) { return std::clamp(0.5f - shape(p), 0.0f, 1.0f); }, color);
    }

    // A soft halo: full strength at the shape's edge, fading to nothing over width pixels.
    void Glow(const Shape& shape, Color color, float width)
    {
        Paint([&](Point p) { return std::clamp(1.0f - shape(p) / width, 0.0f, 1.0f); }, color);
    }

    // The CUR file image of the frame: one 32-bpp image with its hotspot, and the AND mask
    // (for programs that ignore alpha) set where the frame is transparent.
    anitest::Bytes CursorImage(int hotspotX, int hotspotY) const
    {
        std::vector<uint32_t> argb;
        std::vector<uint8_t> mask;
        argb.reserve(FPixels.size());
        mask.reserve(FPixels.size());
        auto byte
            = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        for (const Color& c : FPixels) {
            uint32_t alpha = byte(c.A);
            argb.push_back(alpha == 0 ? 0 : alpha << 24 | byte(c.R) << 16 | byte(c.G) << 8 | byte(c.B));
            // The limit is where byte() starts rounding alpha up to 1, so the mask is set for the
            // same pixels whose colour is written as 0.
            mask.push_back(c.A < 0.5f / 255 ? 1 : 0);
        }
        return anitest::Ico().Cursor(hotspotX, hotspotY).Bmp32(Size, Size, argb, mask).Bytes();
    }

private:
    template <typename Coverage> void Paint(Coverage coverage, Color color)
    {
        for (int y = 0; y < Size; ++y) {
            for (int x = 0; x < Size; ++x) {
                // Samples are taken at pixel centres, hence the added halves.
                float a = color.A * coverage(Point { x + 0.5f, y + 0.5f });
                // Skipping uncovered pixels also keeps outA above zero, which mix divides by.
                if (a <= 0)
                    continue;
                Color& d = FPixels[static_cast<size_t>(y) * Size + static_cast<size_t>(x)];
                float outA = a + d.A * (1 - a);
                // Each colour is weighted by its own alpha, then divided by the total. Over an
                // empty pixel the new colour stays unchanged, only with alpha a; half-strength
                // white over opaque black gives 0.5.
                auto mix = [&](float s, float t) { return (s * a + t * d.A * (1 - a)) / outA; };
                d = { mix(color.R, d.R), mix(color.G, d.G), mix(color.B, d.B), outA };
            }
        }
    }

    std::vector<Color> FPixels;
};

constexpr Color Rgb(uint32_t rgb, float alpha = 1)
{
    return { ((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha };
}

// Sequence holds indexes into Frames, one per step, and Rates holds the time of each step in
// sixtieths of a second. Both must have the same length, and Rates must not be empty, since
// AniFile reads its first entry.
struct Cursor {
    std::string Title;
    std::string Author;
    std::vector<anitest::Bytes> Frames;
    std::vector<int32_t> Rates;
    std::vector<int32_t> Sequence;
};

// Half the width of the hourglass's glass at height y: wide bulbs, a narrow neck at y 16.
float GlassHalfWidth(float y)
{
    // t is 0 at the neck and 1 at y 6 and y 26, so the half width goes from 0.9 to 7.5; at y 11 it
    // is already about 6.45, as the square root widens the bulb quickly.
    float t = std::abs(y - 16) / 10;
    return 0.9f + 6.6f * std::sqrt(std::sin(t * Pi / 2));
}

Shape Glass()
{
    std::vector<Point> outline;
    // Down the right side and up the left, every half pixel from y 6 to y 26.
    for (int step = 0; step <= 40; ++step) {
        float y = 6 + 0.5f * static_cast<float>(step);
        outline.push_back({ 16 + GlassHalfWidth(y), y });
    }
    for (int step = 0; step <= 40; ++step) {
        float y = 26 - 0.5f * static_cast<float>(step);
        outline.push_back({ 16 - GlassHalfWidth(y), y });
    }
    return Polygon(outline);
}

// Y grows downwards, so the inside (negative) is where p.Y is less than y. Below is its mirror.
Shape Above(float y)
{
    return [=](Point p) { return p.Y - y; };
}

Shape Below(float y)
{
    return [=](Point p) { return y - p.Y; };
}

// sand is the share that has run through, from 0 to 1. Every part goes through the same turn, so
// the parts stay aligned at any angle.
anitest::Bytes HourglassFrame(float sand, float angle)
{
    const Point centre { 16, 16 };
    // Turning, it shrinks a little so that its caps stay inside the frame.
    float scale = 1 - 0.22f * std::sin(angle);
    auto turn = [&](Shape s) { return Turn(std::move(s), centre, angle, scale); };
    const Color outline = Rgb(0x3A2A1A), wood = Rgb(0x9A6233), glass = Rgb(0xCFE8F7, 0.55f),
                sandColor = Rgb(0xE3B341);
    Frame frame;
    Shape glassShape = Glass();
    // Painted as a ring because the glass is translucent: a filled dark shape would show through
    // it.
    frame.Fill(turn(Subtract(Grow(glassShape, 1.1f), glassShape)), outline);
    frame.Fill(turn(glassShape), glass);
    // The sand left above sinks towards the neck; the pile below rises from the base.
    Shape top = Intersect(Grow(glassShape, -0.4f), Intersect(Below(6.8f + 8.6f * sand), Above(16)));
    Shape bottom = Intersect(Grow(glassShape, -0.4f), Below(25.6f - 8.0f * sand));
    if (sand < 1)
        frame.Fill(turn(top), sandColor);
    // At sand 0 the pile's level, 25.6, meets the inset glass's bottom, yet the pixel centres at y
    // 25.5 would still get a coverage of 0.4, a faint line of sand.
    if (sand > 0)
        frame.Fill(turn(bottom), sandColor);
    // The falling stream ends at the pile's surface, which is never higher than y 17.6, so the
    // capsule always has length.
    if (sand > 0 && sand < 1)
        frame.Fill(turn(Capsule({ 16, 15.5f }, { 16, 25.6f - 8.0f * sand }, 0.55f)), sandColor);
    frame.Fill(turn(Capsule({ 11.5f, 9 }, { 12.5f, 12 }, 0.6f)), Rgb(0xFFFFFF, 0.7f));
    for (float y : { 4.5f, 27.5f }) {
        Shape cap = RoundedBox({ 6.5f, y - 2 }, { 25.5f, y + 2 }, 1.5f);
        frame.Fill(turn(Subtract(Grow(cap, 1), cap)), outline);
        frame.Fill(turn(cap), wood);
    }
    return frame.CursorImage(16, 16);
}

Cursor Hourglass()
{
    Cursor cursor { "Hourglass", "AniCursors samples", {}, {}, {} };
    for (int i = 0; i < 6; ++i)
        cursor.Frames.push_back(HourglassFrame(i / 5.0f, 0));
    cursor.Frames.push_back(HourglassFrame(1, Pi / 3));
    cursor.Frames.push_back(HourglassFrame(1, 2 * Pi / 3));
    // Frame 5 takes two steps, making nine steps of eight frames. After the turns by 60 and 120
    // degrees, the loop back to frame 0 completes the half turn, with the sand on top again.
    cursor.Sequence = { 0, 1, 2, 3, 4, 5, 5, 6, 7 };
    cursor.Rates = { 12, 10, 10, 10, 10, 10, 12, 5, 5 };
    return cursor;
}

anitest::Bytes SpinnerFrame(int head, int dots)
{
    Frame frame;
    const Point centre { 16, 16 };
    frame.Fill(Circle(centre, 13.5f), Rgb(0xFFFFFF, 0.25f));
    for (int i = 0; i < dots; ++i) {
        // The dot at the head is the strongest; the ones behind it fade out.
        int behind = (head - i + dots) % dots;
        float strength = 1.0f - behind / static_cast<float>(dots);
        // Subtracting a quarter turn puts dot 0 at the top; increasing angles run clockwise on
        // screen.
        float angle = 2 * Pi * i / dots - Pi / 2;
        Point dot { centre.X + 10 * std::cos(angle), centre.Y + 10 * std::sin(angle) };
        float radius = 1.6f + 1.4f * strength;
        frame.Fill(Circle(dot, radius + 0.9f), Rgb(0x0B2C5A, 0.25f + 0.7f * strength));
        frame.Fill(Circle(dot, radius), Rgb(0x2F7FE0, 0.3f + 0.7f * strength));
    }
    return frame.CursorImage(16, 16);
}

Cursor Spinner()
{
    // The space after \x96 ends the hex escape; a hex digit directly behind it would be read as
    // part of it.
    Cursor cursor { "Spinner \x96 blue", "AniCursors samples", {}, {}, {} };
    constexpr int dots = 8;
    for (int head = 0; head < dots; ++head) {
        cursor.Frames.push_back(SpinnerFrame(head, dots));
        cursor.Sequence.push_back(head);
        cursor.Rates.push_back(4);
    }
    return cursor;
}

anitest::Bytes PulseArrowFrame(float pulse)
{
    Shape arrow = Polygon(
        { { 3, 2 }, { 3, 24 }, { 8.2f, 19.2f }, { 11.8f, 27.4f }, { 15, 26 }, { 11.5f, 18 }, { 18.6f, 18 } });
    Frame frame;
    // The glow covers the arrow's inside too, so it goes first and the dark rim and white body
    // hide it there.
    frame.Glow(Grow(arrow, 0.5f), Rgb(0xFF8A1F, 0.25f + 0.6f * pulse), 1.5f + 3.5f * pulse);
    frame.Fill(Grow(arrow, 1), Rgb(0x111111));
    frame.Fill(arrow, Rgb(0xFFFFFF));
    frame.Fill(Grow(arrow, -1.4f), Rgb(0xFFC27A, 0.55f * pulse));
    // The hotspot is the arrow's tip, the polygon's first point.
    return frame.CursorImage(3, 2);
}

Cursor PulseArrow()
{
    Cursor cursor { "Pulsing arrow", "AniCursors samples", {}, {}, {} };
    constexpr int frames = 6;
    for (int i = 0; i < frames; ++i)
        cursor.Frames.push_back(PulseArrowFrame(i / static_cast<float>(frames - 1)));
    // The way back reuses frames 4 to 1, and the two extremes appear once per loop, held longer by
    // their rates of 20 and 12.
    cursor.Sequence = { 0, 1, 2, 3, 4, 5, 4, 3, 2, 1 };
    cursor.Rates = { 20, 5, 5, 5, 5, 12, 5, 5, 5, 5 };
    return cursor;
}

anitest::Bytes AniFile(const Cursor& cursor)
{
    // AF_ICON says that the frames are icon or cursor images, not raw bitmaps; AF_SEQUENCE says
    // that a play order is present. Frames and Steps may differ, as in the hourglass with 8 and 9.
    constexpr int32_t AF_ICON = 1, AF_SEQUENCE = 2;
    anitest::Ani ani;
    ani.Info(cursor.Title, cursor.Author)
        .Anih({ .Frames = static_cast<int32_t>(cursor.Frames.size()),
            .Steps = static_cast<int32_t>(cursor.Sequence.size()),
            .Width = Size,
            .Height = Size,
            .BitCount = 32,
            .Planes = 1,
            .Rate = cursor.Rates[0],
            .Flags = AF_ICON | AF_SEQUENCE })
        .Rate(cursor.Rates)
        .Seq(cursor.Sequence)
        .List("fram");
    for (const auto& image : cursor.Frames)
        ani.Icon(image);
    return ani.End().Bytes();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples DIR\n");
        return 2;
    }
    std::filesystem::path dir(argv[1]);
    std::error_code error;
    // An existing folder is no error here, and with the error_code overload a failure is reported
    // instead of thrown.
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "make_samples: cannot make %s: %s\n", dir.c_str(), error.message().c_str());
        return 1;
    }
    const std::pair<const char*, Cursor> samples[] = { { "hourglass.ani", Hourglass() },
        { "spinner.ani", Spinner() }, { "pulse-arrow.ani", PulseArrow() } };
    for (const auto& [name, cursor] : samples) {
        std::filesystem::path path = dir / name;
        anitest::Bytes bytes = AniFile(cursor);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffered bytes, so the test below also catches a write that fails
        // only at that point.
        out.close();
        if (!out) {
            std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
