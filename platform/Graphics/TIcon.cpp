#include "platform/Graphics/TIcon.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TStream.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/PixelOps.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace vcl {

namespace {

constexpr size_t SpanGroup = 8;

size_t GroupsDown(size_t column)
{
    return column / SpanGroup * SpanGroup;
}

size_t GroupsUp(size_t column)
{
    return (column + SpanGroup - 1) / SpanGroup * SpanGroup;
}

// The span of one row and its longest opaque run, as TIconImage::Spans describes them: the span
// rounded outwards, the run inwards, as drawing a pixel by the general rule is always right and
// copying or leaving it only where it is opaque or 0.
TIconImage::TRowSpan RowSpan(const uint32_t* row, size_t width)
{
    size_t first = 0, end = width;
    while (first < end && row[first] == 0)
        ++first;
    while (end > first && row[end - 1] == 0)
        --end;
    if (first == end)
        return {};
    size_t opaqueFirst = first, opaqueEnd = first;
    for (size_t x = first; x < end;) {
        if ((row[x] >> 24) != 0xFF) {
            ++x;
            continue;
        }
        const size_t run = x;
        while (x < end && (row[x] >> 24) == 0xFF)
            ++x;
        if (x - run > opaqueEnd - opaqueFirst) {
            opaqueFirst = run;
            opaqueEnd = x;
        }
    }
    first = GroupsDown(first);
    end = std::min(width, GroupsUp(end));
    opaqueFirst = GroupsUp(opaqueFirst);
    opaqueEnd = opaqueEnd == width ? width : GroupsDown(opaqueEnd);
    if (opaqueEnd < opaqueFirst + SpanGroup)
        opaqueFirst = opaqueEnd = first;
    return { uint16_t(first), uint16_t(end), uint16_t(opaqueFirst), uint16_t(opaqueEnd) };
}

std::vector<TIconImage::TRowSpan> RowSpans(const TPixelBuffer& colors, int width, int height)
{
    std::vector<TIconImage::TRowSpan> spans(static_cast<size_t>(height));
    for (size_t y = 0; y < spans.size(); ++y)
        spans[y] = RowSpan(colors.data() + y * size_t(width), size_t(width));
    return spans;
}

// The decoded image in the forms that drawing needs: an alpha image premultiplied where it
// lies, and the spans of every row.
std::unique_ptr<TIconImage> Prepare(TDecodedIcon decoded)
{
    auto image = std::make_unique<TIconImage>();
    image->Width = decoded.Width;
    image->Height = decoded.Height;
    image->HotspotX = decoded.HotspotX;
    image->HotspotY = decoded.HotspotY;
    image->Entry = decoded.Entry;
    image->BitCount = decoded.BitCount;
    image->Png = decoded.Png;
    image->Alpha = decoded.Alpha;
    if (decoded.Alpha)
        pixel::Premultiply(decoded.Pixels.data(), decoded.Pixels.data(), decoded.Pixels.size());
    image->Colors = std::move(decoded.Pixels);
    image->Spans = RowSpans(image->Colors, image->Width, image->Height);
    return image;
}

// round(c * 255 / a) of a premultiplied channel, which premultiplies to c again.
uint32_t Unpremultiplied(uint32_t channel, uint32_t alpha)
{
    return std::min<uint32_t>((channel * 255 + alpha / 2) / alpha, 255);
}

} // namespace

std::unique_ptr<TIconImage> DecodeIconImage(const uint8_t* data, size_t size)
{
    const TIconDirectory directory = ReadIconDirectory(data, size);
    return Prepare(DecodeIconEntry(directory, data, size, SelectIconEntry(directory, data, size)));
}

std::unique_ptr<TIconImage> DecodeIconImage(const uint8_t* data, size_t size, int index)
{
    return Prepare(DecodeIconEntry(ReadIconDirectory(data, size), data, size, index));
}

std::vector<uint32_t> TIconImage::StraightArgb() const
{
    std::vector<uint32_t> argb(Colors.size());
    for (size_t i = 0; i < Colors.size(); ++i) {
        const uint32_t color = Colors[i], top = color >> 24, rgb = color & 0x00FFFFFFu;
        if (!Alpha)
            argb[i] = top != 0 ? color : (rgb == 0 ? 0 : pixel::Opaque);
        else if (top == 0 || top == 255)
            argb[i] = color;
        else
            argb[i] = (top << 24) | (Unpremultiplied(rgb >> 16, top) << 16)
                | (Unpremultiplied((rgb >> 8) & 0xFF, top) << 8) | Unpremultiplied(rgb & 0xFF, top);
    }
    return argb;
}

bool TIconImage::Transparent(int x, int y) const
{
    return Colors[size_t(y) * size_t(Width) + size_t(x)] == 0;
}

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

void TIcon::LoadFromStream(TStream* stream)
{
    int64_t remaining = stream->Size() - stream->Position();
    if (remaining <= 0)
        throw EInvalidGraphic("Invalid icon image: the data is empty");
    // A memory stream is decoded where it lies; any other is read into a buffer first.
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(stream)) {
        const uint8_t* data = memory->Memory() + memory->Position();
        memory->Seek(0, TSeekOrigin::soEnd);
        FImage = DecodeIconImage(data, size_t(remaining));
        return;
    }
    // Read into a buffer that is not filled with zeros first: every byte used is overwritten.
    const auto size = size_t(remaining);
    std::unique_ptr<uint8_t[]> bytes;
    try {
        bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(Format(
            "Out of memory: cannot read an icon image of %lld bytes", static_cast<long long>(remaining)));
    }
    size_t done = 0;
    while (done < size) {
        auto chunk = static_cast<int32_t>(std::min<size_t>(size - done, std::numeric_limits<int32_t>::max()));
        int32_t read = stream->Read(bytes.get() + done, chunk);
        if (read <= 0)
            break;
        done += size_t(read);
    }
    FImage = DecodeIconImage(bytes.get(), done);
}

int TIcon::Width() const
{
    return FImage ? FImage->Width : 0;
}
int TIcon::Height() const
{
    return FImage ? FImage->Height : 0;
}

} // namespace vcl
