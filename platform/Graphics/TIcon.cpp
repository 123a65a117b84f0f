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

// 0 for a group of pixels all clear, 1 for one all opaque, 2 for any other.
size_t GroupKindOf(const uint32_t* pixels)
{
    uint32_t allBits = 0xFFFFFFFFu, anyBits = 0;
    for (size_t k = 0; k < pixel::GroupSize; ++k) {
        allBits &= pixels[k];
        anyBits |= pixels[k];
    }
    const bool clear = (anyBits >> 24) == 0, opaque = (allBits >> 24) == 0xFF;
    return size_t(!clear) * (2 - size_t(opaque));
}

// Sorts the groups of eight pixels by kind: their kinds found and counted once, so that each
// group then goes straight to its place in the one list.
void SetPixelGroups(TIconImage& image)
{
    constexpr size_t Group = pixel::GroupSize;
    const size_t count = image.Colors.size();
    if (count < Group)
        return;
    const size_t groups = (count + Group - 1) / Group;
    auto firstOf = [count](size_t g) { return uint32_t(std::min(g * Group, count - Group)); };
    std::vector<uint8_t> kinds(groups);
    size_t clear = 0, opaque = 0;
    for (size_t g = 0; g < groups; ++g) {
        const size_t kind = GroupKindOf(image.Colors.data() + firstOf(g));
        kinds[g] = uint8_t(kind);
        clear += kind == 0;
        opaque += kind == 1;
    }
    image.ClearGroups = clear;
    image.OpaqueGroups = opaque;
    image.Groups.resize(groups);
    uint32_t* clearOut = image.Groups.data();
    uint32_t* opaqueOut = clearOut + clear;
    uint32_t* blendOut = opaqueOut + opaque;
    for (size_t g = 0; g < groups; ++g) {
        const uint32_t first = firstOf(g);
        switch (kinds[g]) {
        case 0:
            *clearOut++ = first;
            break;
        case 1:
            *opaqueOut++ = first;
            break;
        default:
            *blendOut++ = first;
            break;
        }
    }
}

// The decoded image in the forms that drawing needs: an alpha image premultiplied and sorted
// into its groups of pixels, a masked image's colours made opaque.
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
    if (decoded.Alpha) {
        image->Colors.resize(decoded.Pixels.size());
        pixel::Premultiply(decoded.Pixels.data(), image->Colors.data(), decoded.Pixels.size());
        image->Straight = std::move(decoded.Pixels);
        SetPixelGroups(*image);
    } else {
        for (uint32_t& color : decoded.Pixels)
            color |= pixel::Opaque;
        image->Colors = std::move(decoded.Pixels);
        image->Mask = std::move(decoded.Mask);
    }
    return image;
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
    if (Alpha)
        return Straight;
    std::vector<uint32_t> argb(Colors.size());
    for (size_t i = 0; i < Colors.size(); ++i) {
        uint32_t color = Colors[i] & 0x00FFFFFFu;
        if (Mask[i] == 0)
            argb[i] = 0xFF000000u | color;
        else
            argb[i] = color == 0 ? 0 : 0xFF000000u;
    }
    return argb;
}

bool TIconImage::Transparent(int x, int y) const
{
    size_t i = size_t(y) * size_t(Width) + size_t(x);
    if (Alpha)
        return (Colors[i] >> 24) == 0;
    return Mask[i] != 0 && (Colors[i] & 0x00FFFFFFu) == 0;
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
