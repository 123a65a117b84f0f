// The icon compositor: placing a draw, the fast paths' table consulted, and the general path
// that composes every case by the rules of IconComposition.h.
#include "platform/Graphics/IconCompositor.h"
#include "platform/Graphics/DecodedIcon.h"
#include "platform/Graphics/IconComposition.h"
#include "platform/Graphics/TIcon.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace vcl {

namespace compose {

bool Place(const TDeviceContext& dc, int x, int y, int cx, int cy, TPlacement& place)
{
    // The edges are worked out in 64 bits because x + cx can pass the range of int. With x = -10
    // and cx = 48 on a surface 32 wide, left is 0 and right 32, so Width is 32 and OffsetX 10.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + cx, dc.Width());
    const int64_t bottom = std::min<int64_t>(int64_t(y) + cy, dc.Height());
    if (left >= right || top >= bottom)
        return false;
    place.Left = int(left);
    place.Top = int(top);
    place.Width = int(right - left);
    place.Height = int(bottom - top);
    place.OffsetX = int(left - x);
    place.OffsetY = int(top - y);
    place.PictureWidth = cx;
    place.PictureHeight = cy;
    return true;
}

// Splits source / picture into a whole step and a remainder, so that Next only adds and carries.
// For source 32, picture 48 and first 5, FPart is 32 and 160 / 48 leaves quotient 3, remainder 16;
// the next step reaches 48, carries and gives 4.
TNearestStep::TNearestStep(int64_t first, int source, int picture)
    : FPicture(uint32_t(picture))
{
    // At equal sizes FPart and FRemainder stay 0, so the carry in Next never happens.
    if (source == picture) {
        FWhole = 1;
        FQuotient = uint32_t(first);
        return;
    }
    FWhole = uint32_t(source) / uint32_t(picture);
    FPart = uint32_t(source) - FWhole * uint32_t(picture);
    if (first == 0)
        return;
    // The product needs 64 bits, but the quotient fits in 32: first lies inside the picture, so
    // the quotient is below source.
    const auto numerator = uint64_t(first) * uint64_t(source);
    if (numerator <= UINT32_MAX) {
        FQuotient = uint32_t(numerator) / FPicture;
        FRemainder = uint32_t(numerator) - FQuotient * FPicture;
    } else {
        FQuotient = uint32_t(numerator / FPicture);
        FRemainder = uint32_t(numerator % FPicture);
    }
}

void ComposeGeneral(TDeviceContext& dc, const TIconImage& icon, const TPlacement& place,
    TIconComposition composition, uint32_t brush)
{
    // A run of a row at a time, so that the draw needs no more than this on the stack.
    constexpr int Run = 512;
    uint32_t pixels[Run];
    const bool overSurface = composition == TIconComposition::OverSurface;
    TNearestStep rows(place.OffsetY, icon.Height, place.PictureHeight);
    for (int j = 0; j < place.Height; ++j) {
        const uint32_t* row = icon.Colors.data() + size_t(rows.Next()) * size_t(icon.Width);
        const int y = place.Top + j;
        for (int first = 0; first < place.Width; first += Run) {
            const int x = place.Left + first, count = std::min(Run, place.Width - first);
            // The block lies inside the surface, as GetPixels requires, because Place clipped it;
            // ComposeIcon has already found the surface readable.
            if (overSurface)
                dc.GetPixels(x, y, count, 1, pixels, count);
            // Each run starts its own stepper at its true picture column, so the second run goes
            // on from OffsetX + 512 without a seam.
            TNearestStep columns(int64_t(place.OffsetX) + first, icon.Width, place.PictureWidth);
            for (int i = 0; i < count; ++i) {
                // The buffer holds the surface's pixels first and the result afterwards, so the
                // background must be taken before the same element is overwritten.
                const uint32_t background = overSurface ? pixels[i] : brush;
                pixels[i] = Composed(composition, icon.Alpha, row[columns.Next()], background);
            }
            dc.PutPixels(x, y, count, 1, pixels, count);
        }
    }
}

namespace {

TScale ScaleOf(int image, int picture)
{
    if (picture == image)
        return TScale::Unscaled;
    return picture > image ? TScale::Enlarged : TScale::Shrunk;
}

// Whether the surface can be read back at all.
bool Readable(TDeviceContext& dc, const TPlacement& place)
{
    // Without a lent surface, one pixel is read as a trial. The visible block's corner serves,
    // since Place has put it inside the surface.
    uint32_t probe = 0;
    return dc.Surface().Pixels != nullptr || dc.GetPixels(place.Left, place.Top, 1, 1, &probe, 1);
}

} // namespace

TIconCase CaseOf(const TIconImage& icon, const TPlacement& place, TIconComposition composition)
{
    return { composition, icon.Alpha, ScaleOf(icon.Width, place.PictureWidth),
        ScaleOf(icon.Height, place.PictureHeight), place.Width == place.PictureWidth, icon.Width };
}

} // namespace compose

bool ComposeIcon(TDeviceContext& dc, const TIconImage& icon, int x, int y, int cx, int cy,
    TIconComposition composition, uint32_t brush)
{
    compose::TPlacement place;
    // A picture wholly outside the surface counts as drawn. This must come before the trial read,
    // which needs a visible pixel.
    if (!compose::Place(dc, x, y, cx, cy, place))
        return true;
    // Tested before any path runs, so that false means that nothing was drawn.
    if (composition == TIconComposition::OverSurface && !compose::Readable(dc, place))
        return false;
    brush |= pixel::Opaque;
    const compose::TIconCase icase = compose::CaseOf(icon, place, composition);
    // The table is fetched on the first draw and kept. Its order matters, as the first match takes
    // the draw.
    static const std::span<const compose::TFastPath> paths = compose::FastPaths();
    for (const compose::TFastPath& path : paths)
        if (path.Matches(icase)) {
            path.Compose(dc, icon, place, brush);
            return true;
        }
    compose::ComposeGeneral(dc, icon, place, composition, brush);
    return true;
}

} // namespace vcl
