#pragma once

// Picture files that the commands write: RGBA PNG, animated GIF and animated WebP, made in
// memory so that the output writer can put them down whole.

#include <cstdint>
#include <vector>

namespace anicursor {

// Width x Height unpremultiplied 0xAARRGGBB pixels, rows top-down.
struct TPicture {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Argb;
};

struct TAnimationFrame {
    TPicture Picture;
    uint32_t DelayMs = 0;
};

// An 8-bit RGBA PNG. Raises vcl::EInvalidGraphic when libpng fails.
std::vector<uint8_t> EncodePngRgba(const TPicture& picture);

// An animated GIF that loops forever, every frame of the same size. A pixel whose alpha is
// below half is transparent, the others opaque; a frame of more than 255 colours is reduced
// to 255 by giflib's median cut. Delays are rounded to hundredths of a second, at least one.
std::vector<uint8_t> EncodeGif(const std::vector<TAnimationFrame>& frames);

// An animated WebP that loops forever, lossless, with its alpha.
std::vector<uint8_t> EncodeWebp(const std::vector<TAnimationFrame>& frames);

} // namespace anicursor
