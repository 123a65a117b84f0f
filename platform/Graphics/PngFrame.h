#pragma once

// The PNG images of ICO/CUR files (Windows Vista's form of large icons). Internal to the
// Graphics unit.

#include "platform/Graphics/DecodedIcon.h"

#include <cstddef>
#include <cstdint>

namespace vcl {

// Whether the image's bytes start with the PNG signature.
bool IsPngImage(const uint8_t* data, size_t size);

// Decodes a PNG image of an icon entry: an alpha image of the PNG's own size, whatever the
// directory says. Raises EInvalidGraphic "Invalid icon image: ..." saying what was wrong.
TDecodedIcon DecodePngFrame(const uint8_t* data, size_t size);

} // namespace vcl
