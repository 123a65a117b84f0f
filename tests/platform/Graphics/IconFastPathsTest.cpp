// Every fast path of the icon compositor gives exactly the pixels of the general path, for
// random cases from a fixed generator over image sizes and kinds, picture sizes (unscaled,
// enlarged and shrunk on each axis, by whole factors or not), clipping, device contexts that
// lend their pixels or only put rows, compositions and brushes. A failure names the case, so
// that it can be drawn again.
#include "builders/IcoBuilder.h"
#include "platform/Graphics/IconComposition.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/Graphics/TClippedDC.h"
#include "platform/Graphics/TIcon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using vcl::TIconComposition;
using Pixels = std::vector<uint32_t>;

// A linear congruential generator: the same cases on every run and every machine.
class TRandom {
public:
    explicit TRandom(uint64_t start)
        : FState(start)
    {
    }
    uint32_t Next()
    {
        FState = FState * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(FState >> 33);
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
    bool OneIn(int n) { return Below(n) == 0; }

private:
    uint64_t FState;
};

struct TCase {
    int Iteration = 0;
    bool Alpha = false;
    int Width = 0, Height = 0; // the image's
    int Cx = 0, Cy = 0, X = 0, Y = 0; // the picture's size and place
    int SurfaceWidth = 0, SurfaceHeight = 0;
    TIconComposition Composition = TIconComposition::OverBrush;
    uint32_t Brush = 0;
    bool ByRows = false; // through a device context that only puts rows
};

std::ostream& operator<<(std::ostream& out, const TCase& c)
{
    return out << "iteration " << c.Iteration << ": " << (c.Alpha ? "alpha " : "masked ") << c.Width << "x"
               << c.Height << " drawn at " << c.Cx << "x" << c.Cy << " at (" << c.X << ", " << c.Y << ") on "
               << c.SurfaceWidth << "x" << c.SurfaceHeight << ", composition " << int(c.Composition)
               << ", brush " << std::hex << c.Brush << std::dec << (c.ByRows ? ", by rows" : "");
}

// A size of picture for an image side: the same, larger or smaller, often by a whole factor.
int PictureSide(TRandom& random, int side)
{
    switch (random.Below(3)) {
    case 0:
        return side;
    case 1:
        return random.OneIn(2) ? side * random.Between(2, 5) : random.Between(side + 1, side * 3 + 40);
    default:
        if (side == 1)
            return 1;
        if (random.OneIn(2)) {
            const int factor = random.Between(2, 16);
            if (side / factor >= 1)
                return side / factor;
        }
        return random.Between(1, side - 1);
    }
}

int ImageSide(TRandom& random)
{
    switch (random.Below(4)) {
    case 0:
        return random.Between(1, 12);
    case 1:
        return 8 * random.Between(1, 16);
    case 2:
        return random.Between(13, 130);
    default:
        return random.Between(131, 300);
    }
}

TCase MakeCase(TRandom& random, int iteration)
{
    TCase c;
    c.Iteration = iteration;
    c.Alpha = random.OneIn(2);
    c.Width = ImageSide(random);
    c.Height = random.OneIn(3) ? c.Width : ImageSide(random);
    c.Cx = PictureSide(random, c.Width);
    c.Cy = PictureSide(random, c.Height);
    // The commonest draw: the image at its own size.
    if (random.OneIn(4)) {
        c.Cx = c.Width;
        c.Cy = c.Height;
    }
    const bool clipped = random.OneIn(3);
    c.X = clipped ? random.Between(-c.Cx / 2, 3) : 0;
    c.Y = clipped ? random.Between(-c.Cy / 2, 3) : 0;
    c.SurfaceWidth = std::min(clipped ? random.Between(1, c.Cx + 8) : c.Cx, 1100);
    c.SurfaceHeight = std::min(clipped ? random.Between(1, c.Cy + 8) : c.Cy, 400);
    static constexpr TIconComposition Compositions[]
        = { TIconComposition::OverSurface, TIconComposition::ImageOnly, TIconComposition::MaskOnly };
    c.Composition = random.Below(4) != 0 ? TIconComposition::OverBrush : Compositions[random.Below(3)];
    c.Brush = vcl::pixel::Opaque | (random.OneIn(4) ? (random.OneIn(2) ? 0xFFFFFFu : 0u) : random.Next());
    c.ByRows = random.OneIn(3);
    return c;
}

// Rows as icons have them: a transparent margin, a ramp of partial alpha (or, masked, colours
// over the background), a run that hides the background, scattered pixels of every kind.
std::unique_ptr<vcl::TIconImage> MakeImage(TRandom& random, const TCase& c)
{
    const int w = c.Width, h = c.Height;
    Pixels colors;
    std::vector<uint8_t> mask;
    for (int y = 0; y < h; ++y) {
        const int left = random.Below(w / 3 + 1), right = w - random.Below(w / 3 + 1);
        const int ramp = left + random.Below(w / 4 + 1), run = ramp + random.Below(w / 2 + 1);
        for (int x = 0; x < w; ++x) {
            uint32_t a = 0;
            if (x >= left && x < right)
                a = x < ramp  ? uint32_t(1 + (x - left) * 254 / std::max(1, ramp - left))
                    : x < run ? 255
                              : random.Next() % 256;
            if (random.OneIn(11))
                a = random.OneIn(3) ? 255 : random.Next() % 256;
            const uint32_t rgb = random.Next() & 0xFFFFFF;
            if (c.Alpha) {
                colors.push_back((a << 24) | (a == 0 ? 0 : rgb));
            } else {
                colors.push_back(a == 0 ? 0 : rgb);
                mask.push_back(a == 255 || (a != 0 && a % 2 == 0) ? 0 : 1);
            }
        }
    }
    if (c.Alpha)
        colors[0] |= 0x80000000u;
    const auto bytes = c.Alpha ? anitest::Ico().Bmp32(w, h, colors).Bytes()
                               : anitest::Ico().Bmp24(w, h, colors, mask).Bytes();
    return vcl::DecodeIconImage(bytes.data(), bytes.size());
}

struct TSurface {
    vcl::TBitmap Bitmap;
    TSurface(const TCase& c, uint32_t variant)
        : Bitmap(c.SurfaceWidth, c.SurfaceHeight)
    {
        TRandom random(variant);
        for (int y = 0; y < c.SurfaceHeight; ++y)
            for (int x = 0; x < c.SurfaceWidth; ++x)
                Bitmap.ScanLine(y)[x] = vcl::pixel::Opaque | random.Next();
    }
    Pixels Contents() const { return Bitmap.Pixels(); }
};

// The first pixel where two renderings differ, for the failure's message.
std::string FirstDifference(const Pixels& got, const Pixels& expected, int width)
{
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i]) {
            char text[80];
            std::snprintf(text, sizeof text, "%d,%d: %08X instead of %08X", int(i) % width, int(i) / width,
                unsigned(got[i]), unsigned(expected[i]));
            return text;
        }
    return "none";
}

// A case drawn by fast path `path` (or by ComposeIcon, the table consulted, when path is null)
// and by the general path over the same surface.
::testing::AssertionResult SameAsGeneral(
    const TCase& c, const vcl::TIconImage& icon, const vcl::compose::TFastPath* path, uint32_t variant)
{
    TSurface fast(c, variant), general(c, variant);
    vcl::compose::TPlacement place;
    const bool visible = vcl::compose::Place(*general.Bitmap.Canvas()->Handle(), c.X, c.Y, c.Cx, c.Cy, place);
    if (visible)
        vcl::compose::ComposeGeneral(*general.Bitmap.Canvas()->Handle(), icon, place, c.Composition, c.Brush);
    vcl::TClippedDC byRows(fast.Bitmap.Canvas()->Handle(), 0, 0, c.SurfaceWidth, c.SurfaceHeight);
    vcl::TDeviceContext& dc = c.ByRows ? byRows : *fast.Bitmap.Canvas()->Handle();
    if (path == nullptr) {
        if (!vcl::ComposeIcon(dc, icon, c.X, c.Y, c.Cx, c.Cy, c.Composition, c.Brush))
            return ::testing::AssertionFailure() << "ComposeIcon refused " << c;
    } else if (visible) {
        path->Compose(dc, icon, place, c.Brush);
    }
    const Pixels got = fast.Contents(), expected = general.Contents();
    if (got == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << (path == nullptr ? "ComposeIcon" : path->Name) << " differs from the general path for " << c
        << ", first at " << FirstDifference(got, expected, c.SurfaceWidth);
}

constexpr int Iterations = 4000;

TEST(IconFastPaths, EachGivesThePixelsOfTheGeneralPath)
{
    const auto paths = vcl::compose::FastPaths();
    ASSERT_FALSE(paths.empty());
    std::map<std::string, int> matched;
    TRandom random(20261231);
    for (int iteration = 0; iteration < Iterations; ++iteration) {
        const TCase c = MakeCase(random, iteration);
        const auto icon = MakeImage(random, c);
        ASSERT_EQ(icon->Alpha, c.Alpha) << c;
        vcl::compose::TPlacement place;
        vcl::TBitmap probe(c.SurfaceWidth, c.SurfaceHeight);
        if (!vcl::compose::Place(*probe.Canvas()->Handle(), c.X, c.Y, c.Cx, c.Cy, place))
            continue;
        const vcl::compose::TIconCase icase = vcl::compose::CaseOf(*icon, place, c.Composition);
        for (const auto& path : paths) {
            if (!path.Matches(icase))
                continue;
            ++matched[path.Name];
            ASSERT_TRUE(SameAsGeneral(c, *icon, &path, random.Next()));
        }
    }
    // Every entry met enough cases of its own to stand for its kind.
    for (const auto& path : paths)
        EXPECT_GE(matched[path.Name], 50) << path.Name;
}

// ComposeIcon, which gives each case to the first fast path that matches it or else to the
// general path, gives the general path's pixels for every composition.
TEST(IconFastPaths, TheTableAsConsultedGivesThePixelsOfTheGeneralPath)
{
    TRandom random(4242);
    for (int iteration = 0; iteration < Iterations / 3; ++iteration) {
        const TCase c = MakeCase(random, iteration);
        const auto icon = MakeImage(random, c);
        ASSERT_TRUE(SameAsGeneral(c, *icon, nullptr, random.Next()));
    }
}

} // namespace
