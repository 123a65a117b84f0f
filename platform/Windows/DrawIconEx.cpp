#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/IconDecoder.h"
#include "platform/Graphics/PixelOps.h"
#include "platform/Windows/Windows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace vcl {

namespace {

using pixel::Opaque;
constexpr uint32_t OpaqueWhite = 0xFFFFFFFFu;

// Where the cx x cy picture lands on the device context: only the part that lies inside the
// surface is computed, so a huge cx or cy costs no more than the surface itself.
struct TPlacement {
    int Left = 0, Top = 0; // the visible block on the device context
    int Width = 0, Height = 0;
    int OffsetX = 0, OffsetY = 0; // the visible block's position inside the picture
    int PictureWidth = 0, PictureHeight = 0;
};

bool Place(const TDeviceContext& dc, int x, int y, int cx, int cy, TPlacement& place)
{
    int64_t left = std::max<int64_t>(x, 0);
    int64_t top = std::max<int64_t>(y, 0);
    int64_t right = std::min<int64_t>(int64_t(x) + cx, dc.Width());
    int64_t bottom = std::min<int64_t>(int64_t(y) + cy, dc.Height());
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

bool Unscaled(const TIconImage& icon, const TPlacement& place)
{
    return place.PictureWidth == icon.Width && place.PictureHeight == icon.Height;
}

// floor((first + i) * source / picture) for i from 0 to count - 1: the source pixel that each
// output pixel takes, by stepping instead of dividing each time.
std::vector<uint32_t> NearestIndexes(int first, int source, int picture, size_t count)
{
    std::vector<uint32_t> indexes(count);
    const int64_t numerator = int64_t(first) * source;
    int64_t quotient = numerator / picture, remainder = numerator % picture;
    const int64_t whole = source / picture, part = source % picture;
    for (size_t i = 0; i < count; ++i) {
        indexes[i] = uint32_t(quotient);
        quotient += whole;
        remainder += part;
        if (remainder >= picture) {
            remainder -= picture;
            ++quotient;
        }
    }
    return indexes;
}

// Runs op(source index, output pixel) over the visible block. Nearest neighbour: output pixel
// x of the picture takes source pixel floor(x * width / cx), and likewise for y. When the
// output does not depend on what was under it, a row whose source row repeats the previous
// one is copied instead of computed.
template <typename Op>
void Compose(const TIconImage& icon, const TPlacement& place, uint32_t* out, bool rowsRepeat, Op op)
{
    const size_t width = size_t(place.Width);
    if (Unscaled(icon, place)) {
        for (int j = 0; j < place.Height; ++j) {
            size_t source = size_t(place.OffsetY + j) * size_t(icon.Width) + size_t(place.OffsetX);
            uint32_t* row = out + size_t(j) * width;
            for (size_t i = 0; i < width; ++i)
                op(source + i, row[i]);
        }
        return;
    }
    const std::vector<uint32_t> columns
        = NearestIndexes(place.OffsetX, icon.Width, place.PictureWidth, width);
    const std::vector<uint32_t> rows
        = NearestIndexes(place.OffsetY, icon.Height, place.PictureHeight, size_t(place.Height));
    for (size_t j = 0; j < rows.size(); ++j) {
        uint32_t* row = out + j * width;
        if (rowsRepeat && j > 0 && rows[j] == rows[j - 1]) {
            std::memcpy(row, row - width, width * sizeof(uint32_t));
            continue;
        }
        const size_t source = size_t(rows[j]) * size_t(icon.Width);
        for (size_t i = 0; i < width; ++i)
            op(source + columns[i], row[i]);
    }
}

// Output pixels i * Factor .. i * Factor + Factor - 1 all take source pixel i: an enlargement by
// a whole factor, which is common (twice the size) and cheaper than looking up each column.
template <int Factor>
void RepeatColumns(uint32_t* __restrict out, const uint32_t* __restrict source, size_t width)
{
    // Four source pixels a step, with fixed trip counts inside, so that this becomes vector code.
    size_t i = 0;
    for (; i + 4 * Factor <= width; i += 4 * Factor)
        for (int s = 0; s < 4; ++s)
            for (int k = 0; k < Factor; ++k)
                out[i + size_t(s * Factor + k)] = source[i / Factor + size_t(s)];
    for (; i < width; ++i)
        out[i] = source[i / Factor];
}

bool RepeatsColumnsBy(const TIconImage& icon, const TPlacement& place, int factor)
{
    return place.PictureWidth == icon.Width * factor && place.OffsetX % factor == 0;
}

// Mask and image over a brush: the icon's own rendering over that colour, scaled.
void DrawOverBrush(HDC dc, const TIconImage& icon, const TPlacement& place, uint32_t brush)
{
    const uint32_t* over = icon.OverBackground(brush);
    if (Unscaled(icon, place)) {
        const uint32_t* first = over + size_t(place.OffsetY) * size_t(icon.Width) + size_t(place.OffsetX);
        dc->PutPixels(place.Left, place.Top, place.Width, place.Height, first, icon.Width);
        return;
    }
    const size_t width = size_t(place.Width);
    auto out = std::make_unique_for_overwrite<uint32_t[]>(width * size_t(place.Height));
    if (RepeatsColumnsBy(icon, place, 2) || RepeatsColumnsBy(icon, place, 4)) {
        const int factor = place.PictureWidth / icon.Width;
        const std::vector<uint32_t> rows
            = NearestIndexes(place.OffsetY, icon.Height, place.PictureHeight, size_t(place.Height));
        for (size_t j = 0; j < rows.size(); ++j) {
            uint32_t* row = out.get() + j * width;
            if (j > 0 && rows[j] == rows[j - 1]) {
                std::memcpy(row, row - width, width * sizeof(uint32_t));
                continue;
            }
            const uint32_t* source
                = over + size_t(rows[j]) * size_t(icon.Width) + size_t(place.OffsetX / factor);
            if (factor == 2)
                RepeatColumns<2>(row, source, width);
            else
                RepeatColumns<4>(row, source, width);
        }
    } else {
        Compose(icon, place, out.get(), true, [over](size_t s, uint32_t& o) { o = over[s]; });
    }
    dc->PutPixels(place.Left, place.Top, place.Width, place.Height, out.get(), place.Width);
}

// Mask and image over what the device context already shows.
void DrawOverSurface(const TIconImage& icon, const TPlacement& place, uint32_t* out)
{
    const uint32_t* colors = icon.Colors.data();
    const uint32_t* mask = icon.Mask.data();
    if (icon.Alpha)
        Compose(icon, place, out, false,
            [colors](size_t s, uint32_t& o) { o = pixel::Over(colors[s], o | Opaque); });
    else
        Compose(icon, place, out, false,
            [colors, mask](size_t s, uint32_t& o) { o = ((o | Opaque) & mask[s]) ^ colors[s]; });
}

void DrawImageOnly(const TIconImage& icon, const TPlacement& place, uint32_t* out)
{
    const uint32_t* colors = icon.Colors.data();
    Compose(icon, place, out, true, [colors](size_t s, uint32_t& o) { o = colors[s]; });
}

// The mask alone: white where the background would show, black elsewhere. An alpha image has
// no mask of its own that we keep; its fully transparent pixels stand for the set bits.
void DrawMaskOnly(const TIconImage& icon, const TPlacement& place, uint32_t* out)
{
    const uint32_t* colors = icon.Colors.data();
    const uint32_t* mask = icon.Mask.data();
    if (icon.Alpha)
        Compose(icon, place, out, true,
            [colors](size_t s, uint32_t& o) { o = (colors[s] >> 24) == 0 ? OpaqueWhite : Opaque; });
    else
        Compose(icon, place, out, true, [mask](size_t s, uint32_t& o) { o = Opaque | mask[s]; });
}

} // namespace

// With a brush the picture is computed over the brush colour and copied to dc in one
// PutPixels. Without one it is drawn over what dc already shows, which needs a device context
// that can be read back (a bitmap's can; a window's cannot, and raises EInvalidOperation).
// DI_IMAGE alone copies the colours (an alpha image is still blended); DI_MASK alone draws the
// mask, white where the background shows. Returns false, drawing nothing, for a null dc or
// icon, a frame step other than 0, a negative size or flags without DI_IMAGE and DI_MASK.
bool DrawIconEx(
    HDC dc, int x, int y, HICON icon, int cx, int cy, unsigned stepIfAniCur, HBRUSH brush, unsigned flags)
{
    // An icon holds one image, so there is no other frame to step to.
    if (dc == nullptr || icon == nullptr || stepIfAniCur != 0 || cx < 0 || cy < 0 || (flags & DI_NORMAL) == 0)
        return false;
    if (cx == 0)
        cx = icon->Width;
    if (cy == 0)
        cy = icon->Height;
    TPlacement place;
    if (!Place(*dc, x, y, cx, cy, place))
        return true;

    const bool image = flags & DI_IMAGE, mask = flags & DI_MASK;
    // An alpha image is blended whenever its image is drawn; its mask plays no part then.
    const bool blended = image && (mask || icon->Alpha);
    if (blended && brush) {
        DrawOverBrush(dc, *icon, place, brush->Pixel());
        return true;
    }
    auto buffer = std::make_unique_for_overwrite<uint32_t[]>(size_t(place.Width) * size_t(place.Height));
    uint32_t* out = buffer.get();
    if (blended) {
        if (!dc->GetPixels(place.Left, place.Top, place.Width, place.Height, out, place.Width))
            throw EInvalidOperation(
                "DrawIconEx: this device context cannot be read back; pass a background brush");
        DrawOverSurface(*icon, place, out);
    } else if (image) {
        DrawImageOnly(*icon, place, out);
    } else {
        DrawMaskOnly(*icon, place, out);
    }
    dc->PutPixels(place.Left, place.Top, place.Width, place.Height, out, place.Width);
    return true;
}

} // namespace vcl
