#pragma once

// Windows bitmap files ("BM") in memory, for the bitmaps that form streams carry (a speed
// button's glyph), and bitmap resources, for the pictures that modules carry (a component's
// palette bitmap). Their headers are read by ReadBitmapInfo (BitmapInfo.h).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcl {

// The largest bitmap file side decoded; a glyph is tens of pixels.
constexpr int MaxBmpDimension = 4096;

struct TBmpPixels {
    int Width = 0;
    int Height = 0;
    // Opaque 0xFFRRGGBB, rows top-down.
    std::vector<uint32_t> Pixels;
};

// Decodes an uncompressed bitmap file of 1, 4, 8, 24 or 32 bits per pixel with a
// BITMAPINFOHEADER (or a larger header), of at most MaxBmpDimension pixels a side. Raises
// EInvalidGraphic "bad bitmap: ..." saying what was wrong, after checking every size and offset
// and before allocating the pixels.
TBmpPixels DecodeBmp(const uint8_t* data, size_t size);
// Decodes a bitmap as a resource holds it: what a bitmap file holds after its file header, the
// rows right after the palette; of at most maxDimension pixels a side. Raises as DecodeBmp.
TBmpPixels DecodePackedDib(const uint8_t* data, size_t size, int maxDimension);
// A 24-bit bitmap file of width x height pixels (0x..RRGGBB, rows top-down).
std::vector<uint8_t> EncodeBmp24(int width, int height, const uint32_t* pixels);

} // namespace vcl
