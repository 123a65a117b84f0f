#pragma once

// The per-pixel rules of icon drawing, shared by the decoder's cached renderings and
// DrawIconEx. Internal to the platform.

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Premultiplied pixels drawn over one opaque background colour. Runs of four fully
// transparent or fully opaque pixels, most of a cursor, take the short way.
inline void OverSolid(
    const uint32_t* __restrict premultiplied, uint32_t* __restrict out, size_t n, uint32_t background)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMax = _mm_set1_epi32(255);
    const __m128i max16 = _mm_set1_epi16(255);
    const __m128i half16 = _mm_set1_epi16(128);
    const __m128i colorBits = _mm_set1_epi32(0x00FFFFFF);
    const __m128i opaque = _mm_set1_epi32(int(Opaque));
    const __m128i fill = _mm_set1_epi32(int(background | Opaque));
    const auto r = int16_t((background >> 16) & 0xFF), g = int16_t((background >> 8) & 0xFF),
               b = int16_t(background & 0xFF);
    const __m128i channels = _mm_set_epi16(0, r, g, b, 0, r, g, b);
    for (; i + 4 <= n; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(premultiplied + i));
        const __m128i alpha = _mm_srli_epi32(p, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), fill);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMax)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), p);
            continue;
        }
        // Two pixels per register, a channel per 16-bit lane: d * (255 - a) fits, and so does
        // Div255's arithmetic on it.
        __m128i terms[2];
        const __m128i halves[2] = { _mm_unpacklo_epi8(p, zero), _mm_unpackhi_epi8(p, zero) };
        for (int k = 0; k < 2; ++k) {
            __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(halves[k], 0xFF), 0xFF);
            __m128i t = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(max16, a), channels), half16);
            terms[k] = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        }
        const __m128i term = _mm_packus_epi16(terms[0], terms[1]);
        const __m128i sum = _mm_add_epi8(_mm_and_si128(p, colorBits), term);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(sum, opaque));
    }
#endif
    for (; i < n; ++i)
        out[i] = Over(premultiplied[i], background);
}

// Masked pixels over one opaque background colour: (d & mask) ^ colour.
inline void MaskedOverSolid(const uint32_t* __restrict colors, const uint32_t* __restrict mask,
    uint32_t* __restrict out, size_t n, uint32_t background)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (size_t k = 0; k < 8; ++k)
            out[i + k] = (background & mask[i + k]) ^ colors[i + k];
    for (; i < n; ++i)
        out[i] = (background & mask[i]) ^ colors[i];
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
