#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/IconDecoder.h"
#include "platform/Windows/Windows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace vcl {

namespace {

constexpr uint32_t Opaque = 0xFF000000u;
constexpr uint32_t OpaqueWhite = 0xFFFFFFFFu;

// Where the cx x cy picture lands on the device context: only the part that lies inside the
// surface is computed, so a huge cx or cy costs no more than the surface itself.
struct TPlacement {
    int Left = 0, Top = 0;       // the visible block on the device context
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

// (v + 127) / 255 for every v up to 255 * 255, without a division.
inline uint32_t Div255(uint32_t v)
{
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// For a fixed background d, the part of "over" that depends only on alpha:
// (d * (255 - a) + 127) / 255 per channel, with the opaque alpha byte. Adding a premultiplied
// pixel to its entry never carries, because c' <= a and the entry's channel <= 255 - a.
std::array<uint32_t, 256> OverTable(uint32_t background)
{
    std::array<uint32_t, 256> table;
    uint32_t r = (background >> 16) & 0xFF, g = (background >> 8) & 0xFF, b = background & 0xFF;
    for (uint32_t a = 0; a < 256; ++a) {
        uint32_t rest = 255 - a;
        table[a] = Opaque | (Div255(r * rest) << 16) | (Div255(g * rest) << 8) | Div255(b * rest);
    }
    return table;
}

inline uint32_t Over(uint32_t premultiplied, uint32_t background)
{
    uint32_t rest = 255 - (premultiplied >> 24);
    uint32_t r = ((premultiplied >> 16) & 0xFF) + Div255(((background >> 16) & 0xFF) * rest);
    uint32_t g = ((premultiplied >> 8) & 0xFF) + Div255(((background >> 8) & 0xFF) * rest);
    uint32_t b = (premultiplied & 0xFF) + Div255((background & 0xFF) * rest);
    return Opaque | (r << 16) | (g << 8) | b;
}

// Runs op(source index, output pixel) over the visible block. Nearest neighbour: output pixel
// x of the picture takes source pixel floor(x * width / cx), and likewise for y. When the
// output does not depend on what was under it, a row whose source row repeats the previous
// one is copied instead of computed.
template <typename Op>
void Compose(const TIconImage& icon, const TPlacement& place, uint32_t* out, bool rowsRepeat, Op op)
{
    const size_t width = size_t(place.Width);
    if (place.PictureWidth == icon.Width && place.PictureHeight == icon.Height) {
        for (int j = 0; j < place.Height; ++j) {
            size_t source = size_t(place.OffsetY + j) * size_t(icon.Width) + size_t(place.OffsetX);
            uint32_t* row = out + size_t(j) * width;
            for (size_t i = 0; i < width; ++i)
                op(source + i, row[i]);
        }
        return;
    }
    std::vector<uint32_t> columns(width);
    for (size_t i = 0; i < width; ++i)
        columns[i] = uint32_t(int64_t(place.OffsetX + int64_t(i)) * icon.Width / place.PictureWidth);
    int previous = -1;
    for (int j = 0; j < place.Height; ++j) {
        int sourceRow = int(int64_t(place.OffsetY + j) * icon.Height / place.PictureHeight);
        uint32_t* row = out + size_t(j) * width;
        if (rowsRepeat && sourceRow == previous) {
            std::memcpy(row, row - width, width * sizeof(uint32_t));
            continue;
        }
        const size_t source = size_t(sourceRow) * size_t(icon.Width);
        for (size_t i = 0; i < width; ++i)
            op(source + columns[i], row[i]);
        previous = sourceRow;
    }
}

void DrawAlpha(const TIconImage& icon, const TPlacement& place, uint32_t* out, const uint32_t* background)
{
    const uint32_t* colors = icon.Colors.data();
    if (background) {
        const std::array<uint32_t, 256> table = OverTable(*background);
        Compose(icon, place, out, true, [colors, &table](size_t s, uint32_t& o) {
            uint32_t p = colors[s];
            o = (p & 0x00FFFFFFu) + table[p >> 24];
        });
    } else {
        Compose(icon, place, out, false, [colors](size_t s, uint32_t& o) { o = Over(colors[s], o); });
    }
}

void DrawMasked(const TIconImage& icon, const TPlacement& place, uint32_t* out, const uint32_t* background)
{
    const uint32_t* colors = icon.Colors.data();
    const uint32_t* mask = icon.Mask.data();
    if (background) {
        const uint32_t d = *background;
        Compose(icon, place, out, true, [colors, mask, d](size_t s, uint32_t& o) { o = (d & mask[s]) ^ colors[s]; });
    } else {
        Compose(icon, place, out, false,
            [colors, mask](size_t s, uint32_t& o) { o = ((o | Opaque) & mask[s]) ^ colors[s]; });
    }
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

bool DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, unsigned stepIfAniCur, HBRUSH brush, unsigned flags)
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
    const bool readsBackground = image && (mask || icon->Alpha);
    auto buffer = std::make_unique_for_overwrite<uint32_t[]>(size_t(place.Width) * size_t(place.Height));
    uint32_t* out = buffer.get();
    uint32_t brushPixel = 0;
    const uint32_t* background = nullptr;
    if (brush) {
        brushPixel = brush->Pixel();
        background = &brushPixel;
    } else if (readsBackground && !dc->GetPixels(place.Left, place.Top, place.Width, place.Height, out, place.Width)) {
        throw EInvalidOperation("DrawIconEx: this device context cannot be read back; pass a background brush");
    }

    if (image && icon->Alpha)
        DrawAlpha(*icon, place, out, background);
    else if (image && mask)
        DrawMasked(*icon, place, out, background);
    else if (image)
        DrawImageOnly(*icon, place, out);
    else
        DrawMaskOnly(*icon, place, out);

    dc->PutPixels(place.Left, place.Top, place.Width, place.Height, out, place.Width);
    return true;
}

} // namespace vcl
