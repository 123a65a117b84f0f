#pragma once

// The per-pixel rules of icon drawing, shared by TIcon's preparation, the icon compositor and
// the bitmap's device context. Each is written once, over Highway's portable vectors, and runs
// on the widest vectors the processor has (chosen when it is first called). Internal to the
// platform.

#include <cstddef>
#include <cstdint>

namespace vcl::pixel {

constexpr uint32_t Opaque = 0xFF000000u;

// Drawing an alpha image over a brush goes by groups of this many pixels (see TIconImage).
constexpr size_t GroupSize = 8;

// Straight 0xAARRGGBB pixels premultiplied: each channel becomes (c * a + 127) / 255.
void Premultiply(const uint32_t* straight, uint32_t* out, size_t n);

// Premultiplied pixels drawn "over" one opaque background colour: each channel
// c' + (d * (255 - a) + 127) / 255, the result opaque.
void BlendOverSolid(const uint32_t* premultiplied, uint32_t* out, size_t n, uint32_t background);

// The same over the pixels that out holds, which are overwritten by the result.
void BlendOver(const uint32_t* premultiplied, uint32_t* out, size_t n);

// The groups of GroupSize pixels that start at the given offsets: blended over the
// background, set to one pixel, or copied.
void BlendGroups(
    const uint32_t* premultiplied, uint32_t* out, const uint32_t* groups, size_t count, uint32_t background);
void FillGroups(uint32_t* out, const uint32_t* groups, size_t count, uint32_t pixel);
void CopyGroups(const uint32_t* from, uint32_t* out, const uint32_t* groups, size_t count);

// Masked pixels over one opaque background colour: (d & mask) ^ colour.
void MaskedOverSolid(
    const uint32_t* colors, const uint32_t* mask, uint32_t* out, size_t n, uint32_t background);

// The same over the pixels that out holds (made opaque first), which are overwritten.
void MaskedOver(const uint32_t* colors, const uint32_t* mask, uint32_t* out, size_t n);

// Copies n pixels, making each opaque.
void CopyOpaque(uint32_t* to, const uint32_t* from, size_t n);

} // namespace vcl::pixel
