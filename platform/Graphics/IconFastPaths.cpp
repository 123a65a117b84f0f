// The icon compositor's fast paths (IconComposition.h), compiled once for each instruction
// set that Highway targets with the pixel rules inlined into their loops: the draws over a
// brush, which are what the package and the tools draw. Each path gives exactly the pixels of
// the general path (IconCompositor.cpp) for the cases it matches.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/Graphics/IconFastPaths.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include "platform/Graphics/DecodedIcon.h"
#include "platform/Graphics/IconComposition.h"
#include "platform/Graphics/PixelRules-inl.h"
#include "platform/Graphics/TIcon.h"
#include "platform/Graphics/VectorTargets.h"

#include <hwy/highway.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

// What does not depend on the instruction set, defined once.
#ifndef VCL_PLATFORM_GRAPHICS_ICON_FAST_PATHS_ONCE
#define VCL_PLATFORM_GRAPHICS_ICON_FAST_PATHS_ONCE

// Internal to this file, so that calls among its parts are direct and may be inlined.
namespace vcl::compose {
namespace {

// Columns are composed this many at a time, so that the tables and rows of one pass live on
// the stack and no draw allocates.
constexpr size_t Chunk = 512;

// The source columns of a run of up to Chunk output columns, in ascending order, and for a
// draw that goes by the rows' spans, the first output column of each source column. Where the
// source columns step evenly (unscaled, or shrunk by a whole factor) they are computed as they
// are needed; otherwise they are listed once for the draw.
class TColumnMap {
public:
    TColumnMap(const TIconImage& icon, const TPlacement& place, size_t first, size_t count, bool spans)
        : FCount(count)
        , FSourceWidth(uint32_t(icon.Width))
        , FPictureWidth(uint32_t(place.PictureWidth))
        , FUnscaled(place.PictureWidth == icon.Width)
        , FEnlarged(place.PictureWidth > icon.Width)
        , FStride(!FEnlarged && icon.Width % place.PictureWidth == 0
                  ? uint32_t(icon.Width / place.PictureWidth)
                  : 0)
    {
        if (FStride != 0) {
            FFirst = uint32_t((size_t(place.OffsetX) + first) * FStride);
        } else {
            TNearestStep step(int64_t(place.OffsetX) + int64_t(first), icon.Width, place.PictureWidth);
            FFirst = step.Next();
            FIndex[0] = FFirst;
            for (size_t i = 1; i < count; ++i)
                FIndex[i] = step.Next();
            if (FEnlarged)
                for (size_t i = 0; i < count; ++i)
                    FRelative[i] = FIndex[i] - FFirst;
        }
        if (!spans || FUnscaled)
            return;
        size_t column = 0;
        for (size_t i = 0; i < count; ++i)
            while (column <= Source(i))
                FFirstOut[column++] = uint16_t(i);
        for (; column <= size_t(icon.Width); ++column)
            FFirstOut[column] = uint16_t(count);
    }
    TColumnMap(const TColumnMap&) = delete;
    TColumnMap& operator=(const TColumnMap&) = delete;

    size_t Count() const { return FCount; }
    bool Unscaled() const { return FUnscaled; }
    bool Enlarged() const { return FEnlarged; }
    // Source(i + 1) - Source(i) where that is the same for every i (1 unscaled, the factor of a
    // shrink by a whole one), else 0.
    uint32_t Stride() const { return FStride; }
    uint32_t Source(size_t i) const { return FStride != 0 ? FFirst + uint32_t(i) * FStride : FIndex[i]; }
    // The source columns, listed where Stride() is 0.
    const uint32_t* Indexes() const { return FIndex; }
    // Source(i + lanes) - Source(i) where that is the same for every i, as it is when lanes
    // output columns take a whole number of source columns, else 0.
    size_t Period(size_t lanes) const
    {
        const uint64_t source = uint64_t(lanes) * FSourceWidth;
        return source % FPictureWidth == 0 ? size_t(source / FPictureWidth) : 0;
    }
    // Source(i) - Source(0), listed for an enlargement.
    const uint32_t* Relative() const { return FRelative; }
    // The first output column whose source column is at least column (at most the image's
    // width), for a map made for spans.
    size_t FirstFrom(uint32_t column) const
    {
        if (FUnscaled)
            return column <= FFirst ? 0 : std::min<size_t>(column - FFirst, FCount);
        return FFirstOut[column];
    }

private:
    size_t FCount;
    uint32_t FSourceWidth, FPictureWidth;
    bool FUnscaled, FEnlarged;
    uint32_t FStride;
    uint32_t FFirst = 0;
    uint32_t FIndex[Chunk];
    uint32_t FRelative[Chunk];
    uint16_t FFirstOut[MaxIconDimension + 1];
};

// The rows of the device context that a composition writes: straight into the surface when
// it lends its rows, else through a row on the stack that is put with PutPixels.
class TTarget {
public:
    TTarget(TDeviceContext& dc, const TPlacement& place)
        : FDC(dc)
        , FPlace(place)
        , FSurface(dc.Surface())
    {
    }
    TTarget(const TTarget&) = delete;
    TTarget& operator=(const TTarget&) = delete;

    bool Direct() const { return FSurface.Pixels != nullptr; }
    // Whether rows of count pixels follow one another in the surface with nothing between, as
    // when the visible block is as wide as the surface's rows.
    bool BackToBack(size_t count) const { return Direct() && FSurface.Stride == count; }
    // Where output row j, from column first of the visible block, is written.
    uint32_t* Row(size_t j, size_t first)
    {
        if (!Direct())
            return FBuffer;
        return FSurface.Pixels + (size_t(FPlace.Top) + j) * FSurface.Stride + size_t(FPlace.Left) + first;
    }
    // Row j is done: pixels [from, to) of it go to the surface when they are not there already.
    void Put(size_t j, size_t first, size_t from, size_t to)
    {
        if (!Direct() && from < to)
            FDC.PutPixels(FPlace.Left + int(first + from), FPlace.Top + int(j), int(to - from), 1,
                FBuffer + from, int(to - from));
    }

private:
    TDeviceContext& FDC;
    const TPlacement& FPlace;
    TDeviceContext::TSurface FSurface;
    uint32_t FBuffer[Chunk];
};

} // namespace
} // namespace vcl::compose

#endif // VCL_PLATFORM_GRAPHICS_ICON_FAST_PATHS_ONCE

HWY_BEFORE_NAMESPACE();
namespace vcl::pixel::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

namespace {
using compose::Chunk;
using compose::TColumnMap;
using compose::TNearestStep;
using compose::TPlacement;
using compose::TTarget;

// The rules over a brush, as Over and Masked of IconComposition.h state them: each a vector of
// output pixels from a vector of source pixels (and one of what the output holds, which they
// do not read).
struct TOverBrush {
    uint32_t Brush;
    template <class D> HWY_INLINE hn::Vec<D> operator()(D d, hn::Vec<D> p, hn::Vec<D>) const
    {
        return OverVec(
            d, p, hn::Set(d, Brush & 0x00FF00FFu), hn::Set(d, 0x00FF0000u | ((Brush >> 8) & 0xFFu)));
    }
};
struct TMaskedOverBrush {
    uint32_t Brush;
    template <class D> HWY_INLINE hn::Vec<D> operator()(D d, hn::Vec<D> color, hn::Vec<D>) const
    {
        return MaskedVec(d, color, hn::Set(d, Brush));
    }
};

// The vectors that sampling works in: at most eight lanes.
using SampleTag = hn::CappedTag<uint32_t, 8>;

// Every stride-th pixel from p on, as one vector of d: for strides of 2 and 4 the even lanes of
// two (then of four) vectors of the row.
template <class D> HWY_INLINE hn::Vec<D> EvenStridedVec(D d, const uint32_t* p, uint32_t stride)
{
#if HWY_TARGET == HWY_SCALAR
    (void)stride;
    return hn::Set(d, p[0]);
#else
    const size_t lanes = hn::Lanes(d);
    const auto evens = [d, lanes](const uint32_t* at) {
        return hn::ConcatEven(d, hn::LoadU(d, at + lanes), hn::LoadU(d, at));
    };
    if (stride == 2)
        return evens(p);
    return hn::ConcatEven(d, evens(p + 2 * lanes), evens(p));
#endif
}

// The source pixels of output columns i, i + 1, ... of the map, as one vector of d: by a whole
// factor of 2 or 4 the even lanes of vectors of the row, else one by one.
template <class D> HWY_INLINE hn::Vec<D> MappedVec(D d, const uint32_t* row, const TColumnMap& map, size_t i)
{
    const uint32_t stride = map.Stride();
    if (stride == 0) {
        const uint32_t* index = map.Indexes() + i;
        return SampleVec(d, row, [index](size_t k) { return index[k]; });
    }
    const uint32_t* p = row + map.Source(i);
    if constexpr (hn::MaxLanes(D()) >= 4) {
        if (stride == 2 || stride == 4)
            return EvenStridedVec(d, p, stride);
    }
    return SampleVec(d, p, [stride](size_t k) { return uint32_t(k) * stride; });
}

// out[i] = rule(source of i, out[i]) for output columns [i, n) of the map, whole vectors of d.
template <class D, class Rule>
HWY_INLINE size_t SampleVectors(
    D d, size_t i, size_t n, const uint32_t* row, const TColumnMap& map, uint32_t* out, const Rule rule)
{
    const size_t lanes = hn::Lanes(d);
    for (; i + lanes <= n; i += lanes)
        hn::StoreU(rule(d, MappedVec(d, row, map, i), hn::LoadU(d, out + i)), d, out + i);
    return i;
}

// Output columns [from, to) of the map by rule over what out holds.
template <class Rule>
HWY_INLINE void SampleRow(
    const uint32_t* row, const TColumnMap& map, size_t from, size_t to, uint32_t* out, const Rule rule)
{
    size_t i = SampleVectors(SampleTag(), from, to, row, map, out, rule);
    if (i == to)
        return;
    i = SampleVectors(hn::CappedTag<uint32_t, 4>(), i, to, row, map, out, rule);
    SampleVectors(hn::CappedTag<uint32_t, 1>(), i, to, row, map, out, rule);
}

// Output vectors over columns [from, to), at least a vector of d, the last overlapping the one
// before: out[i..] = rule(vec(i)), for a rule that does not read out.
template <class D, class Vec, class Rule>
HWY_INLINE void EachSampledVector(D d, size_t from, size_t to, uint32_t* out, const Vec vec, const Rule rule)
{
    const size_t lanes = hn::Lanes(d);
    for (size_t i = from;; i += lanes) {
        if (i + lanes > to)
            i = to - lanes;
        hn::StoreU(rule(d, vec(i), hn::Zero(d)), d, out + i);
        if (i + lanes == to)
            return;
    }
}

// The source pixels of output columns i, i + 1, ... of a shrink by the whole factor Stride, one
// by one at distances known to the compiler.
template <uint32_t Stride, class D>
HWY_INLINE hn::Vec<D> StridedVec(D d, const uint32_t* row, const TColumnMap& map, size_t i)
{
    return SampleVec(d, row + map.Source(i), [](size_t k) { return uint32_t(k) * Stride; });
}

// SampleRow for a rule that does not read out: the last vector may overlap the one before.
// Where the picture is at least half the image's width but not by a whole factor, the eight
// (or however many lanes) source pixels of an output vector lie within two vectors of the
// image row from the first, and are taken from there by permutations of their lanes; that
// needs the image row to be followed by at least one more row (reach, the pixels from the row
// on, 0 where that is not so). When the source columns of a vector lie the same way from its
// first one for every vector (the map has a period), the permutation is worked out once for
// the row.
template <class Rule>
HWY_INLINE void SampleRowApart(const uint32_t* row, size_t reach, const TColumnMap& map, size_t from,
    size_t to, uint32_t* out, const Rule rule)
{
    const SampleTag d;
    const hn::RebindToSigned<decltype(d)> di;
    const size_t lanes = hn::Lanes(d);
    if (to - from < lanes) {
        SampleRow(row, map, from, to, out, rule);
        return;
    }
    const auto mapped = [row, &map, d](size_t i) { return MappedVec(d, row, map, i); };
    if (map.Stride() != 0 || reach == 0 || hn::MaxLanes(d) < 4) {
        switch (map.Stride()) {
        case 2:
        case 4:
            EachSampledVector(
                d, from, to, out,
                [row, &map, d](size_t i) { return EvenStridedVec(d, row + map.Source(i), map.Stride()); },
                rule);
            return;
        case 3:
            EachSampledVector(
                d, from, to, out, [row, &map, d](size_t i) { return StridedVec<3>(d, row, map, i); }, rule);
            return;
        case 8:
            EachSampledVector(
                d, from, to, out, [row, &map, d](size_t i) { return StridedVec<8>(d, row, map, i); }, rule);
            return;
        case 16:
            EachSampledVector(
                d, from, to, out, [row, &map, d](size_t i) { return StridedVec<16>(d, row, map, i); }, rule);
            return;
        default:
            EachSampledVector(d, from, to, out, mapped, rule);
            return;
        }
    }
    const uint32_t* index = map.Indexes();
    const auto laneMask = hn::Set(d, uint32_t(lanes - 1));
    const auto lanesCount = hn::Set(d, uint32_t(lanes));
    // The vector's pixels from the two vectors of the row at its first source column.
    const auto permuted = [row, d, lanes](uint32_t start, auto within, auto low) {
        return hn::IfThenElse(low, hn::TableLookupLanes(hn::LoadU(d, row + start), within),
            hn::TableLookupLanes(hn::LoadU(d, row + start + lanes), within));
    };
    if (const size_t period = map.Period(lanes); period != 0) {
        const auto offsets = hn::Sub(hn::LoadU(d, index + from), hn::Set(d, index[from]));
        const auto within = hn::IndicesFromVec(d, hn::BitCast(di, hn::And(offsets, laneMask)));
        const auto low = hn::Lt(offsets, lanesCount);
        const size_t whole = from + (to - from) / lanes * lanes;
        size_t i = from;
        for (size_t start = index[from]; i < whole; i += lanes, start += period) {
            const auto source = start + 2 * lanes <= reach ? permuted(start, within, low) : mapped(i);
            hn::StoreU(rule(d, source, hn::Zero(d)), d, out + i);
        }
        if (i < to)
            hn::StoreU(rule(d, mapped(to - lanes), hn::Zero(d)), d, out + to - lanes);
        return;
    }
    EachSampledVector(
        d, from, to, out,
        [&](size_t i) {
            const uint32_t start = index[i];
            if (start + 2 * lanes > reach)
                return mapped(i);
            const auto offsets = hn::Sub(hn::LoadU(d, index + i), hn::Set(d, start));
            return permuted(start, hn::IndicesFromVec(d, hn::BitCast(di, hn::And(offsets, laneMask))),
                hn::Lt(offsets, lanesCount));
        },
        rule);
}

// Room after the pixels of a spread row, so that a vector may start at its last pixel.
constexpr size_t SpreadSlack = HWY_MAX_BYTES / sizeof(uint32_t);

// out[i] = spread[relative[i]] for i < n, where consecutive relative indexes grow by 0 or 1
// (an enlargement): the pixels of each output vector lie within one vector of the spread row
// from its first index, and are taken from there by a permutation of its lanes.
HWY_INLINE void SpreadRow(const uint32_t* spread, const uint32_t* relative, uint32_t* out, size_t n)
{
    const hn::ScalableTag<uint32_t> d;
    const hn::RebindToSigned<decltype(d)> di;
    const size_t lanes = hn::Lanes(d);
    if (n < lanes) {
        for (size_t i = 0; i < n; ++i)
            out[i] = spread[relative[i]];
        return;
    }
    for (size_t i = 0;; i += lanes) {
        if (i + lanes > n)
            i = n - lanes;
        const uint32_t start = relative[i];
        const auto lanesFrom = hn::BitCast(di, hn::Sub(hn::LoadU(d, relative + i), hn::Set(d, start)));
        hn::StoreU(
            hn::TableLookupLanes(hn::LoadU(d, spread + start), hn::IndicesFromVec(d, lanesFrom)), d, out + i);
        if (i + lanes == n)
            return;
    }
}

// The rule that copies the source pixels as they are.
struct TCopy {
    template <class D> HWY_INLINE hn::Vec<D> operator()(D, hn::Vec<D> source, hn::Vec<D>) const
    {
        return source;
    }
};

// Pixels [from, to) of an output row by rule from their source pixels in the image row:
// straight from the row when unscaled, else sampled (gathered), so that the work follows the
// output's pixels and not the image's. (An enlargement goes by ComposeEnlarged instead.)
template <class Rule>
HWY_INLINE void MapRow(const uint32_t* row, size_t reach, const TColumnMap& map, size_t from, size_t to,
    uint32_t* out, const Rule rule)
{
    if (from >= to)
        return;
    if (map.Unscaled())
        EachVectorApart(to - from, row + map.Source(from), out + from, rule);
    else
        SampleRowApart(row, reach, map, from, to, out, rule);
}

// A row drawn again, copied by the C library: expanded inline for a count known to be at most
// a chunk, memcpy became rep movsq, which made enlargements half as fast.
HWY_NOINLINE void CopyRow(uint32_t* to, const uint32_t* from, size_t count)
{
    std::memcpy(to, from, count * sizeof(uint32_t));
}

// The output columns of a row's span and opaque run, from <= opaqueFrom <= opaqueTo <= to.
struct TOutputSpan {
    size_t From = 0, OpaqueFrom = 0, OpaqueTo = 0, To = 0;
};

// The span in output columns: unscaled as it is (its columns are whole groups already); scaled
// with the opaque run cut so that the parts before and after it are whole vectors, or left out
// when it is short; a span shorter than a vector widened to one.
HWY_INLINE TOutputSpan OutputSpan(const TColumnMap& map, const TIconImage::TRowSpan& span, size_t lanes)
{
    const size_t count = map.Count();
    TOutputSpan out { map.FirstFrom(span.First), map.FirstFrom(span.OpaqueFirst),
        map.FirstFrom(span.OpaqueEnd), map.FirstFrom(span.End) };
    if (map.Unscaled())
        return out;
    out.OpaqueFrom = out.From + (out.OpaqueFrom - out.From + lanes - 1) / lanes * lanes;
    out.OpaqueTo = out.To - std::min(out.To - out.From, (out.To - out.OpaqueTo + lanes - 1) / lanes * lanes);
    if (out.OpaqueTo < out.OpaqueFrom + 2 * lanes)
        out.OpaqueFrom = out.OpaqueTo = out.From;
    if (out.To - out.From < lanes && out.From < out.To) {
        out.To = std::min(count, out.From + lanes);
        out.From = out.OpaqueFrom = out.OpaqueTo = out.To - std::min(out.To, lanes);
    }
    return out;
}

// The span's pixels by the rule, but those of the opaque run copied (an opaque pixel hides
// whatever it is drawn over).
template <class Rule>
HWY_INLINE void MapSpan(const uint32_t* row, size_t reach, const TColumnMap& map, const TOutputSpan& span,
    uint32_t* out, const Rule rule)
{
    MapRow(row, reach, map, span.From, span.OpaqueFrom, out, rule);
    MapRow(row, reach, map, span.OpaqueFrom, span.OpaqueTo, out, TCopy {});
    MapRow(row, reach, map, span.OpaqueTo, span.To, out, rule);
}

// Source pixels [low, high) of an image row into out: by the row's span, the background
// beyond it, the opaque run copied.
template <class Rule>
HWY_INLINE void SourceRun(const uint32_t* row, const TIconImage::TRowSpan& span, size_t low, size_t high,
    uint32_t* out, const Rule rule, uint32_t background)
{
    auto clip = [low, high](size_t column) { return std::clamp(column, low, high); };
    const size_t first = clip(span.First), opaqueFirst = clip(span.OpaqueFirst),
                 opaqueEnd = clip(span.OpaqueEnd), end = clip(span.End);
    FillRow(out, first - low, background);
    EachVectorApart(opaqueFirst - first, row + first, out + first - low, rule);
    EachVectorApart(opaqueEnd - opaqueFirst, row + opaqueFirst, out + opaqueFirst - low, TCopy {});
    EachVectorApart(end - opaqueEnd, row + opaqueEnd, out + opaqueEnd - low, rule);
    FillRow(out + end - low, high - end, background);
}

// An enlargement: each image row that the columns take is computed once at its own size, then
// spread over the output row.
template <class Rule>
void ComposeEnlarged(TTarget& target, const TIconImage& icon, const TPlacement& place, const TColumnMap& map,
    size_t first, const Rule rule, uint32_t background)
{
    const size_t count = map.Count();
    const size_t low = map.Source(0), high = size_t(map.Source(count - 1)) + 1;
    HWY_ALIGN uint32_t spread[Chunk + SpreadSlack];
    std::fill(spread + (high - low), spread + (high - low) + SpreadSlack, 0u);
    TNearestStep rows(place.OffsetY, icon.Height, place.PictureHeight);
    uint32_t previous = 0;
    for (size_t j = 0; j < size_t(place.Height); ++j) {
        const uint32_t source = rows.Next();
        uint32_t* out = target.Row(j, first);
        if (j > 0 && source == previous) {
            if (target.Direct())
                CopyRow(out, target.Row(j - 1, first), count);
            target.Put(j, first, 0, count);
            continue;
        }
        previous = source;
        const uint32_t* row = icon.Colors.data() + size_t(source) * size_t(icon.Width);
        SourceRun(row, icon.Span(source), low, high, spread, rule, background);
        SpreadRow(spread, map.Relative(), out, count);
        target.Put(j, first, 0, count);
    }
}

// A shrink, rows short enough to go whole through
// the rule: the source pixels of several rows are sampled into a block first and then put
// through the rule, so that the loads of many rows are under way together (the pixels of a
// shrink lie far apart in the image); where the block's rows lie back to back on the surface
// they go through the rule as one run.
template <class Rule>
void ComposeShrunk(TTarget& target, const TIconImage& icon, const TPlacement& place, const TColumnMap& map,
    size_t first, const Rule rule)
{
    constexpr size_t BlockPixels = 2048;
    // The block is placed so that, within a page, it lies 1024 bytes after the output: a load
    // of the block whose address matches that of a store to the output still under way in its
    // lower 12 bits waits for the store as if they were the same, and the rule's loads come
    // right after its stores.
    constexpr size_t Page = 4096 / sizeof(uint32_t), Lead = 1024 / sizeof(uint32_t);
    HWY_ALIGN uint32_t room[BlockPixels + Page];
    const auto pageOffset
        = [](const uint32_t* p) { return (reinterpret_cast<uintptr_t>(p) / sizeof(uint32_t)) % Page; };
    uint32_t* const block
        = room + (pageOffset(target.Row(0, first)) + Lead + Page - pageOffset(room)) % Page / 16 * 16;
    const size_t count = map.Count(), rowsPerBlock = std::max<size_t>(1, BlockPixels / count);
    const bool halved = int64_t(place.PictureWidth) * 2 >= icon.Width;
    TNearestStep rows(place.OffsetY, icon.Height, place.PictureHeight);
    for (size_t top = 0; top < size_t(place.Height); top += rowsPerBlock) {
        const size_t end = std::min(size_t(place.Height), top + rowsPerBlock);
        for (size_t j = top; j < end; ++j) {
            const uint32_t source = rows.Next();
            const uint32_t* row = icon.Colors.data() + size_t(source) * size_t(icon.Width);
            // How far past the row the sampling of a shrink to half the width or more may read.
            const size_t reach = halved ? icon.Colors.size() - size_t(source) * size_t(icon.Width) : 0;
            MapRow(row, reach, map, 0, count, block + (j - top) * count, TCopy {});
        }
        if (target.BackToBack(count)) {
            EachVectorApart((end - top) * count, block, target.Row(top, first), rule);
            continue;
        }
        for (size_t j = top; j < end; ++j) {
            EachVectorApart(count, block + (j - top) * count, target.Row(j, first), rule);
            target.Put(j, first, 0, count);
        }
    }
}

// Columns [first, first + count) of the visible block of a picture that is not enlarged, row by
// row, a row copied from the one above when both take the same image row. Rows go whole
// through the rule, which gives the brush where the image is 0, unless they are long enough
// for their spans to pay; a shrink of short rows goes by ComposeShrunk.
template <class Rule>
void ComposeColumns(TTarget& target, const TIconImage& icon, const TPlacement& place, size_t first,
    size_t count, const Rule rule, uint32_t brush)
{
    const size_t lanes = hn::Lanes(hn::ScalableTag<uint32_t>());
    const bool halved = int64_t(place.PictureWidth) * 2 >= icon.Width;
    const bool spans = count >= 16 * lanes;
    const TColumnMap map(icon, place, first, count, spans);
    if (!spans && !map.Unscaled()) {
        ComposeShrunk(target, icon, place, map, first, rule);
        return;
    }
    TNearestStep rows(place.OffsetY, icon.Height, place.PictureHeight);
    uint32_t previous = 0;
    for (size_t j = 0; j < size_t(place.Height); ++j) {
        const uint32_t source = rows.Next();
        uint32_t* out = target.Row(j, first);
        if (j > 0 && source == previous) {
            if (target.Direct())
                CopyRow(out, target.Row(j - 1, first), count);
            target.Put(j, first, 0, count);
            continue;
        }
        previous = source;
        const uint32_t* row = icon.Colors.data() + size_t(source) * size_t(icon.Width);
        // How far past the row the sampling of a shrink to half the width or more may read.
        const size_t reach = halved ? icon.Colors.size() - size_t(source) * size_t(icon.Width) : 0;
        if (!spans) {
            MapRow(row, reach, map, 0, count, out, rule);
            target.Put(j, first, 0, count);
            continue;
        }
        // Beyond the row's span the image leaves the brush.
        const TOutputSpan span = OutputSpan(map, icon.Span(source), lanes);
        FillRow(out, span.From, brush);
        MapSpan(row, reach, map, span, out, rule);
        FillRow(out + span.To, count - span.To, brush);
        target.Put(j, first, 0, count);
    }
}

// The common draw over a brush: the image at its own size, its whole width visible, a width
// of whole groups. Each row goes by its span, whose columns are whole groups, in whole vectors.
template <class Rule>
void ComposeUnscaledRows(
    TTarget& target, const TIconImage& icon, const TPlacement& place, const Rule rule, uint32_t brush)
{
    const hn::CappedTag<uint32_t, 8> d;
    const size_t lanes = hn::Lanes(d), width = size_t(icon.Width);
    const auto fill = hn::Set(d, brush);
    for (size_t j = 0; j < size_t(place.Height); ++j) {
        const size_t y = size_t(place.OffsetY) + j;
        const uint32_t* row = icon.Colors.data() + y * width;
        uint32_t* out = target.Row(j, 0);
        const TIconImage::TRowSpan span = icon.Span(y);
        size_t x = 0;
        for (; x < span.First; x += lanes)
            hn::StoreU(fill, d, out + x);
        for (; x < span.OpaqueFirst; x += lanes)
            hn::StoreU(rule(d, hn::LoadU(d, row + x), fill), d, out + x);
        for (; x < span.OpaqueEnd; x += lanes)
            hn::StoreU(hn::LoadU(d, row + x), d, out + x);
        for (; x < span.End; x += lanes)
            hn::StoreU(rule(d, hn::LoadU(d, row + x), fill), d, out + x);
        for (; x < width; x += lanes)
            hn::StoreU(fill, d, out + x);
        target.Put(j, 0, 0, width);
    }
}

// The fast paths' entries: the rule of the image's kind over the brush, the columns a chunk
// at a time.
template <class Rule>
void ComposeEnlargedEntry(TDeviceContext& dc, const TIconImage& icon, const TPlacement& place, uint32_t brush)
{
    TTarget target(dc, place);
    for (size_t first = 0; first < size_t(place.Width); first += Chunk) {
        const TColumnMap map(icon, place, first, std::min(Chunk, size_t(place.Width) - first), false);
        ComposeEnlarged(target, icon, place, map, first, Rule { brush }, brush);
    }
}

template <class Rule>
void ComposeColumnsEntry(TDeviceContext& dc, const TIconImage& icon, const TPlacement& place, uint32_t brush)
{
    TTarget target(dc, place);
    for (size_t first = 0; first < size_t(place.Width); first += Chunk)
        ComposeColumns(
            target, icon, place, first, std::min(Chunk, size_t(place.Width) - first), Rule { brush }, brush);
}

template <class Rule>
void ComposeUnscaledRowsEntry(
    TDeviceContext& dc, const TIconImage& icon, const TPlacement& place, uint32_t brush)
{
    TTarget target(dc, place);
    ComposeUnscaledRows(target, icon, place, Rule { brush }, brush);
}

using compose::ScaleBit;
using compose::TScale;
constexpr auto OverBrush = TIconComposition::OverBrush;
constexpr unsigned AnyScale
    = ScaleBit(TScale::Unscaled) | ScaleBit(TScale::Enlarged) | ScaleBit(TScale::Shrunk);
constexpr unsigned NotEnlarged = ScaleBit(TScale::Unscaled) | ScaleBit(TScale::Shrunk);

// The table, consulted in this order.
std::span<const compose::TFastPath> FastPathsImpl()
{
    static constexpr compose::TFastPath Paths[] = {
        { "alpha over a brush, unscaled, whole rows", OverBrush, true, AnyScale, true,
            ComposeUnscaledRowsEntry<TOverBrush> },
        { "masked over a brush, unscaled, whole rows", OverBrush, false, AnyScale, true,
            ComposeUnscaledRowsEntry<TMaskedOverBrush> },
        { "alpha over a brush, enlarged", OverBrush, true, ScaleBit(TScale::Enlarged), false,
            ComposeEnlargedEntry<TOverBrush> },
        { "masked over a brush, enlarged", OverBrush, false, ScaleBit(TScale::Enlarged), false,
            ComposeEnlargedEntry<TMaskedOverBrush> },
        { "alpha over a brush, unscaled or shrunk", OverBrush, true, NotEnlarged, false,
            ComposeColumnsEntry<TOverBrush> },
        { "masked over a brush, unscaled or shrunk", OverBrush, false, NotEnlarged, false,
            ComposeColumnsEntry<TMaskedOverBrush> },
    };
    return Paths;
}

} // namespace

// NOLINTNEXTLINE(google-readability-namespace-comments)
} // namespace vcl::pixel::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vcl {

namespace pixel {
namespace {
std::span<const compose::TFastPath> ChosenFastPaths()
{
    return VCL_DYNAMIC_DISPATCH(FastPathsImpl)();
}
} // namespace
} // namespace pixel

std::span<const compose::TFastPath> compose::FastPaths()
{
    return pixel::ChosenFastPaths();
}

} // namespace vcl
#endif
