// The pixel rules of PixelOps.h, compiled once for each instruction set that Highway targets;
// the first call picks the widest one that the processor runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/Graphics/PixelOps.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "platform/Graphics/PixelOps.h"
#include "platform/Graphics/PixelRules-inl.h"

#include <hwy/highway.h>

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace vcl::pixel::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

void PremultiplyImpl(const uint32_t* straight, uint32_t* out, size_t n)
{
    EachVector(n, straight, out, [](auto d, auto p, auto) HWY_ATTR { return PremultiplyVec(d, p); });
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
    const hn::ScalableTag<uint32_t> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    const size_t lanes = hn::Lanes(d);
    size_t x = 0;
    for (; x + lanes <= n; x += lanes)
        hn::StoreU(hn::GatherIndex(d, palette, hn::PromoteTo(di, hn::LoadU(d8, indexes + x))), d, out + x);
    for (; x < n; ++x)
        out[x] = palette[indexes[x]];
}

} // namespace vcl::pixel::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vcl::pixel {

HWY_EXPORT(PremultiplyImpl);
HWY_EXPORT(CopyOpaqueImpl);
HWY_EXPORT(AnyAlphaImpl);
HWY_EXPORT(ExpandBitsImpl);
HWY_EXPORT(OrWhereUnsetImpl);
HWY_EXPORT(ExpandBytesImpl);

void Premultiply(const uint32_t* straight, uint32_t* out, size_t n)
{
    HWY_DYNAMIC_DISPATCH(PremultiplyImpl)(straight, out, n);
}

void CopyOpaque(uint32_t* to, const uint32_t* from, size_t n)
{
    HWY_DYNAMIC_DISPATCH(CopyOpaqueImpl)(to, from, n);
}

bool AnyAlpha(const uint32_t* pixels, size_t n)
{
    return HWY_DYNAMIC_DISPATCH(AnyAlphaImpl)(pixels, n);
}

void ExpandBits(const uint8_t* bits, uint32_t* out, size_t n, uint32_t zero, uint32_t one)
{
    HWY_DYNAMIC_DISPATCH(ExpandBitsImpl)(bits, out, n, zero, one);
}

void OrWhereUnset(const uint8_t* bits, uint32_t* out, size_t n, uint32_t value)
{
    HWY_DYNAMIC_DISPATCH(OrWhereUnsetImpl)(bits, out, n, value);
}

void ExpandBytes(const uint8_t* indexes, uint32_t* out, size_t n, const uint32_t* palette)
{
    HWY_DYNAMIC_DISPATCH(ExpandBytesImpl)(indexes, out, n, palette);
}

} // namespace vcl::pixel
#endif
