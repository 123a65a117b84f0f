#include "platform/Graphics/IconCompositor.h"

#include "platform/Graphics/PixelOps.h"
#include "platform/Graphics/TIcon.h"

#include <algorithm>
#include <cstring>
#include <memory>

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

// Room for count values: on the stack up to Local of them, on the heap beyond, so that drawing
// a cursor at the usual sizes allocates nothing.
template <size_t Local> class TScratch {
public:
    explicit TScratch(size_t count)
    {
        if (count > Local) {
            FHeap = std::make_unique_for_overwrite<uint32_t[]>(count);
            FData = FHeap.get();
        }
    }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;
    uint32_t* Data() { return FData; }

private:
    uint32_t FLocal[Local];
    std::unique_ptr<uint32_t[]> FHeap;
    uint32_t* FData = FLocal;
};

// The off-screen picture of the visible block: up to 128 x 128 pixels on the stack.
using TPicture = TScratch<size_t { 128 } * 128>;
using TIndexes = TScratch<1024>;

// floor((first + i) * source / picture) for i = 0, 1, ...: the source pixel that each output
// pixel takes, by stepping instead of dividing each time.
class TNearestStep {
public:
    TNearestStep(int first, int source, int picture)
        : FPicture(picture)
        , FWhole(source / picture)
        , FPart(source % picture)
    {
        const int64_t numerator = int64_t(first) * source;
        FQuotient = numerator / picture;
        FRemainder = numerator % picture;
    }
    uint32_t Next()
    {
        const auto index = uint32_t(FQuotient);
        FQuotient += FWhole;
        FRemainder += FPart;
        if (FRemainder >= FPicture) {
            FRemainder -= FPicture;
            ++FQuotient;
        }
        return index;
    }

private:
    int64_t FPicture, FWhole, FPart;
    int64_t FQuotient = 0, FRemainder = 0;
};

void NearestIndexes(int first, int source, int picture, uint32_t* indexes, size_t count)
{
    TNearestStep step(first, source, picture);
    for (size_t i = 0; i < count; ++i)
        indexes[i] = step.Next();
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
    TIndexes columnIndexes(width);
    uint32_t* columns = columnIndexes.Data();
    NearestIndexes(place.OffsetX, icon.Width, place.PictureWidth, columns, width);
    TNearestStep rows(place.OffsetY, icon.Height, place.PictureHeight);
    uint32_t previous = 0;
    for (size_t j = 0; j < size_t(place.Height); ++j) {
        uint32_t* row = out + j * width;
        const uint32_t sourceRow = rows.Next();
        if (rowsRepeat && j > 0 && sourceRow == previous) {
            std::memcpy(row, row - width, width * sizeof(uint32_t));
            continue;
        }
        previous = sourceRow;
        const size_t source = size_t(sourceRow) * size_t(icon.Width);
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
    constexpr size_t Step = size_t { 4 } * Factor;
    size_t i = 0;
    for (; i + Step <= width; i += Step)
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

// The whole image drawn over the brush at its own size, into out (Width x Height pixels). An
// alpha image goes by its groups of pixels, so that only the groups with partly transparent
// pixels are blended.
void ImageOverBrush(const TIconImage& icon, uint32_t brush, uint32_t* out)
{
    const uint32_t* colors = icon.Colors.data();
    const size_t count = icon.Colors.size();
    if (!icon.Alpha) {
        pixel::MaskedOverSolid(colors, icon.Mask.data(), out, count, brush);
        return;
    }
    if (count < pixel::GroupSize) {
        pixel::BlendOverSolid(colors, out, count, brush);
        return;
    }
    const uint32_t* clear = icon.Groups.data();
    const uint32_t* opaque = clear + icon.ClearGroups;
    const uint32_t* blended = opaque + icon.OpaqueGroups;
    pixel::FillGroups(out, clear, icon.ClearGroups, brush);
    pixel::CopyGroups(colors, out, opaque, icon.OpaqueGroups);
    pixel::BlendGroups(
        colors, out, blended, icon.Groups.size() - icon.ClearGroups - icon.OpaqueGroups, brush);
}

// Mask and image over a brush. The image is drawn over the brush at its own size, and the
// picture is taken from there, enlarged or cut; over a solid brush that is the same as
// scaling first.
void DrawOverBrush(TDeviceContext& dc, const TIconImage& icon, const TPlacement& place, uint32_t brush)
{
    brush |= Opaque;
    TScratch<size_t { 64 } * 64> over(icon.Colors.size());
    ImageOverBrush(icon, brush, over.Data());
    if (Unscaled(icon, place)) {
        const uint32_t* first
            = over.Data() + size_t(place.OffsetY) * size_t(icon.Width) + size_t(place.OffsetX);
        dc.PutPixels(place.Left, place.Top, place.Width, place.Height, first, icon.Width);
        return;
    }

    const size_t width = size_t(place.Width);
    TPicture picture(width * size_t(place.Height));
    uint32_t* out = picture.Data();
    int factor = 0;
    if (RepeatsColumnsBy(icon, place, 2))
        factor = 2;
    else if (RepeatsColumnsBy(icon, place, 4))
        factor = 4;
    TIndexes columnIndexes(factor == 0 ? width : 0);
    uint32_t* columns = columnIndexes.Data();
    if (factor == 0)
        NearestIndexes(place.OffsetX, icon.Width, place.PictureWidth, columns, width);
    TNearestStep rows(place.OffsetY, icon.Height, place.PictureHeight);
    uint32_t previous = 0;
    for (size_t j = 0; j < size_t(place.Height); ++j) {
        uint32_t* row = out + j * width;
        const uint32_t sourceRow = rows.Next();
        if (j > 0 && sourceRow == previous) {
            std::memcpy(row, row - width, width * sizeof(uint32_t));
            continue;
        }
        previous = sourceRow;
        const uint32_t* source = over.Data() + size_t(sourceRow) * size_t(icon.Width);
        if (factor == 2)
            RepeatColumns<2>(row, source + place.OffsetX / 2, width);
        else if (factor == 4)
            RepeatColumns<4>(row, source + place.OffsetX / 4, width);
        else
            for (size_t i = 0; i < width; ++i)
                row[i] = source[columns[i]];
    }
    dc.PutPixels(place.Left, place.Top, place.Width, place.Height, out, place.Width);
}

// Mask and image over what the device context already shows, which out holds: each row's
// source pixels gathered (unless they lie in a row as they are), then blended over it.
void DrawOverSurface(const TIconImage& icon, const TPlacement& place, uint32_t* out)
{
    constexpr size_t Chunk = 256;
    uint32_t colors[Chunk], mask[Chunk];
    const size_t width = size_t(place.Width);
    const bool unscaled = Unscaled(icon, place);
    TIndexes columnIndexes(unscaled ? 0 : width);
    uint32_t* columns = columnIndexes.Data();
    if (!unscaled)
        NearestIndexes(place.OffsetX, icon.Width, place.PictureWidth, columns, width);
    TNearestStep rows(place.OffsetY, icon.Height, place.PictureHeight);
    for (size_t j = 0; j < size_t(place.Height); ++j) {
        uint32_t* row = out + j * width;
        const size_t source
            = size_t(unscaled ? uint32_t(place.OffsetY) + j : rows.Next()) * size_t(icon.Width);
        for (size_t first = 0; first < width; first += Chunk) {
            const size_t n = std::min(Chunk, width - first);
            const uint32_t* rowColors = colors;
            const uint32_t* rowMask = mask;
            if (unscaled) {
                rowColors = icon.Colors.data() + source + size_t(place.OffsetX) + first;
                rowMask = icon.Alpha ? nullptr : icon.Mask.data() + source + size_t(place.OffsetX) + first;
            } else {
                for (size_t i = 0; i < n; ++i)
                    colors[i] = icon.Colors[source + columns[first + i]];
                if (!icon.Alpha)
                    for (size_t i = 0; i < n; ++i)
                        mask[i] = icon.Mask[source + columns[first + i]];
            }
            if (icon.Alpha)
                pixel::BlendOver(rowColors, row + first, n);
            else
                pixel::MaskedOver(rowColors, rowMask, row + first, n);
        }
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

bool ComposeIcon(TDeviceContext& dc, const TIconImage& icon, int x, int y, int cx, int cy,
    TIconComposition composition, uint32_t brush)
{
    TPlacement place;
    if (!Place(dc, x, y, cx, cy, place))
        return true;
    if (composition == TIconComposition::OverBrush) {
        DrawOverBrush(dc, icon, place, brush);
        return true;
    }
    TPicture picture(size_t(place.Width) * size_t(place.Height));
    uint32_t* out = picture.Data();
    switch (composition) {
    case TIconComposition::OverSurface:
        if (!dc.GetPixels(place.Left, place.Top, place.Width, place.Height, out, place.Width))
            return false;
        DrawOverSurface(icon, place, out);
        break;
    case TIconComposition::ImageOnly:
        DrawImageOnly(icon, place, out);
        break;
    default:
        DrawMaskOnly(icon, place, out);
        break;
    }
    dc.PutPixels(place.Left, place.Top, place.Width, place.Height, out, place.Width);
    return true;
}

} // namespace vcl
