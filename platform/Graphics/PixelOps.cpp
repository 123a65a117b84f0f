// The pixel rules of PixelOps.h, compiled once for each instruction set that Highway targets;
// the first call picks the widest one that the processor runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/Graphics/PixelOps.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "platform/Graphics/PixelOps.h"
#include "platform/Graphics/PixelRules-inl.h"
#include "platform/Graphics/VectorTargets.h"

#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace vcl::pixel::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

void PremultiplyImpl(const uint32_t* straight, uint32_t* out, size_t n)
{
    EachVector(n, straight, out, [](auto d, auto p, auto) HWY_ATTR { return PremultiplyVec(d, p); });
}

// A vector of pixels stored little-endian at any address.
template <class D> HWY_INLINE hn::Vec<D> LoadLE(D d, const uint8_t* p)
{
#if HWY_TARGET == HWY_SCALAR
    uint32_t pixel = 0;
    std::memcpy(&pixel, p, 4);
    return hn::Set(d, pixel);
#else
    const hn::Repartition<uint8_t, D> d8;
    return hn::BitCast(d, hn::LoadU(d8, p));
#endif
}

void CopyOpaqueImpl(uint32_t* to, const uint32_t* from, size_t n)
{
    EachVector(n, from, to, [](auto d, auto p, auto) HWY_ATTR { return hn::Or(p, hn::Set(d, Opaque)); });
}

bool AnyAlphaImpl(const uint32_t* pixels, size_t n)
{
    const hn::ScalableTag<uint32_t> d;
    const size_t lanes = hn::Lanes(d);
    auto any = hn::Zero(d);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        any = hn::Or(any, hn::LoadU(d, pixels + i));
    uint32_t rest = 0;
    for (; i < n; ++i)
        rest |= pixels[i];
    return (rest >> 24) != 0 || !hn::AllTrue(d, TopByteZero(d, any));
}

// Bits go to lanes a vector at a time, never more lanes than a byte has bits, so that each
// vector takes its bits from one byte: lane k of the vector at pixel x tests bit 7 - (x + k) % 8.
using TBitsTag = hn::CappedTag<uint32_t, 8>;
HWY_ALIGN constexpr uint32_t LaneBits[16]
    = { 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01 };

template <class Op> HWY_INLINE void EachBitVector(const uint8_t* bits, uint32_t* out, size_t n, Op op)
{
    const TBitsTag d;
    const size_t lanes = hn::Lanes(d);
    size_t x = 0;
    for (; x + lanes <= n; x += lanes) {
        const auto set = hn::Ne(
            hn::And(hn::Set(d, uint32_t { bits[x / 8] }), hn::LoadU(d, LaneBits + x % 8)), hn::Zero(d));
        hn::StoreU(op(d, set, hn::LoadU(d, out + x)), d, out + x);
    }
    for (; x < n; ++x) {
        const hn::CappedTag<uint32_t, 1> one;
        const auto set = hn::Ne(hn::Set(one, uint32_t(bits[x / 8] & (0x80u >> (x % 8)))), hn::Zero(one));
        hn::StoreU(op(one, set, hn::LoadU(one, out + x)), one, out + x);
    }
}

void ExpandBitsImpl(const uint8_t* bits, uint32_t* out, size_t n, uint32_t zero, uint32_t one)
{
    EachBitVector(bits, out, n, [zero, one](auto d, auto set, auto) HWY_ATTR {
        return hn::IfThenElse(set, hn::Set(d, one), hn::Set(d, zero));
    });
}

void OrWhereUnsetImpl(const uint8_t* bits, uint32_t* out, size_t n, uint32_t value)
{
    EachBitVector(bits, out, n, [value](auto d, auto set, auto pixels) HWY_ATTR {
        return hn::Or(pixels, hn::IfThenZeroElse(set, hn::Set(d, value)));
    });
}

void ExpandBytesImpl(const uint8_t* indexes, uint32_t* out, size_t n, const uint32_t* palette)
{
    const hn::CappedTag<uint32_t, 8> d;
    const size_t lanes = hn::Lanes(d);
    size_t x = 0;
    for (; x + lanes <= n; x += lanes) {
        const uint8_t* at = indexes + x;
        hn::StoreU(SampleVec(d, palette, [at](size_t k) { return at[k]; }), d, out + x);
    }
    for (; x < n; ++x)
        out[x] = palette[indexes[x]];
}

// Sixteen pixels at a time from eight bytes: the halves of each byte as indexes (high half
// first) into three tables of the palette's blue, green and red bytes, whose bytes are then
// put together into pixels.
void ExpandNibblesImpl(const uint8_t* indexes, uint32_t* out, size_t n, const uint32_t* palette)
{
    size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::Full128<uint8_t> d8;
    const hn::Full64<uint8_t> half8;
    const hn::Full128<uint16_t> d16;
    const hn::Full128<uint32_t> d32;
    HWY_ALIGN uint8_t blue[16], green[16], red[16];
    for (size_t i = 0; i < 16; ++i) {
        blue[i] = uint8_t(palette[i]);
        green[i] = uint8_t(palette[i] >> 8);
        red[i] = uint8_t(palette[i] >> 16);
    }
    const auto blues = hn::Load(d8, blue), greens = hn::Load(d8, green), reds = hn::Load(d8, red);
    const auto low = hn::Set(d8, uint8_t { 0x0F });
    for (; x + 16 <= n; x += 16) {
        const auto bytes = hn::ZeroExtendVector(d8, hn::LoadU(half8, indexes + x / 2));
        const auto high = hn::And(hn::BitCast(d8, hn::ShiftRight<4>(hn::BitCast(d16, bytes))), low);
        const auto index = hn::InterleaveLower(d8, high, hn::And(bytes, low));
        const auto b = hn::TableLookupBytes(blues, index), g = hn::TableLookupBytes(greens, index),
                   r = hn::TableLookupBytes(reds, index);
        const auto zero = hn::Zero(d8);
        const auto bgLow = hn::BitCast(d16, hn::InterleaveLower(d8, b, g)),
                   bgHigh = hn::BitCast(d16, hn::InterleaveUpper(d8, b, g));
        const auto rLow = hn::BitCast(d16, hn::InterleaveLower(d8, r, zero)),
                   rHigh = hn::BitCast(d16, hn::InterleaveUpper(d8, r, zero));
        hn::StoreU(hn::BitCast(d32, hn::InterleaveLower(d16, bgLow, rLow)), d32, out + x);
        hn::StoreU(hn::BitCast(d32, hn::InterleaveUpper(d16, bgLow, rLow)), d32, out + x + 4);
        hn::StoreU(hn::BitCast(d32, hn::InterleaveLower(d16, bgHigh, rHigh)), d32, out + x + 8);
        hn::StoreU(hn::BitCast(d32, hn::InterleaveUpper(d16, bgHigh, rHigh)), d32, out + x + 12);
    }
#endif
    for (; x < n; ++x)
        out[x] = palette[(x % 2 == 0 ? indexes[x / 2] >> 4 : indexes[x / 2]) & 0x0F];
}

// The two bits of a group of eight pixels whose OR is any and AND is all: some pixel is not 0,
// and every pixel's top byte is 0xFF; set at bit g % 64 of the words they go to.
template <class D, class V>
HWY_INLINE void AddGroupBits(D d, V any, V all, size_t group, uint64_t& anyBits, uint64_t& opaqueBits)
{
    const auto top = hn::Set(d, Opaque);
    anyBits |= uint64_t { !hn::AllTrue(d, hn::Eq(any, hn::Zero(d))) } << (group % 64);
    opaqueBits |= uint64_t { hn::AllTrue(d, hn::Eq(hn::And(all, top), top)) } << (group % 64);
}

// The same for the short last group of a row, pixels [first, n).
HWY_INLINE void AddShortGroupBits(
    const uint32_t* row, size_t first, size_t n, size_t group, uint64_t& anyBits, uint64_t& opaqueBits)
{
    uint32_t any = 0, all = Opaque;
    for (size_t x = first; x < n; ++x) {
        any |= row[x];
        all &= row[x];
    }
    anyBits |= uint64_t { any != 0 } << (group % 64);
    opaqueBits |= uint64_t { (all & Opaque) == Opaque } << (group % 64);
}

// One row of ClassifyRows, without branches on the pixels: each group of eight is one vector of
// eight lanes or two of four, reduced to its two bits, which gather in registers a word at a
// time.
HWY_INLINE void ClassifyRow(const uint32_t* row, size_t n, uint64_t* nonzero, uint64_t* opaque, size_t words)
{
    const hn::CappedTag<uint32_t, 8> d;
    const size_t lanes = hn::Lanes(d);
    const size_t whole = n / 8;
    size_t x = 0, group = 0;
    for (size_t w = 0; w < words; ++w) {
        uint64_t anyBits = 0, opaqueBits = 0;
        const size_t end = std::min(whole, (w + 1) * 64);
        for (; group < end; x += 8, ++group) {
            auto any = hn::LoadU(d, row + x), all = any;
            for (size_t k = lanes; k < 8; k += lanes) {
                const auto v = hn::LoadU(d, row + x + k);
                any = hn::Or(any, v);
                all = hn::And(all, v);
            }
            AddGroupBits(d, any, all, group, anyBits, opaqueBits);
        }
        if (group == whole && x < n && group < (w + 1) * 64) {
            AddShortGroupBits(row, x, n, group, anyBits, opaqueBits);
            x = n;
            ++group;
        }
        nonzero[w] = anyBits;
        opaque[w] = opaqueBits;
    }
}

// Premultiply and ClassifyRows at once over little-endian rows of n pixels, row y read at straight + y *
// stride bytes; whether any pixel read had an alpha other than 0.
bool PremultiplyClassifyRowsLEImpl(const uint8_t* straight, ptrdiff_t stride, uint32_t* out, size_t n,
    size_t rows, uint64_t* nonzero, uint64_t* opaque, size_t words)
{
    const hn::CappedTag<uint32_t, 8> d;
    const size_t lanes = hn::Lanes(d);
    const auto top = hn::Set(d, Opaque);
    const size_t whole = n / 8;
    auto seen = hn::Zero(d);
    uint32_t seenRest = 0;
    // Rows of whole groups that fit one word, the common case, go without the bookkeeping of
    // a short group and of words.
    if (words == 1 && n % 8 == 0 && whole <= 64) {
        for (size_t y = 0; y < rows; ++y, straight += stride, out += n) {
            uint64_t anyBits = 0, opaqueBits = 0;
            for (size_t group = 0; group < whole; ++group) {
                auto any = hn::Zero(d), all = top;
                for (size_t k = 0; k < 8; k += lanes) {
                    const auto p = LoadLE(d, straight + 4 * (group * 8 + k));
                    seen = hn::Or(seen, p);
                    const auto v = PremultiplyVec(d, p);
                    hn::StoreU(v, d, out + group * 8 + k);
                    any = hn::Or(any, v);
                    all = hn::And(all, v);
                }
                AddGroupBits(d, any, all, group, anyBits, opaqueBits);
            }
            nonzero[y] = anyBits;
            opaque[y] = opaqueBits;
        }
        return !hn::AllTrue(d, TopByteZero(d, seen));
    }
    for (size_t y = 0; y < rows; ++y, straight += stride, out += n) {
        size_t x = 0, group = 0;
        for (size_t w = 0; w < words; ++w) {
            uint64_t anyBits = 0, opaqueBits = 0;
            const size_t end = std::min(whole, (w + 1) * 64);
            for (; group < end; x += 8, ++group) {
                auto any = hn::Zero(d), all = top;
                for (size_t k = 0; k < 8; k += lanes) {
                    const auto p = LoadLE(d, straight + 4 * (x + k));
                    seen = hn::Or(seen, p);
                    const auto v = PremultiplyVec(d, p);
                    hn::StoreU(v, d, out + x + k);
                    any = hn::Or(any, v);
                    all = hn::And(all, v);
                }
                AddGroupBits(d, any, all, group, anyBits, opaqueBits);
            }
            if (group == whole && x < n && group < (w + 1) * 64) {
                for (size_t k = x; k < n; ++k) {
                    const hn::CappedTag<uint32_t, 1> one;
                    uint32_t pixel = 0;
                    std::memcpy(&pixel, straight + 4 * k, 4);
                    seenRest |= pixel;
                    hn::StoreU(PremultiplyVec(one, hn::Set(one, pixel)), one, out + k);
                }
                AddShortGroupBits(out, x, n, group, anyBits, opaqueBits);
                x = n;
                ++group;
            }
            nonzero[w] = anyBits;
            opaque[w] = opaqueBits;
        }
        nonzero += words;
        opaque += words;
    }
    return (seenRest >> 24) != 0 || !hn::AllTrue(d, TopByteZero(d, seen));
}

void ClassifyRowsImpl(
    const uint32_t* pixels, size_t n, size_t rows, uint64_t* nonzero, uint64_t* opaque, size_t words)
{
    for (size_t y = 0; y < rows; ++y)
        ClassifyRow(pixels + y * n, n, nonzero + y * words, opaque + y * words, words);
}

} // namespace vcl::pixel::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vcl::pixel {

void Premultiply(const uint32_t* straight, uint32_t* out, size_t n)
{
    VCL_DYNAMIC_DISPATCH(PremultiplyImpl)(straight, out, n);
}

void ExpandNibbles(const uint8_t* indexes, uint32_t* out, size_t n, const uint32_t* palette)
{
    VCL_DYNAMIC_DISPATCH(ExpandNibblesImpl)(indexes, out, n, palette);
}

void ClassifyRows(
    const uint32_t* pixels, size_t n, size_t rows, uint64_t* nonzero, uint64_t* opaque, size_t words)
{
    VCL_DYNAMIC_DISPATCH(ClassifyRowsImpl)(pixels, n, rows, nonzero, opaque, words);
}

bool PremultiplyClassifyRowsLE(const uint8_t* straight, ptrdiff_t stride, uint32_t* out, size_t n,
    size_t rows, uint64_t* nonzero, uint64_t* opaque, size_t words)
{
    return VCL_DYNAMIC_DISPATCH(PremultiplyClassifyRowsLEImpl)(
        straight, stride, out, n, rows, nonzero, opaque, words);
}

void CopyOpaque(uint32_t* to, const uint32_t* from, size_t n)
{
    VCL_DYNAMIC_DISPATCH(CopyOpaqueImpl)(to, from, n);
}

bool AnyAlpha(const uint32_t* pixels, size_t n)
{
    return VCL_DYNAMIC_DISPATCH(AnyAlphaImpl)(pixels, n);
}

void ExpandBits(const uint8_t* bits, uint32_t* out, size_t n, uint32_t zero, uint32_t one)
{
    VCL_DYNAMIC_DISPATCH(ExpandBitsImpl)(bits, out, n, zero, one);
}

void OrWhereUnset(const uint8_t* bits, uint32_t* out, size_t n, uint32_t value)
{
    VCL_DYNAMIC_DISPATCH(OrWhereUnsetImpl)(bits, out, n, value);
}

void ExpandBytes(const uint8_t* indexes, uint32_t* out, size_t n, const uint32_t* palette)
{
    VCL_DYNAMIC_DISPATCH(ExpandBytesImpl)(indexes, out, n, palette);
}

} // namespace vcl::pixel
#endif
