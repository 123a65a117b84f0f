#pragma once

// PNG in memory through libpng: the one PNG decoder and encoder of the project, for the icon
// decoder, the bitmap's PNG files and the programs that write PNG files.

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

// The channels of an encoded PNG, 8 bits each.
enum class TPngChannels {
    // The pixels' top byte ignored.
    Rgb,
    // The pixels' top byte is the alpha, not premultiplied.
    Rgba,
};

// Encodes width x height pixels (0xAARRGGBB, rows top-down) as a PNG of the channels given, with
// libpng's default compression level and filters, which every file we write and every test that
// holds one takes. Converts a row at a time, so that a large picture is not held twice. Raises
// EInvalidGraphic on an empty size or when libpng fails ("cannot encode PNG: ...").
std::vector<uint8_t> EncodePng(int width, int height, const uint32_t* pixels, TPngChannels channels);

} // namespace vcl
