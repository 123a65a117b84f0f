#pragma once

// What the icon compositor's general path and its fast paths share: where a picture lands on a
// device context, the nearest-neighbour rule that picks each output pixel's source pixel, the
// rules of the compositions for one pixel, and the table of fast paths. ComposeIcon
// (IconCompositor.h) places a draw, describes it as a TIconCase and gives it to the first fast
// path that matches it, or else to the general path, which composes every case by the rules
// below. Each fast path gives exactly the general path's pixels for every case it matches
// (IconFastPathsTest holds it to that). Internal to the platform.

#include "platform/Graphics/DeviceContext.h"
#include "platform/Graphics/IconCompositor.h"
#include "platform/Graphics/PixelOps.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vcl {

struct TIconImage;

namespace compose {

// Where the cx x cy picture lands on the device context: only the part that lies inside the
// surface is computed, so a huge cx or cy costs no more than the surface itself.
struct TPlacement {
    int Left = 0, Top = 0; // the visible block on the device context
    int Width = 0, Height = 0;
    int OffsetX = 0, OffsetY = 0; // the visible block's position inside the picture
    int PictureWidth = 0, PictureHeight = 0;
};

// False, with nothing to draw, when no pixel of the picture at (x, y) lies on dc.
bool Place(const TDeviceContext& dc, int x, int y, int cx, int cy, TPlacement& place);

// floor((first + i) * source / picture) for i = 0, 1, ...: the source pixel that each output
// pixel takes (nearest neighbour), by stepping instead of dividing each time.
class TNearestStep {
public:
    // Divides as little as it can: a draw of a small picture is short enough for a division
    // to show.
    TNearestStep(int64_t first, int source, int picture);
    uint32_t Next()
    {
        const uint32_t index = FQuotient;
        FQuotient += FWhole;
        FRemainder += FPart;
        if (FRemainder >= FPicture) {
            FRemainder -= FPicture;
            ++FQuotient;
        }
        return index;
    }

private:
    // The picture is at most 2^31 - 1 pixels, so the remainder plus the part never overflows.
    uint32_t FPicture, FWhole = 0, FPart = 0;
    uint32_t FQuotient = 0, FRemainder = 0;
};

// The rules, for one pixel p of the image: an alpha image's pixels are premultiplied; a masked
// image's are its XOR colour with a top byte of 0xFF where the AND bit is 0 and 0 where it is
// 1. A background is opaque.

// p over the background: each channel c + (d * (255 - a) + 127) / 255, opaque.
inline uint32_t Over(uint32_t p, uint32_t background)
{
    const uint32_t rest = 255 - (p >> 24);
    uint32_t out = pixel::Opaque;
    for (int shift : { 16, 8, 0 }) {
        const uint32_t c = (p >> shift) & 0xFF, d = (background >> shift) & 0xFF;
        out |= (c + (d * rest + 127) / 255) << shift;
    }
    return out;
}

// A masked pixel over the background: its colour where the AND bit is 0, else the background
// XORed with it.
inline uint32_t Masked(uint32_t p, uint32_t background)
{
    const bool shows = (p >> 24) == 0;
    return ((shows ? background ^ p : p) & 0x00FFFFFFu) | pixel::Opaque;
}

// The mask alone: white where the background would show, black elsewhere.
inline uint32_t MaskOf(uint32_t p)
{
    return (p >> 24) == 0 ? pixel::OpaqueWhite : pixel::Opaque;
}

// The pixel that composition gives for p over background (the brush, or what the surface
// shows).
inline uint32_t Composed(TIconComposition composition, bool alpha, uint32_t p, uint32_t background)
{
    switch (composition) {
    case TIconComposition::OverBrush:
    case TIconComposition::OverSurface:
        return alpha ? Over(p, background) : Masked(p, background);
    case TIconComposition::ImageOnly:
        return p | pixel::Opaque;
    case TIconComposition::MaskOnly:
        return MaskOf(p);
    }
    return p | pixel::Opaque;
}

// The general path: any placed draw, composition and brush (opaque), pixel by pixel by the
// rules above, through the device context's GetPixels and PutPixels a run of a row at a time.
// OverSurface needs a device context that can be read back.
void ComposeGeneral(TDeviceContext& dc, const TIconImage& icon, const TPlacement& place,
    TIconComposition composition, uint32_t brush);

// How one axis of the picture relates to the image's.
enum class TScale { Unscaled, Enlarged, Shrunk };
constexpr unsigned ScaleBit(TScale scale)
{
    return 1u << unsigned(scale);
}

// The properties of a draw that the fast paths match on.
struct TIconCase {
    TIconComposition Composition = TIconComposition::OverBrush;
    bool Alpha = false; // the image is drawn by its alpha, else by its mask
    TScale Horizontal = TScale::Unscaled, Vertical = TScale::Unscaled;
    bool WholeRows = false; // the visible block holds every column of the picture
    int ImageWidth = 0;
};

TIconCase CaseOf(const TIconImage& icon, const TPlacement& place, TIconComposition composition);

// A fast path: the cases it takes, as a row of the table states them, and how it composes
// them (over the opaque brush of an OverBrush composition).
struct TFastPath {
    const char* Name;
    TIconComposition Composition;
    bool Alpha;
    // The horizontal scales it takes, ScaleBit of each.
    unsigned Horizontal;
    // Only the image at its own size on both axes, every column visible, a width of whole
    // groups of eight (the rows' spans then fall on whole vectors).
    bool OnlyWholeUnscaledRows;
    void (*Compose)(TDeviceContext& dc, const TIconImage& icon, const TPlacement& place, uint32_t brush);

    bool Matches(const TIconCase& icase) const
    {
        return icase.Composition == Composition && icase.Alpha == Alpha
            && (Horizontal & ScaleBit(icase.Horizontal)) != 0
            && (!OnlyWholeUnscaledRows
                || (icase.Horizontal == TScale::Unscaled && icase.Vertical == TScale::Unscaled
                    && icase.WholeRows && icase.ImageWidth % 8 == 0));
    }
};

// The fast paths compiled for the widest vectors that this processor runs, in the order in
// which they are consulted.
std::span<const TFastPath> FastPaths();

} // namespace compose
} // namespace vcl
