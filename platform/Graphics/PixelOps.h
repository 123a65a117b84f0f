#pragma once

// The pixel rules that the decoders, TIcon's preparation and the bitmap's device context apply
// to whole rows. Each is written once, over Highway's portable vectors (PixelRules-inl.h, which
// the icon compositor compiles into its own loops), and runs on the widest vectors the
// processor has, chosen when it is first called. Where a rule reads from and writes to rows,
// the two may be the same row. Internal to the platform.

#include <cstddef>
#include <cstdint>

namespace vcl::pixel {

constexpr uint32_t Opaque = 0xFF000000u;
constexpr uint32_t OpaqueWhite = 0xFFFFFFFFu;

// Straight 0xAARRGGBB pixels premultiplied: each channel becomes (c * a + 127) / 255.
void Premultiply(const uint32_t* straight, uint32_t* out, size_t n);

// Copies n pixels, making each opaque.
void CopyOpaque(uint32_t* to, const uint32_t* from, size_t n);

// Whether any of n pixels has a top byte other than 0.
bool AnyAlpha(const uint32_t* pixels, size_t n);

// A row of n bits, most significant first, as pixels: one where the bit is 1, zero where it
// is 0. OrWhereUnset ORs value into the pixels whose bit is 0 instead.
void ExpandBits(const uint8_t* bits, uint32_t* out, size_t n, uint32_t zero, uint32_t one);
void OrWhereUnset(const uint8_t* bits, uint32_t* out, size_t n, uint32_t value);

// Bytes as indexes into a palette of 256 colours.
void ExpandBytes(const uint8_t* indexes, uint32_t* out, size_t n, const uint32_t* palette);

// n halves of bytes, the high half first, as indexes into a palette of 16 colours whose top
// bytes are 0.
void ExpandNibbles(const uint8_t* indexes, uint32_t* out, size_t n, const uint32_t* palette);

// For each group of eight pixels of each of rows rows of n pixels that lie one after the other
// (the last group of a row may be shorter), whether any of its pixels is not 0 and whether the
// top byte of every one is 0xFF: bit g % 64 of word y * words + g / 64 of nonzero and of opaque,
// for n up to 64 * words * 8 pixels; the words beyond a row's last group are 0.
void ClassifyRows(
    const uint32_t* pixels, size_t n, size_t rows, uint64_t* nonzero, uint64_t* opaque, size_t words);

// Premultiply and ClassifyRows in one pass over rows of n pixels of 0xAARRGGBB stored
// little-endian at any address (a file's bytes), row y read at straight + y * stride bytes (a
// negative stride reads rows stored bottom-up) and written at out + y * n; true when any pixel
// read has an alpha other than 0.
bool PremultiplyClassifyRowsLE(const uint8_t* straight, ptrdiff_t stride, uint32_t* out, size_t n,
    size_t rows, uint64_t* nonzero, uint64_t* opaque, size_t words);

} // namespace vcl::pixel
