#pragma once

// The device-independent bitmaps of ICO/CUR files: a BMP header without its file header, the
// palette, the XOR rows and the AND rows, bottom-up, of 1, 4, 8, 16, 24 or 32 bits per pixel.
// Internal to the Graphics unit.

#include "platform/Graphics/DecodedIcon.h"

#include <cstddef>
#include <cstdint>

namespace vcl {

// Decodes the bitmap image of an icon entry. A 32-bit image is drawn by its alpha once any
// alpha byte is set; every other image by its AND mask and XOR colours. Raises
// EInvalidGraphic "Invalid icon image: ..." saying what was wrong, before allocating anything.
TDecodedIcon DecodeDib(const uint8_t* data, size_t size, TDecodedAlpha alpha = TDecodedAlpha::MayPremultiply);

} // namespace vcl
