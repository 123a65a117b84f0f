// The pixel rules of PixelOps.h, compiled once for each instruction set that Highway targets;
// the first call picks the widest one that the processor runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/Graphics/PixelOps.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "platform/Graphics/PixelOps.h"

#include <hwy/highway.h>

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace vcl::pixel::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// A pixel is worked on in its 32-bit lane, its red and blue together as 0x00RR00BB and its
// green apart, so that no byte has to move between lanes. The product of such a pair with a
// byte keeps each channel in its own 16-bit half, and (v + 127) / 255 of each half's product v
// is ((v + 128) + ((v + 128) >> 8)) >> 8, which never carries into the next half.
template <class D> HWY_INLINE hn::Vec<D> Div255OfProducts(D d, hn::Vec<D> channels, hn::Vec<D> byte)
{
    const auto halves = hn::Set(d, 0x00FF00FFu);
    const auto v = hn::Add(hn::Mul(channels, byte), hn::Set(d, 0x00800080u));
    return hn::And(hn::ShiftRight<8>(hn::Add(v, hn::And(hn::ShiftRight<8>(v), halves))), halves);
}

template <class D> HWY_INLINE hn::Vec<D> PremultiplyVec(D d, hn::Vec<D> p)
{
    const auto alphas = hn::ShiftRight<24>(p);
    const auto redBlue = hn::And(p, hn::Set(d, 0x00FF00FFu));
    const auto green = hn::And(hn::ShiftRight<8>(p), hn::Set(d, 0xFFu));
    const auto colors
        = hn::Or(Div255OfProducts(d, redBlue, alphas), hn::ShiftLeft<8>(Div255OfProducts(d, green, alphas)));
    return hn::Or(colors, hn::And(p, hn::Set(d, Opaque)));
}

// p over a background given as its red and blue (0x00RR00BB) and its green (0x000000GG). The
// channels of p plus the background's terms never carry, as c' <= a and the term <= 255 - a.
template <class D> HWY_INLINE hn::Vec<D> OverVec(D d, hn::Vec<D> p, hn::Vec<D> redBlue, hn::Vec<D> green)
{
    const auto rests = hn::Sub(hn::Set(d, 255u), hn::ShiftRight<24>(p));
    const auto term
        = hn::Or(Div255OfProducts(d, rests, redBlue), hn::ShiftLeft<8>(Div255OfProducts(d, rests, green)));
    return hn::Or(hn::Add(p, term), hn::Set(d, Opaque));
}

template <class D> HWY_INLINE hn::Vec<D> OverPixelsVec(D d, hn::Vec<D> p, hn::Vec<D> background)
{
    return OverVec(d, p, hn::And(background, hn::Set(d, 0x00FF00FFu)),
        hn::And(hn::ShiftRight<8>(background), hn::Set(d, 0xFFu)));
}

template <class D>
HWY_INLINE hn::Vec<D> MaskedVec(D d, hn::Vec<D> color, hn::Vec<D> mask, hn::Vec<D> background)
{
    return hn::Xor(hn::And(hn::Or(background, hn::Set(d, Opaque)), mask), color);
}

// Runs op over n pixels of up to three rows, a vector at a time; the last pixels, fewer than
// a vector, go through a vector's room on the stack, so that nothing is read or written past
// the rows' ends and the rule stays the one that op states.
template <class Op>
HWY_INLINE void EachVector(size_t n, uint32_t* out, const uint32_t* a, const uint32_t* b, Op op)
{
    const hn::ScalableTag<uint32_t> d;
    const size_t lanes = hn::Lanes(d);
    auto step = [&](size_t i) HWY_ATTR {
        hn::StoreU(op(d, a ? hn::LoadU(d, a + i) : hn::Zero(d), b ? hn::LoadU(d, b + i) : hn::Zero(d),
                       hn::LoadU(d, out + i)),
            d, out + i);
    };
    size_t i = 0;
    // Two vectors a step, so that the loop's own work is spread over twice the pixels.
    for (; i + 2 * lanes <= n; i += 2 * lanes) {
        step(i);
        step(i + lanes);
    }
    for (; i + lanes <= n; i += lanes)
        step(i);
    if (i == n)
        return;
    constexpr size_t Room = HWY_MAX_BYTES / sizeof(uint32_t);
    HWY_ALIGN uint32_t tailA[Room] = {}, tailB[Room] = {}, tailOut[Room] = {};
    const size_t rest = n - i;
    if (a)
        std::copy_n(a + i, rest, tailA);
    if (b)
        std::copy_n(b + i, rest, tailB);
    std::copy_n(out + i, rest, tailOut);
    hn::Store(op(d, hn::Load(d, tailA), hn::Load(d, tailB), hn::Load(d, tailOut)), d, tailOut);
    std::copy_n(tailOut, rest, out + i);
}

void PremultiplyImpl(const uint32_t* HWY_RESTRICT straight, uint32_t* HWY_RESTRICT out, size_t n)
{
    EachVector(
        n, out, straight, nullptr, [](auto d, auto p, auto, auto) HWY_ATTR { return PremultiplyVec(d, p); });
}

void BlendOverSolidImpl(
    const uint32_t* HWY_RESTRICT premultiplied, uint32_t* HWY_RESTRICT out, size_t n, uint32_t background)
{
    EachVector(n, out, premultiplied, nullptr, [background](auto d, auto p, auto, auto) HWY_ATTR {
        return OverPixelsVec(d, p, hn::Set(d, background));
    });
}

void BlendOverImpl(const uint32_t* HWY_RESTRICT premultiplied, uint32_t* HWY_RESTRICT out, size_t n)
{
    EachVector(n, out, premultiplied, nullptr,
        [](auto d, auto p, auto, auto background) HWY_ATTR { return OverPixelsVec(d, p, background); });
}

void MaskedOverSolidImpl(const uint32_t* HWY_RESTRICT colors, const uint32_t* HWY_RESTRICT mask,
    uint32_t* HWY_RESTRICT out, size_t n, uint32_t background)
{
    EachVector(n, out, colors, mask, [background](auto d, auto color, auto bits, auto) HWY_ATTR {
        return MaskedVec(d, color, bits, hn::Set(d, background));
    });
}

void MaskedOverImpl(const uint32_t* HWY_RESTRICT colors, const uint32_t* HWY_RESTRICT mask,
    uint32_t* HWY_RESTRICT out, size_t n)
{
    EachVector(n, out, colors, mask, [](auto d, auto color, auto bits, auto background) HWY_ATTR {
        return MaskedVec(d, color, bits, background);
    });
}

void CopyOpaqueImpl(uint32_t* HWY_RESTRICT to, const uint32_t* HWY_RESTRICT from, size_t n)
{
    EachVector(n, to, from, nullptr,
        [](auto d, auto p, auto, auto) HWY_ATTR { return hn::Or(p, hn::Set(d, Opaque)); });
}

// A group is one vector or a few: never more lanes than a group holds.
using TGroupTag = hn::CappedTag<uint32_t, GroupSize>;

void BlendGroupsImpl(const uint32_t* HWY_RESTRICT premultiplied, uint32_t* HWY_RESTRICT out,
    const uint32_t* HWY_RESTRICT groups, size_t count, uint32_t background)
{
    const TGroupTag d;
    const size_t lanes = hn::Lanes(d);
    const auto redBlue = hn::Set(d, background & 0x00FF00FFu);
    const auto green = hn::Set(d, (background >> 8) & 0xFFu);
    for (size_t g = 0; g < count; ++g)
        for (size_t k = 0; k < GroupSize; k += lanes) {
            const size_t i = groups[g] + k;
            hn::StoreU(OverVec(d, hn::LoadU(d, premultiplied + i), redBlue, green), d, out + i);
        }
}

void FillGroupsImpl(
    uint32_t* HWY_RESTRICT out, const uint32_t* HWY_RESTRICT groups, size_t count, uint32_t pixel)
{
    const TGroupTag d;
    const size_t lanes = hn::Lanes(d);
    const auto fill = hn::Set(d, pixel);
    for (size_t g = 0; g < count; ++g)
        for (size_t k = 0; k < GroupSize; k += lanes)
            hn::StoreU(fill, d, out + groups[g] + k);
}

void CopyGroupsImpl(const uint32_t* HWY_RESTRICT from, uint32_t* HWY_RESTRICT out,
    const uint32_t* HWY_RESTRICT groups, size_t count)
{
    const TGroupTag d;
    const size_t lanes = hn::Lanes(d);
    for (size_t g = 0; g < count; ++g)
        for (size_t k = 0; k < GroupSize; k += lanes)
            hn::StoreU(hn::LoadU(d, from + groups[g] + k), d, out + groups[g] + k);
}

} // namespace vcl::pixel::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vcl::pixel {

HWY_EXPORT(PremultiplyImpl);
HWY_EXPORT(BlendOverSolidImpl);
HWY_EXPORT(BlendOverImpl);
HWY_EXPORT(BlendGroupsImpl);
HWY_EXPORT(FillGroupsImpl);
HWY_EXPORT(CopyGroupsImpl);
HWY_EXPORT(MaskedOverSolidImpl);
HWY_EXPORT(MaskedOverImpl);
HWY_EXPORT(CopyOpaqueImpl);

void Premultiply(const uint32_t* straight, uint32_t* out, size_t n)
{
    HWY_DYNAMIC_DISPATCH(PremultiplyImpl)(straight, out, n);
}

void BlendOverSolid(const uint32_t* premultiplied, uint32_t* out, size_t n, uint32_t background)
{
    HWY_DYNAMIC_DISPATCH(BlendOverSolidImpl)(premultiplied, out, n, background);
}

void BlendOver(const uint32_t* premultiplied, uint32_t* out, size_t n)
{
    HWY_DYNAMIC_DISPATCH(BlendOverImpl)(premultiplied, out, n);
}

void BlendGroups(
    const uint32_t* premultiplied, uint32_t* out, const uint32_t* groups, size_t count, uint32_t background)
{
    HWY_DYNAMIC_DISPATCH(BlendGroupsImpl)(premultiplied, out, groups, count, background);
}

void FillGroups(uint32_t* out, const uint32_t* groups, size_t count, uint32_t pixel)
{
    HWY_DYNAMIC_DISPATCH(FillGroupsImpl)(out, groups, count, pixel);
}

void CopyGroups(const uint32_t* from, uint32_t* out, const uint32_t* groups, size_t count)
{
    HWY_DYNAMIC_DISPATCH(CopyGroupsImpl)(from, out, groups, count);
}

void MaskedOverSolid(
    const uint32_t* colors, const uint32_t* mask, uint32_t* out, size_t n, uint32_t background)
{
    HWY_DYNAMIC_DISPATCH(MaskedOverSolidImpl)(colors, mask, out, n, background);
}

void MaskedOver(const uint32_t* colors, const uint32_t* mask, uint32_t* out, size_t n)
{
    HWY_DYNAMIC_DISPATCH(MaskedOverImpl)(colors, mask, out, n);
}

void CopyOpaque(uint32_t* to, const uint32_t* from, size_t n)
{
    HWY_DYNAMIC_DISPATCH(CopyOpaqueImpl)(to, from, n);
}

} // namespace vcl::pixel
#endif
