#pragma once

// The per-pixel rules of icon drawing, shared by the decoder's cached renderings and
// DrawIconEx. Internal to the platform.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vcl::pixel {

constexpr uint32_t Opaque = 0xFF000000u;

// (v + 127) / 255 for every v up to 255 * 255, without a division.
inline uint32_t Div255(uint32_t v)
{
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// A premultiplied pixel drawn "over" an opaque one: c' + (d * (255 - a) + 127) / 255.
inline uint32_t Over(uint32_t premultiplied, uint32_t background)
{
    uint32_t rest = 255 - (premultiplied >> 24);
    uint32_t r = ((premultiplied >> 16) & 0xFF) + Div255(((background >> 16) & 0xFF) * rest);
    uint32_t g = ((premultiplied >> 8) & 0xFF) + Div255(((background >> 8) & 0xFF) * rest);
    uint32_t b = (premultiplied & 0xFF) + Div255((background & 0xFF) * rest);
    return Opaque | (r << 16) | (g << 8) | b;
}

// For a fixed background, the part of "over" that depends only on alpha, with the opaque
// alpha byte. Adding a premultiplied pixel's colour to its entry never carries, because
// c' <= a and the entry's channel <= 255 - a.
inline std::array<uint32_t, 256> OverTable(uint32_t background)
{
    std::array<uint32_t, 256> table;
    for (uint32_t a = 0; a < 256; ++a)
        table[a] = Over(a << 24, background);
    return table;
}

// Copies n pixels, making each opaque. Written in blocks of eight so that the compiler turns
// it into vector code at every optimisation level that vectorises at all.
inline void CopyOpaque(uint32_t* __restrict to, const uint32_t* __restrict from, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (size_t k = 0; k < 8; ++k)
            to[i + k] = from[i + k] | Opaque;
    for (; i < n; ++i)
        to[i] = from[i] | Opaque;
}

} // namespace vcl::pixel
