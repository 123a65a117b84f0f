// The rules of icon pixels, written once over Highway's portable vectors and compiled once for
// each instruction set by the files that include this one after hwy/foreach_target.h
// (PixelOps.cpp, IconFastPaths.cpp). Internal to the Graphics unit.

// Compiled once per target: the include guard flips with each pass.
#if defined(VCL_PLATFORM_GRAPHICS_PIXEL_RULES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef VCL_PLATFORM_GRAPHICS_PIXEL_RULES_INL_H
#undef VCL_PLATFORM_GRAPHICS_PIXEL_RULES_INL_H
#else
#define VCL_PLATFORM_GRAPHICS_PIXEL_RULES_INL_H
#endif

#include "platform/Graphics/PixelOps.h"

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace vcl::pixel::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// A pixel is worked on in its 32-bit lane, its red and blue together as 0x00RR00BB and its
// green and alpha as 0x00AA00GG, so that no byte has to move between lanes: each channel keeps
// a 16-bit half of its own, and (v + 127) / 255 of a product v of two bytes is the high half of
// (v + 128) * 257. AlphaFactor gives the pixel's alpha in both halves of its lane, as the
// products take it.
template <class D> HWY_INLINE hn::Vec<D> AlphaFactor(D d, hn::Vec<D> p)
{
#if HWY_TARGET == HWY_SCALAR
    (void)d;
    return hn::ShiftRight<24>(p);
#else
    // Byte 3 of each lane into bytes 0 and 2, zeros into bytes 1 and 3 (an index with its top
    // bit set gives 0), by indexes into each block of 16 bytes.
    alignas(16) static constexpr uint8_t AlphaBytes[16]
        = { 3, 0x80, 3, 0x80, 7, 0x80, 7, 0x80, 11, 0x80, 11, 0x80, 15, 0x80, 15, 0x80 };
    const hn::Repartition<uint8_t, D> d8;
    return hn::BitCast(d, hn::TableLookupBytesOr0(hn::BitCast(d8, p), hn::LoadDup128(d8, AlphaBytes)));
#endif
}

// The halves that the products fill: 0x00FF00FF, or 0xFF in a lane of one pixel.
template <class D> HWY_INLINE hn::Vec<D> FactorHalves(D d)
{
#if HWY_TARGET == HWY_SCALAR
    return hn::Set(d, 0xFFu);
#else
    return hn::Set(d, 0x00FF00FFu);
#endif
}

template <class D> HWY_INLINE hn::Vec<D> Div255OfProducts(D d, hn::Vec<D> channels, hn::Vec<D> factor)
{
#if HWY_TARGET == HWY_SCALAR
    // A lane of one pixel has no 16-bit lanes: the same in 32-bit arithmetic, where
    // (v + 128 + ((v + 128) >> 8)) >> 8 is that high half, for each byte of channels (at
    // bits 0 and 16) by the one factor.
    const auto halves = hn::Set(d, 0x00FF00FFu);
    const auto v = hn::Add(hn::Mul(channels, factor), hn::Set(d, 0x00800080u));
    return hn::And(hn::ShiftRight<8>(hn::Add(v, hn::And(hn::ShiftRight<8>(v), halves))), halves);
#else
    const hn::Repartition<uint16_t, D> d16;
    const auto product = hn::Mul(hn::BitCast(d16, channels), hn::BitCast(d16, factor));
    return hn::BitCast(d, hn::MulHigh(hn::Add(product, hn::Set(d16, 128)), hn::Set(d16, 257)));
#endif
}

template <class D> HWY_INLINE hn::Vec<D> PremultiplyVec(D d, hn::Vec<D> p)
{
    const auto alphas = AlphaFactor(d, p);
    const auto redBlue = hn::And(p, hn::Set(d, 0x00FF00FFu));
    const auto green = hn::And(hn::ShiftRight<8>(p), hn::Set(d, 0xFFu));
    const auto colors
        = hn::Or(Div255OfProducts(d, redBlue, alphas), hn::ShiftLeft<8>(Div255OfProducts(d, green, alphas)));
    return hn::Or(colors, hn::And(p, hn::Set(d, Opaque)));
}

// p over an opaque background given as its red and blue (0x00RR00BB) and its green with an
// alpha of 255 (0x00FF00GG): opaque, as a + (255 - a) * 255 / 255 is 255. The channels of p
// plus the background's terms never carry, as c' <= a and the term <= 255 - a.
template <class D> HWY_INLINE hn::Vec<D> OverVec(D d, hn::Vec<D> p, hn::Vec<D> redBlue, hn::Vec<D> greenAlpha)
{
#if HWY_TARGET == HWY_SCALAR
    const auto rest = hn::Sub(hn::Set(d, 255u), hn::ShiftRight<24>(p));
    const auto term
        = hn::Or(Div255OfProducts(d, redBlue, rest), hn::ShiftLeft<8>(Div255OfProducts(d, greenAlpha, rest)));
#else
    const auto rests = hn::Xor(AlphaFactor(d, p), FactorHalves(d));
    const auto term = hn::Or(
        Div255OfProducts(d, rests, redBlue), hn::ShiftLeft<8>(Div255OfProducts(d, rests, greenAlpha)));
#endif
    return hn::Add(p, term);
}

// Where the top byte is 0: an alpha pixel fully transparent, a masked pixel whose AND bit is 1.
template <class D> HWY_INLINE hn::Mask<D> TopByteZero(D d, hn::Vec<D> color)
{
    return hn::Eq(hn::ShiftRight<24>(color), hn::Zero(d));
}

template <class D> HWY_INLINE hn::Vec<D> MaskedVec(D d, hn::Vec<D> color, hn::Vec<D> background)
{
    const auto keep = hn::IfThenElseZero(TopByteZero(d, color), hn::Set(d, 0x00FFFFFFu));
    return hn::Or(hn::Xor(hn::And(background, keep), color), hn::Set(d, Opaque));
}

// Runs op over n pixels, a vector at a time, reading from `in` and `out` and writing to `out`
// (which may be the same row); the last pixels, fewer than a vector, go through vectors of four
// lanes and of one, so that nothing is read or written past the rows' ends and the rule stays
// the one that op states.
template <class D, class Op>
HWY_INLINE size_t EachVectorOf(D d, size_t i, size_t n, const uint32_t* in, uint32_t* out, const Op op)
{
    const size_t lanes = hn::Lanes(d);
    for (; i + lanes <= n; i += lanes)
        hn::StoreU(op(d, hn::LoadU(d, in + i), hn::LoadU(d, out + i)), d, out + i);
    return i;
}

template <class Op> HWY_INLINE void EachVector(size_t n, const uint32_t* in, uint32_t* out, const Op op)
{
    size_t i = EachVectorOf(hn::ScalableTag<uint32_t>(), 0, n, in, out, op);
    if (i == n)
        return;
    i = EachVectorOf(hn::CappedTag<uint32_t, 4>(), i, n, in, out, op);
    EachVectorOf(hn::CappedTag<uint32_t, 1>(), i, n, in, out, op);
}

// EachVector for an op whose output depends on `in` alone, with `in` and `out` apart: the last
// vector may then overlap the one before, as it computes the same pixels again.
template <class Op> HWY_INLINE void EachVectorApart(size_t n, const uint32_t* in, uint32_t* out, const Op op)
{
    const hn::ScalableTag<uint32_t> d;
    const size_t lanes = hn::Lanes(d);
    if (n < lanes) {
        EachVector(n, in, out, op);
        return;
    }
    for (size_t i = 0;; i += lanes) {
        if (i + lanes > n)
            i = n - lanes;
        hn::StoreU(op(d, hn::LoadU(d, in + i), hn::Zero(d)), d, out + i);
        if (i + lanes == n)
            return;
    }
}

// The pixels row[at(0)], row[at(1)], ... as one vector of d. On x86 they are loaded one by one
// and put together by pairs, which is several times faster than the gather instruction where
// that is microcoded; elsewhere they are gathered.
template <class D, class At> HWY_INLINE hn::Vec<D> SampleVec(D d, const uint32_t* row, const At at)
{
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_SSSE3
    if constexpr (hn::MaxLanes(D()) == 4 || hn::MaxLanes(D()) == 8) {
        auto one = [row, &at](size_t k) { return _mm_cvtsi32_si128(int(row[at(k)])); };
        auto quad = [&one](size_t k) {
            return _mm_unpacklo_epi64(
                _mm_unpacklo_epi32(one(k), one(k + 1)), _mm_unpacklo_epi32(one(k + 2), one(k + 3)));
        };
        if constexpr (hn::MaxLanes(D()) == 4)
            return hn::Vec<D> { quad(0) };
        else
            return hn::Vec<D> { _mm256_inserti128_si256(_mm256_castsi128_si256(quad(0)), quad(4), 1) };
    }
#endif
    if constexpr (hn::MaxLanes(D()) == 1) {
        return hn::Set(d, row[at(0)]);
    } else {
        const hn::RebindToSigned<D> di;
        HWY_ALIGN int32_t indexes[hn::MaxLanes(D())];
        for (size_t k = 0; k < hn::Lanes(d); ++k)
            indexes[k] = int32_t(at(k));
        return hn::GatherIndex(d, reinterpret_cast<const uint32_t*>(row), hn::Load(di, indexes));
    }
}

// n pixels set to one value.
HWY_INLINE void FillRow(uint32_t* out, size_t n, uint32_t value)
{
    const hn::ScalableTag<uint32_t> d;
    const size_t lanes = hn::Lanes(d);
    const auto v = hn::Set(d, value);
    if (n < lanes) {
        for (size_t i = 0; i < n; ++i)
            out[i] = value;
        return;
    }
    for (size_t i = 0; i + lanes <= n; i += lanes)
        hn::StoreU(v, d, out + i);
    hn::StoreU(v, d, out + n - lanes);
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
} // namespace vcl::pixel::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif // VCL_PLATFORM_GRAPHICS_PIXEL_RULES_INL_H
