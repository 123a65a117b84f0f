#pragma once

// The per-pixel rules of icon drawing, shared by the decoder and DrawIconEx. Internal to the
// platform.

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VCL_PIXEL_AVX2 1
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

// The blend below works on a pixel in its 32-bit lane, its red and blue as two 16-bit halves
// and its green apart, so that no byte has to move between lanes: d * (255 - a) + 128 fits a
// half, and Div255 of it is the high half of its product with 257. The channels of the
// premultiplied colour plus those terms never carry, as c' <= a and the term <= 255 - a.
struct TBlendChannels {
    uint32_t RedBlue; // 0x00RR00BB of the background
    uint32_t Green; // 0x000000GG
};

inline TBlendChannels BlendChannelsOf(uint32_t background)
{
    return { background & 0x00FF00FFu, (background >> 8) & 0xFFu };
}

#if defined(__SSE2__)
inline __m128i BlendFour(__m128i p, __m128i redBlue, __m128i green)
{
    const __m128i half16 = _mm_set1_epi16(128);
    const __m128i by257 = _mm_set1_epi16(257);
    const __m128i rest = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(p, 24));
    const __m128i rests = _mm_or_si128(rest, _mm_slli_epi32(rest, 16));
    const __m128i rb = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(rests, redBlue), half16), by257);
    const __m128i g = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(rests, green), half16), by257);
    const __m128i term = _mm_or_si128(rb, _mm_slli_epi32(g, 8));
    return _mm_or_si128(_mm_add_epi8(p, term), _mm_set1_epi32(int(Opaque)));
}
#endif

// Premultiplied pixels drawn over one opaque background colour, four at a time. Each output
// depends only on its own input, so the last group of four may overlap the one before.
inline void BlendOverSolid(
    const uint32_t* __restrict premultiplied, uint32_t* __restrict out, size_t n, uint32_t background)
{
#if defined(__SSE2__)
    if (n >= 4) {
        const TBlendChannels channels = BlendChannelsOf(background);
        const __m128i redBlue = _mm_set1_epi32(int(channels.RedBlue));
        const __m128i green = _mm_set1_epi32(int(channels.Green));
        for (size_t i = 0;; i += 4) {
            if (i + 4 > n)
                i = n - 4;
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(premultiplied + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), BlendFour(p, redBlue, green));
            if (i + 4 == n)
                return;
        }
    }
#endif
    for (size_t i = 0; i < n; ++i)
        out[i] = Over(premultiplied[i], background);
}

// Drawing an alpha image over a brush goes by groups of this many pixels (see TIconImage).
constexpr size_t GroupSize = 8;

// The groups of pixels that start at the given offsets, blended over the background.
inline void BlendGroups(const uint32_t* __restrict premultiplied, uint32_t* __restrict out,
    const uint32_t* groups, size_t count, uint32_t background)
{
    for (size_t g = 0; g < count; ++g)
        BlendOverSolid(premultiplied + groups[g], out + groups[g], GroupSize, background);
}

#if defined(VCL_PIXEL_AVX2)
// BlendGroups for processors with AVX2, a group to a register; the caller checks for it.
__attribute__((target("avx2"))) inline void BlendGroupsAvx2(const uint32_t* __restrict premultiplied,
    uint32_t* __restrict out, const uint32_t* groups, size_t count, uint32_t background)
{
    const TBlendChannels channels = BlendChannelsOf(background);
    const __m256i redBlue = _mm256_set1_epi32(int(channels.RedBlue));
    const __m256i green = _mm256_set1_epi32(int(channels.Green));
    const __m256i half16 = _mm256_set1_epi16(128);
    const __m256i by257 = _mm256_set1_epi16(257);
    const __m256i max = _mm256_set1_epi32(255);
    const __m256i opaque = _mm256_set1_epi32(int(Opaque));
    for (size_t g = 0; g < count; ++g) {
        const uint32_t i = groups[g];
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(premultiplied + i));
        const __m256i rest = _mm256_sub_epi32(max, _mm256_srli_epi32(p, 24));
        const __m256i rests = _mm256_or_si256(rest, _mm256_slli_epi32(rest, 16));
        const __m256i rb
            = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(rests, redBlue), half16), by257);
        const __m256i g8
            = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(rests, green), half16), by257);
        const __m256i term = _mm256_or_si256(rb, _mm256_slli_epi32(g8, 8));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(_mm256_add_epi8(p, term), opaque));
    }
}

inline bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The groups that start at the given offsets set to one pixel.
inline void FillGroups(uint32_t* out, const uint32_t* groups, size_t count, uint32_t pixel)
{
#if defined(__SSE2__)
    const __m128i fill = _mm_set1_epi32(int(pixel));
    for (size_t g = 0; g < count; ++g) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + groups[g]), fill);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + groups[g] + 4), fill);
    }
#else
    for (size_t g = 0; g < count; ++g)
        for (size_t k = 0; k < GroupSize; ++k)
            out[groups[g] + k] = pixel;
#endif
}

// The groups that start at the given offsets copied.
inline void CopyGroups(
    const uint32_t* __restrict from, uint32_t* __restrict out, const uint32_t* groups, size_t count)
{
#if defined(__SSE2__)
    for (size_t g = 0; g < count; ++g) {
        const auto* source = reinterpret_cast<const __m128i*>(from + groups[g]);
        auto* target = reinterpret_cast<__m128i*>(out + groups[g]);
        _mm_storeu_si128(target, _mm_loadu_si128(source));
        _mm_storeu_si128(target + 1, _mm_loadu_si128(source + 1));
    }
#else
    for (size_t g = 0; g < count; ++g)
        for (size_t k = 0; k < GroupSize; ++k)
            out[groups[g] + k] = from[groups[g] + k];
#endif
}

// Straight 0xAARRGGBB pixels premultiplied: each channel becomes (c * a + 127) / 255, by the
// same identity as Div255, with the channels in 16-bit halves as in the blend.
inline void Premultiply(const uint32_t* __restrict straight, uint32_t* __restrict out, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i half16 = _mm_set1_epi16(128);
    const __m128i by257 = _mm_set1_epi16(257);
    const __m128i alphaBits = _mm_set1_epi32(int(Opaque));
    const __m128i redBlueBits = _mm_set1_epi32(0x00FF00FF);
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    for (; i + 4 <= n; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(straight + i));
        const __m128i alpha = _mm_srli_epi32(p, 24);
        const __m128i alphas = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        const __m128i rb = _mm_and_si128(p, redBlueBits);
        const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 8), lowByte);
        const __m128i rb2 = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(rb, alphas), half16), by257);
        const __m128i g2 = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(g, alphas), half16), by257);
        const __m128i colors = _mm_or_si128(rb2, _mm_slli_epi32(g2, 8));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + i), _mm_or_si128(colors, _mm_and_si128(p, alphaBits)));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t argb = straight[i], a = argb >> 24;
        out[i] = (argb & Opaque) | (Div255(((argb >> 16) & 0xFF) * a) << 16)
            | (Div255(((argb >> 8) & 0xFF) * a) << 8) | Div255((argb & 0xFF) * a);
    }
}

#if defined(VCL_PIXEL_AVX2)
// Premultiply eight at a time, for processors with AVX2; the caller checks for it.
__attribute__((target("avx2"))) inline void PremultiplyAvx2(
    const uint32_t* __restrict straight, uint32_t* __restrict out, size_t n)
{
    size_t i = 0;
    const __m256i half16 = _mm256_set1_epi16(128);
    const __m256i by257 = _mm256_set1_epi16(257);
    const __m256i alphaBits = _mm256_set1_epi32(int(Opaque));
    const __m256i redBlueBits = _mm256_set1_epi32(0x00FF00FF);
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(straight + i));
        const __m256i alpha = _mm256_srli_epi32(p, 24);
        const __m256i alphas = _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16));
        const __m256i rb = _mm256_and_si256(p, redBlueBits);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 8), lowByte);
        const __m256i rb2
            = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(rb, alphas), half16), by257);
        const __m256i g2 = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(g, alphas), half16), by257);
        const __m256i colors = _mm256_or_si256(rb2, _mm256_slli_epi32(g2, 8));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(colors, _mm256_and_si256(p, alphaBits)));
    }
    Premultiply(straight + i, out + i, n - i);
}
#endif

// Premultiply, eight at a time where the processor can.
inline void PremultiplyWidest(const uint32_t* __restrict straight, uint32_t* __restrict out, size_t n)
{
#if defined(VCL_PIXEL_AVX2)
    if (HasAvx2()) {
        PremultiplyAvx2(straight, out, n);
        return;
    }
#endif
    Premultiply(straight, out, n);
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

// Copies n pixels, making each opaque.
inline void CopyOpaque(uint32_t* __restrict to, const uint32_t* __restrict from, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(int(Opaque));
    for (; i + 8 <= n; i += 8) {
        const auto* source = reinterpret_cast<const __m128i*>(from + i);
        auto* target = reinterpret_cast<__m128i*>(to + i);
        _mm_storeu_si128(target, _mm_or_si128(_mm_loadu_si128(source), opaque));
        _mm_storeu_si128(target + 1, _mm_or_si128(_mm_loadu_si128(source + 1), opaque));
    }
#endif
    for (; i < n; ++i)
        to[i] = from[i] | Opaque;
}

#if defined(VCL_PIXEL_AVX2)
// CopyOpaque sixteen at a time, for processors with AVX2; the caller checks for it.
__attribute__((target("avx2"))) inline void CopyOpaqueAvx2(
    uint32_t* __restrict to, const uint32_t* __restrict from, size_t n)
{
    size_t i = 0;
    const __m256i opaque = _mm256_set1_epi32(int(Opaque));
    for (; i + 16 <= n; i += 16) {
        const auto* source = reinterpret_cast<const __m256i*>(from + i);
        auto* target = reinterpret_cast<__m256i*>(to + i);
        _mm256_storeu_si256(target, _mm256_or_si256(_mm256_loadu_si256(source), opaque));
        _mm256_storeu_si256(target + 1, _mm256_or_si256(_mm256_loadu_si256(source + 1), opaque));
    }
    CopyOpaque(to + i, from + i, n - i);
}
#endif

// CopyOpaque, sixteen at a time where the processor can.
inline void CopyOpaqueWidest(uint32_t* __restrict to, const uint32_t* __restrict from, size_t n)
{
#if defined(VCL_PIXEL_AVX2)
    if (HasAvx2()) {
        CopyOpaqueAvx2(to, from, n);
        return;
    }
#endif
    CopyOpaque(to, from, n);
}

} // namespace vcl::pixel
