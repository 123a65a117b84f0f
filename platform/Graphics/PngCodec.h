#pragma once

// PNG in memory through libpng, for the icon decoder and the bitmap's PNG files. Internal to
// the Graphics unit.

#include "platform/Graphics/PixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcl {

struct TPngPixels {
    int Width = 0;
    int Height = 0;
    // 0xAARRGGBB, not premultiplied, rows top-down; 8 bits per channel whatever the file had.
    TPixelBuffer Argb;
};

// Decodes a PNG held in memory. Raises EInvalidGraphic naming what was wrong ("bad PNG: ...")
// and refuses an image wider or higher than maxDimension before allocating its pixels.
TPngPixels DecodePng(const uint8_t* data, size_t size, int maxDimension);

// Encodes width x height pixels (0x..RRGGBB, the top byte ignored) as an 8-bit RGB PNG.
std::vector<uint8_t> EncodePngRgb(int width, int height, const uint32_t* pixels);

} // namespace vcl
