/*
 * Draws icons with known pixels through DrawIconEx into bitmaps and compares the result with
 * values worked out by hand or by rule. Three rules recur: which source pixel a scaled pixel
 * takes, how colour and alpha mix with the background, and how a mask shows, hides or inverts it.
 * The last test brings them together: MakeImage makes a picture, Expected applies the rules,
 * GeneralPath composes the same draw on its own, and the drawn bitmap has to agree with both.
 */
#include "builders/IcoBuilder.h"
#include "platform/Graphics/IconComposition.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/Graphics/TClippedDC.h"
#include "platform/Graphics/TIcon.h"
#include "platform/Windows/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

using anitest::Ico;
using vcl::DI_IMAGE;
using vcl::DI_MASK;
using vcl::DI_NORMAL;
using vcl::DrawIconEx;
using vcl::TBitmap;
using vcl::TBrush;

namespace {

using Pixels = std::vector<uint32_t>;

// The callers pass a temporary, so the tests count on the image keeping no pointer into these
// bytes.
std::unique_ptr<vcl::TIconImage> Decode(const std::vector<uint8_t>& bytes)
{
    return vcl::DecodeIconImage(bytes.data(), bytes.size());
}

Pixels Row(const TBitmap& bitmap, int y)
{
    return Pixels(bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width());
}

void Fill(TBitmap& bitmap, uint32_t pixel)
{
    bitmap.Canvas()->Handle()->FillRect(0, 0, bitmap.Width(), bitmap.Height(), pixel);
}

TEST(DrawIconEx, MaskAndXorOverTheBrush)
{
    // AND 0 shows the colour; AND 1 with black shows the brush; AND 1 with a colour inverts
    // the brush by it.
    auto icon = Decode(Ico().Bmp24(4, 1, { 0x102030, 0, 0xFFFFFF, 0x0F0F0F }, { 0, 1, 1, 1 }).Bytes());
    TBitmap bitmap(4, 1);
    TBrush brush;
    brush.SetColor(vcl::RGB(0x33, 0x66, 0xCC));
    ASSERT_TRUE(DrawIconEx(bitmap.Canvas()->Handle(), 0, 0, icon.get(), 0, 0, 0, brush.Handle(), DI_NORMAL));
    // 0x3366CC ^ 0xFFFFFF = 0xCC9933 and 0x3366CC ^ 0x0F0F0F = 0x3C69C3; XOR with black leaves the
    // brush as it is.
    EXPECT_EQ(Row(bitmap, 0), (Pixels { 0xFF102030, 0xFF3366CC, 0xFFCC9933, 0xFF3C69C3 }));
}

TEST(DrawIconEx, AlphaOverTheBrushRoundsLikeTheSystem)
{
    // out = (c * a + 127) / 255 + (d * (255 - a) + 127) / 255, checked at hand-computed points.
    auto icon = Decode(Ico().Bmp32(4, 1, { 0x80FF00C8, 0x64C8C8C8, 0x010A0A0A, 0xFE00FFFF }).Bytes());
    TBitmap bitmap(4, 1);
    TBrush brush;
    brush.SetColor(vcl::RGB(0xFF, 0x33, 0xCC));
    DrawIconEx(bitmap.Canvas()->Handle(), 0, 0, icon.get(), 0, 0, 0, brush.Handle(), DI_NORMAL);
    // (255,128 over 255) = 255, (0,128 over 0x33) = 25, (200,128 over 0xCC) = 202;
    // (200,100 over 0xFF) = 233, over 0x33 = 109, over 0xCC = 202; (10,1 over 0xCC) = 203;
    // (0,254 over 0xFF) = 1.
    EXPECT_EQ(Row(bitmap, 0), (Pixels { 0xFFFF19CA, 0xFFE96DCA, 0xFFFE33CB, 0xFF01FEFF }));
}

// The whole table of colour and alpha against a few brushes, computed by the rule itself.
TEST(DrawIconEx, AlphaOverEveryColourAndAlpha)
{
    Pixels argb;
    // Alpha is the row and c the column. Red is c, green 255 - c and blue c ^ 0x5A, so each
    // channel meets all 256 values at each alpha.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c)
            argb.push_back((a << 24) | (c << 16) | ((255 - c) << 8) | (c ^ 0x5A));
    auto icon = Decode(Ico().Png(256, 256, argb).Bytes());
    for (uint32_t brushColor : { 0x000000u, 0xFFFFFFu, 0x3366CCu, 0x7F8081u }) {
        SCOPED_TRACE(testing::Message() << std::hex << brushColor);
        TBrush brush;
        brush.SetColor(vcl::RGB(uint8_t(brushColor >> 16), uint8_t(brushColor >> 8), uint8_t(brushColor)));
        TBitmap bitmap(256, 256);
        DrawIconEx(bitmap.Canvas()->Handle(), 0, 0, icon.get(), 0, 0, 0, brush.Handle(), DI_NORMAL);
        int wrong = 0;
        for (size_t i = 0; i < argb.size(); ++i) {
            uint32_t a = argb[i] >> 24, expected = 0xFF000000u;
            for (int shift : { 16, 8, 0 }) {
                uint32_t c = (argb[i] >> shift) & 0xFF, d = (brushColor >> shift) & 0xFF;
                expected |= ((c * a + 127) / 255 + (d * (255 - a) + 127) / 255) << shift;
            }
            wrong += bitmap.Pixels()[i] != expected;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DrawIconEx, NearestNeighbourTakesFloorOfTheScaledIndex)
{
    // Source pixel (x, y) holds colour 0x0000yx; output pixel x takes floor(x * 3 / 7),
    // output row y takes floor(y * 2 / 5).
    auto icon = Decode(Ico().Bmp24(3, 2, { 0x00, 0x01, 0x02, 0x10, 0x11, 0x12 }).Bytes());
    TBitmap bitmap(7, 5);
    TBrush brush;
    DrawIconEx(bitmap.Canvas()->Handle(), 0, 0, icon.get(), 7, 5, 0, brush.Handle(), DI_NORMAL);
    // x = 2 gives 6 / 7 = 0, x = 3 gives 9 / 7 = 1 and x = 5 gives 15 / 7 = 2. For the rows, y = 2
    // gives 4 / 5 = 0 and y = 3 gives 6 / 5 = 1.
    const Pixels top = { 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000001, 0xFF000001, 0xFF000002, 0xFF000002 };
    const Pixels bottom
        = { 0xFF000010, 0xFF000010, 0xFF000010, 0xFF000011, 0xFF000011, 0xFF000012, 0xFF000012 };
    for (int y : { 0, 1, 2 })
        EXPECT_EQ(Row(bitmap, y), top) << y;
    for (int y : { 3, 4 })
        EXPECT_EQ(Row(bitmap, y), bottom) << y;

    // Shrinking follows the same rule: 4 columns into 3 take 0, 1 and 2.
    auto wide = Decode(Ico().Bmp24(4, 1, { 0xA, 0xB, 0xC, 0xD }).Bytes());
    TBitmap small(3, 1);
    DrawIconEx(small.Canvas()->Handle(), 0, 0, wide.get(), 3, 1, 0, brush.Handle(), DI_NORMAL);
    EXPECT_EQ(Row(small, 0), (Pixels { 0xFF00000A, 0xFF00000B, 0xFF00000C }));
}

// Every way of enlarging (by a whole factor or not) and every clipping offset gives the pixel
// that floor(x * width / cx) and floor(y * height / cy) name.
TEST(DrawIconEx, ScaledAndClippedPixelsFollowTheIndexRule)
{
    const int w = 3, h = 2;
    const Pixels colors = { 0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006 };
    auto icon = Decode(Ico().Bmp24(w, h, colors).Bytes());
    TBrush brush;
    for (int cx : { 3, 5, 6, 7, 12, 13 })
        for (int x : { -5, -2, -1, 0, 1 }) {
            SCOPED_TRACE(testing::Message() << "cx " << cx << " at " << x);
            TBitmap bitmap(8, 5);
            DrawIconEx(bitmap.Canvas()->Handle(), x, -1, icon.get(), cx, 6, 0, brush.Handle(), DI_NORMAL);
            for (int by = 0; by < 5; ++by)
                for (int bx = 0; bx < 8; ++bx) {
                    int px = bx - x, py = by + 1;
                    // A new bitmap is white, so a pixel outside the picture has to stay white.
                    uint32_t expected = 0xFFFFFFFF;
                    if (px >= 0 && px < cx && py < 6) {
                        // The division by 6 comes before the multiplication by w, which turns the
                        // row into the index of its first pixel: py = 4 gives 4 * 2 / 6 = 1 and
                        // then 3. With px = 6 and cx = 7 the column is 18 / 7 = 2, so the source
                        // is 5.
                        int source = py * h / 6 * w + px * w / cx;
                        expected = 0xFF000000 | colors[static_cast<size_t>(source)];
                    }
                    ASSERT_EQ(bitmap.Pixel(bx, by), expected) << bx << "," << by;
                }
        }
}

TEST(DrawIconEx, EachBrushGetsItsOwnRendering)
{
    auto icon = Decode(Ico().Bmp32(1, 1, { 0x80000000 }).Bytes());
    TBitmap bitmap(2, 1);
    TBrush white, black;
    black.SetColor(vcl::clBlack);
    // The white brush keeps its default colour. Black at alpha 128 over 255 leaves (255 * 127 +
    // 127) / 255 = 127, which is 0x7F.
    DrawIconEx(bitmap.Canvas()->Handle(), 0, 0, icon.get(), 0, 0, 0, white.Handle(), DI_NORMAL);
    EXPECT_EQ(bitmap.Pixel(0, 0), 0xFF7F7F7Fu);
    DrawIconEx(bitmap.Canvas()->Handle(), 0, 0, icon.get(), 2, 1, 0, black.Handle(), DI_NORMAL);
    EXPECT_EQ(Row(bitmap, 0), (Pixels { 0xFF000000, 0xFF000000 }));
    // The same icon goes from white to black and back, so a rendering kept for one brush must not
    // be used for the other.
    DrawIconEx(bitmap.Canvas()->Handle(), 1, 0, icon.get(), 0, 0, 0, white.Handle(), DI_NORMAL);
    EXPECT_EQ(Row(bitmap, 0), (Pixels { 0xFF000000, 0xFF7F7F7F }));
}

TEST(DrawIconEx, PaintsTheWholeRectangleAndNothingElse)
{
    // A fully transparent 2 x 2 icon drawn at 3 x 2 from (1, 1): the brush fills exactly that.
    auto icon = Decode(Ico().Bmp24(2, 2, { 0, 0, 0, 0 }, { 1, 1, 1, 1 }).Bytes());
    TBitmap bitmap(5, 4);
    Fill(bitmap, 0xFF000000);
    TBrush brush;
    brush.SetColor(vcl::RGB(0x11, 0x22, 0x33));
    DrawIconEx(bitmap.Canvas()->Handle(), 1, 1, icon.get(), 3, 2, 0, brush.Handle(), DI_NORMAL);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            // From (1, 1) the 3 x 2 picture covers columns 1 to 3 and rows 1 and 2; column 4 and
            // row 3 stay black.
            bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(bitmap.Pixel(x, y), inside ? 0xFF112233u : 0xFF000000u) << x << "," << y;
        }
}

TEST(DrawIconEx, ZeroSizeMeansTheIconsOwn)
{
    auto icon = Decode(Ico().Bmp24(2, 3, Pixels(6, 0x0000FF)).Bytes());
    TBrush brush;
    brush.SetColor(vcl::RGB(0xFF, 0, 0));
    TBitmap bitmap(4, 6);
    // The two sizes are taken apart: cx = 0 gives the icon's width of 2, while cy = 5 stretches
    // its 3 rows.
    DrawIconEx(bitmap.Canvas()->Handle(), 0, 0, icon.get(), 0, 5, 0, brush.Handle(), DI_NORMAL);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bitmap.Pixel(x, y), x < 2 && y < 5 ? 0xFF0000FFu : 0xFFFFFFFFu) << x << "," << y;
}

TEST(DrawIconEx, ClipsToTheSurfaceKeepingTheSourcePosition)
{
    auto icon = Decode(Ico().Bmp24(3, 3, { 1, 2, 3, 4, 5, 6, 7, 8, 9 }).Bytes());
    TBrush brush;
    TBitmap bitmap(2, 2);
    // One row and one column lie off the surface, so bitmap pixel (0, 0) takes source (1, 1),
    // which is 5.
    DrawIconEx(bitmap.Canvas()->Handle(), -1, -1, icon.get(), 0, 0, 0, brush.Handle(), DI_NORMAL);
    EXPECT_EQ(bitmap.Pixels(), (Pixels { 0xFF000005, 0xFF000006, 0xFF000008, 0xFF000009 }));
    // Scaled and clipped on the far side: pixel (x, y) of a 6 x 6 picture takes (x / 2, y / 2).
    Fill(bitmap, 0xFFFFFFFF);
    // Bitmap row 0 is picture row 5, source row 5 / 2 = 2, and columns 0 and 1 take 3 / 2 = 1 and
    // 4 / 2 = 2, which gives 8 and 9. Row 1 would be picture row 6, which does not exist, so it
    // stays white.
    DrawIconEx(bitmap.Canvas()->Handle(), -3, -5, icon.get(), 6, 6, 0, brush.Handle(), DI_NORMAL);
    EXPECT_EQ(Row(bitmap, 0), (Pixels { 0xFF000008, 0xFF000009 }));
    EXPECT_EQ(Row(bitmap, 1), (Pixels { 0xFFFFFFFF, 0xFFFFFFFF }));
}

TEST(DrawIconEx, HugeSizeOnlyCostsTheVisiblePart)
{
    auto icon = Decode(Ico().Bmp24(2, 2, { 1, 2, 3, 4 }).Bytes());
    TBrush brush;
    TBitmap bitmap(3, 3);
    // The picture has 2^60 pixels but the surface only 9, and those all take source (0, 0), since
    // 2 * 2 / 2^30 = 0.
    EXPECT_TRUE(DrawIconEx(
        bitmap.Canvas()->Handle(), 0, 0, icon.get(), 1 << 30, 1 << 30, 0, brush.Handle(), DI_NORMAL));
    EXPECT_EQ(bitmap.Pixel(2, 2), 0xFF000001u);
    EXPECT_TRUE(DrawIconEx(bitmap.Canvas()->Handle(), 5, 5, icon.get(), 0, 0, 0, brush.Handle(), DI_NORMAL));
}

TEST(DrawIconEx, WithoutBrushDrawsOverWhatIsThere)
{
    auto masked = Decode(Ico().Bmp24(3, 1, { 0x00FF00, 0, 0xFFFFFF }, { 0, 1, 1 }).Bytes());
    TBitmap bitmap(3, 1);
    bitmap.ScanLine(0)[0] = 0xFF123456;
    bitmap.ScanLine(0)[1] = 0xFF123456;
    bitmap.ScanLine(0)[2] = 0xFF123456;
    ASSERT_TRUE(DrawIconEx(bitmap.Canvas()->Handle(), 0, 0, masked.get(), 0, 0, 0, nullptr, DI_NORMAL));
    // With no brush the surface is what the mask lets through: 0x123456 ^ 0xFFFFFF = 0xEDCBA9.
    EXPECT_EQ(Row(bitmap, 0), (Pixels { 0xFF00FF00, 0xFF123456, 0xFFEDCBA9 }));

    auto alpha = Decode(Ico().Bmp32(1, 1, { 0x80FFFFFF }).Bytes());
    TBitmap grey(2, 1);
    Fill(grey, 0xFF000000);
    grey.ScanLine(0)[1] = 0xFFFFFFFF;
    DrawIconEx(grey.Canvas()->Handle(), 0, 0, alpha.get(), 2, 1, 0, nullptr, DI_NORMAL);
    // White at alpha 128 adds 128; black below adds nothing and gives 0x80, while white below adds
    // 127 and gives 255.
    EXPECT_EQ(Row(grey, 0), (Pixels { 0xFF808080, 0xFFFFFFFF }));
}

TEST(DrawIconEx, ImageOrMaskAlone)
{
    auto icon = Decode(Ico().Bmp24(3, 1, { 0x00FF00, 0, 0xFFFFFF }, { 0, 1, 1 }).Bytes());
    TBrush brush;
    brush.SetColor(vcl::RGB(0x33, 0x66, 0xCC));
    TBitmap bitmap(3, 1);
    // Here the mask has no say: the second and third pixels show their colours, black and white,
    // and not the brush.
    DrawIconEx(bitmap.Canvas()->Handle(), 0, 0, icon.get(), 0, 0, 0, brush.Handle(), DI_IMAGE);
    EXPECT_EQ(Row(bitmap, 0), (Pixels { 0xFF00FF00, 0xFF000000, 0xFFFFFFFF }));
    DrawIconEx(bitmap.Canvas()->Handle(), 0, 0, icon.get(), 0, 0, 0, brush.Handle(), DI_MASK);
    EXPECT_EQ(Row(bitmap, 0), (Pixels { 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF }));
}

TEST(DrawIconEx, RefusesWhatItCannotDraw)
{
    auto icon = Decode(Ico().Bmp24(1, 1, { 0 }).Bytes());
    TBrush brush;
    TBitmap bitmap(1, 1);
    vcl::HDC dc = bitmap.Canvas()->Handle();
    EXPECT_FALSE(DrawIconEx(nullptr, 0, 0, icon.get(), 0, 0, 0, brush.Handle(), DI_NORMAL));
    EXPECT_FALSE(DrawIconEx(dc, 0, 0, nullptr, 0, 0, 0, brush.Handle(), DI_NORMAL));
    EXPECT_FALSE(DrawIconEx(dc, 0, 0, icon.get(), 0, 0, 1, brush.Handle(), DI_NORMAL));
    EXPECT_FALSE(DrawIconEx(dc, 0, 0, icon.get(), -1, 0, 0, brush.Handle(), DI_NORMAL));
    EXPECT_FALSE(DrawIconEx(dc, 0, 0, icon.get(), 0, 0, 0, brush.Handle(), 0));
    // The icon is an opaque black pixel, so any draw would have changed the white bitmap.
    EXPECT_EQ(bitmap.Pixel(0, 0), 0xFFFFFFFFu);
}

// A picture with what drawing tells apart in every row: a transparent margin of its own width,
// a ramp of partial alpha (or, masked, colours XORed over the background), a run that hides
// the background, scattered pixels of every kind, and the margin again.
struct TTestImage {
    int Width = 0, Height = 0;
    Pixels Argb; // straight 0xAARRGGBB, or for a masked image the XOR colour
    std::vector<uint8_t> Mask; // masked images: 1 where the background shows
};

TTestImage MakeImage(int w, int h, bool alpha)
{
    TTestImage image { w, h, {}, {} };
    // The seed comes from the size alone, so a size gives the same picture in each run and a
    // failure can be repeated.
    uint32_t seed = uint32_t(w * 7919 + h);
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so the lowest 8 are dropped.
        return seed >> 8;
    };
    for (int y = 0; y < h; ++y) {
        // The + 1 keeps the divisor above zero for narrow pictures: a width of 1 gives a remainder
        // by 1, which is 0.
        const int left = int(next() % uint32_t(w / 3 + 1)), right = w - int(next() % uint32_t(w / 3 + 1));
        const int ramp = left + int(next() % uint32_t(w / 4 + 1)),
                  run = ramp + int(next() % uint32_t(w / 2 + 1));
        for (int x = 0; x < w; ++x) {
            uint32_t rgb = next() & 0xFFFFFF, a = 0, hidden = 0;
            if (x >= left && x < right) {
                // The ramp runs from 1 to at most 254, so it is never fully clear or solid: 4
                // pixels get 1, 64, 128 and 191.
                if (x < ramp)
                    a = uint32_t(1 + (x - left) * 254 / std::max(1, ramp - left));
                else if (x < run)
                    a = 255;
                else
                    a = next() % 256;
            }
            // About one pixel in eleven, margins included, is drawn anew, so that runs of like
            // pixels are interrupted.
            if (next() % 11 == 0)
                a = next() % 3 == 0 ? 255 : next() % 256;
            if (alpha) {
                image.Argb.push_back((a << 24) | (a == 0 ? 0 : rgb));
            } else {
                // For a masked picture a only picks the kind: 0 is black with the mask set and
                // leaves the background unchanged, 255 and the other even values hide it, and odd
                // values below 255 XOR it.
                hidden = a == 255 || (a != 0 && a % 2 == 0);
                image.Argb.push_back(a == 0 ? 0 : rgb);
                image.Mask.push_back(hidden ? 0 : 1);
            }
        }
    }
    // An alpha image is drawn by its alpha only where some pixel has one.
    if (alpha)
        image.Argb[0] = 0x80123456;
    return image;
}

uint32_t Over(uint32_t straight, uint32_t background)
{
    const uint32_t a = straight >> 24;
    uint32_t out = 0xFF000000u;
    for (int shift : { 16, 8, 0 }) {
        const uint32_t c = (straight >> shift) & 0xFF, d = (background >> shift) & 0xFF;
        // The two parts round on their own. At most they are a and 255 - a, so the sum stays
        // within 255 and does not carry into the next channel.
        out |= ((c * a + 127) / 255 + (d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// The order counts: GeneralPath uses the value as an index into its table of compositions.
enum class TDrawn { OverBrush, OverSurface, ImageOnly, MaskOnly };

// The pixel that the rules give for image pixel i over background.
uint32_t Expected(const TTestImage& image, size_t i, TDrawn drawn, uint32_t background)
{
    const bool alpha = image.Mask.empty();
    const uint32_t color = image.Argb[i];
    const bool shows = alpha ? (color >> 24) == 0 : image.Mask[i] == 1;
    if (drawn == TDrawn::MaskOnly)
        return shows ? 0xFFFFFFFFu : 0xFF000000u;
    // This covers ImageOnly as well, so DI_IMAGE on an alpha image blends with the background
    // passed in, which is then the brush.
    if (alpha)
        return Over(color, background);
    if (drawn == TDrawn::ImageOnly)
        return 0xFF000000u | color;
    return shows ? 0xFF000000u | ((background ^ color) & 0xFFFFFF) : 0xFF000000u | color;
}

// The general path's pixels for a draw, over the surface that surfaceAt gives.
template <class SurfaceAt>
std::unique_ptr<TBitmap> GeneralPath(const vcl::TIconImage& icon, int bw, int bh, int x, int y, int cx,
    int cy, TDrawn drawn, uint32_t brush, SurfaceAt surfaceAt)
{
    auto bitmap = std::make_unique<TBitmap>(bw, bh);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx)
            bitmap->ScanLine(by)[bx] = surfaceAt(bx, by);
    static constexpr vcl::TIconComposition Compositions[]
        = { vcl::TIconComposition::OverBrush, vcl::TIconComposition::OverSurface,
              vcl::TIconComposition::ImageOnly, vcl::TIconComposition::MaskOnly };
    // DI_IMAGE alone still blends an alpha image.
    const auto composition = drawn == TDrawn::ImageOnly && icon.Alpha ? vcl::TIconComposition::OverBrush
                                                                      : Compositions[int(drawn)];
    vcl::compose::TPlacement place;
    if (vcl::compose::Place(*bitmap->Canvas()->Handle(), x, y, cx, cy, place))
        vcl::compose::ComposeGeneral(*bitmap->Canvas()->Handle(), icon, place, composition, brush);
    return bitmap;
}

// Every way of drawing (unscaled, shrunk a little or a lot, enlarged by whole factors or not,
// clipped; shrunk by whole factors and by ratios whose vectors take whole source columns),
// into a bitmap's pixels and through a device context that only puts rows, for each
// composition of alpha and masked images: every pixel is the general path's, and that is the
// one that the index rule and the composition's rule name. The images are wide enough for the
// rows' spans to matter.
TEST(DrawIconEx, EveryPathGivesThePixelsOfTheRules)
{
    // Must be the same colour as the brush set below, since the expected pixels are computed from
    // this one.
    const uint32_t brushColor = 0xFF3366CC;
    // A function of position alone, so the background can be worked out again after the draw has
    // covered it. The product wraps in 32 bits and the shift leaves 24 for the colour.
    auto surfaceAt
        = [](int x, int y) { return 0xFF000000u | (uint32_t(x * 37 + y * 101) * 2654435761u >> 8); };
    int checked = 0;
    for (bool alpha : { true, false })
        for (int w : { 1, 7, 16, 24, 33, 48, 64, 96, 100, 256 }) {
            const int h = w > 40 ? w / 2 + 3 : w;
            const TTestImage image = MakeImage(w, h, alpha);
            auto icon = Decode(alpha ? Ico().Bmp32(w, h, image.Argb).Bytes()
                                     : Ico().Bmp24(w, h, image.Argb, image.Mask).Bytes());
            ASSERT_EQ(icon->Alpha, alpha);
            for (int cx : { 1, 5, 8, 12, 15, 16, 30, 31, 32, 64, 100, 256, 512 })
                for (TDrawn drawn :
                    { TDrawn::OverBrush, TDrawn::OverSurface, TDrawn::ImageOnly, TDrawn::MaskOnly })
                    for (bool clipped : { false, true })
                        for (bool rows : { false, true }) {
                            // For cx = 100 a clipped draw has cy = 76, x = -33 and a surface of 55
                            // x 40, so the picture is cut on all four sides. For cx = 1 the
                            // clipped picture lies wholly above the surface, which has to stay as
                            // it was.
                            const int cy = cx * 3 / 4 + 1, x = clipped ? -(cx / 3) : 0, y = clipped ? -1 : 0;
                            const int bw = clipped ? cx / 2 + 5 : cx, bh = clipped ? cy / 2 + 2 : cy;
                            SCOPED_TRACE(testing::Message()
                                << (alpha ? "alpha " : "masked ") << w << "x" << h << " at " << cx << "x"
                                << cy << " drawn " << int(drawn) << (clipped ? " clipped" : "")
                                << (rows ? " by rows" : ""));
                            TBitmap bitmap(bw, bh);
                            for (int by = 0; by < bh; ++by)
                                for (int bx = 0; bx < bw; ++bx)
                                    bitmap.ScanLine(by)[bx] = surfaceAt(bx, by);
                            // The context covers the whole bitmap, so it clips nothing more; it
                            // only sends the same draw through the row route into the same pixels.
                            vcl::TClippedDC byRows(bitmap.Canvas()->Handle(), 0, 0, bw, bh);
                            vcl::HDC dc = rows ? &byRows : bitmap.Canvas()->Handle();
                            TBrush brush;
                            brush.SetColor(vcl::RGB(0x33, 0x66, 0xCC));
                            // OverBrush and OverSurface share DI_NORMAL; the brush, given or null,
                            // tells them apart in the call.
                            const unsigned flags = drawn == TDrawn::ImageOnly ? DI_IMAGE
                                : drawn == TDrawn::MaskOnly                   ? DI_MASK
                                                                              : DI_NORMAL;
                            ASSERT_TRUE(DrawIconEx(dc, x, y, icon.get(), cx, cy, 0,
                                drawn == TDrawn::OverSurface ? nullptr : brush.Handle(), flags));
                            const auto general
                                = GeneralPath(*icon, bw, bh, x, y, cx, cy, drawn, brushColor, surfaceAt);
                            for (int by = 0; by < bh; ++by)
                                for (int bx = 0; bx < bw; ++bx) {
                                    const int px = bx - x, py = by - y;
                                    uint32_t expected = surfaceAt(bx, by);
                                    // No test against zero is needed: x and y are zero or
                                    // negative, so px and py cannot be below zero.
                                    if (px < cx && py < cy) {
                                        // A 33 x 33 image at 100 x 76 with px = 50 and py = 40
                                        // takes row 1320 / 76 = 17 and column 1650 / 100 = 16, so
                                        // i = 17 * 33 + 16 = 577.
                                        const size_t i
                                            = size_t(int64_t(py) * h / cy * w + int64_t(px) * w / cx);
                                        const uint32_t background
                                            = drawn == TDrawn::OverSurface ? surfaceAt(bx, by) : brushColor;
                                        expected = Expected(image, i, drawn, background);
                                    }
                                    // The general path is held to the rules first, so a failure
                                    // here is its own, and one in the next check belongs to the
                                    // route that the draw took.
                                    ASSERT_EQ(general->ScanLine(by)[bx], expected)
                                        << "at " << bx << "," << by;
                                    ASSERT_EQ(bitmap.ScanLine(by)[bx], general->ScanLine(by)[bx])
                                        << "at " << bx << "," << by;
                                    ++checked;
                                }
                        }
        }
    EXPECT_GT(checked, 0);
}

} // namespace
