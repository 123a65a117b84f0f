#include "platform/Graphics/TIcon.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TStream.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/PixelOps.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace vcl {

namespace {

constexpr size_t SpanGroup = IconSpanGroup;
constexpr size_t GroupWords = IconGroupWords;

// The rows are classified a block at a time, their bits kept on the stack.
std::vector<TIconImage::TRowGroups> RowSpans(const TPixelBuffer& colors, int width, int height)
{
    constexpr size_t BlockRows = 64;
    const size_t columns = size_t(width), groups = (columns + SpanGroup - 1) / SpanGroup;
    const size_t words = (groups + 63) / 64;
    std::vector<TIconImage::TRowGroups> spans(static_cast<size_t>(height));
    uint64_t nonzero[BlockRows * GroupWords], opaque[BlockRows * GroupWords];
    for (size_t y = 0; y < spans.size(); y += BlockRows) {
        const size_t rows = std::min(BlockRows, spans.size() - y);
        pixel::ClassifyRows(colors.data() + y * columns, columns, rows, nonzero, opaque, words);
        for (size_t r = 0; r < rows; ++r)
            spans[y + r] = words == 1 ? RowGroupsOfWord(nonzero[r], opaque[r], columns)
                                      : RowGroupsOf(nonzero + r * words, opaque + r * words, words, columns);
    }
    return spans;
}

// The decoded image in the forms that drawing needs: an alpha image premultiplied where it
// lies, and the spans of every row, filled into image.
template <typename Pointer> Pointer Prepare(TDecodedIcon decoded, Pointer image)
{
    static_cast<TIconImageFacts&>(*image) = decoded;
    if (decoded.Alpha && !decoded.Premultiplied)
        pixel::Premultiply(decoded.Pixels.data(), decoded.Pixels.data(), decoded.Pixels.size());
    image->Colors = std::move(decoded.Pixels);
    image->Groups = decoded.Groups.empty() ? RowSpans(image->Colors, image->Width, image->Height)
                                           : std::move(decoded.Groups);
    return image;
}

// round(c * 255 / a) of a premultiplied channel, which premultiplies to c again.
uint32_t Unpremultiplied(uint32_t channel, uint32_t alpha)
{
    return std::min<uint32_t>((channel * 255 + alpha / 2) / alpha, 255);
}

} // namespace

// The images that icons loaded from memory hold, offered for sharing under a key of their
// bytes. A match is checked against the bytes themselves, which the icons' owners keep as they
// are meanwhile, so the key only narrows the search.
class TIconOffers {
public:
    // The size and 32 words spread over the bytes, the type field's low byte left out.
    static uint64_t KeyOf(const uint8_t* data, size_t size)
    {
        uint64_t key = size * 0x9E3779B97F4A7C15ull;
        auto mix = [&key](uint64_t word) { key = (key ^ word) * 0x100000001B3ull + (key >> 29); };
        if (size < 16) {
            for (size_t i = 0; i < size; ++i)
                mix(i == IconTypeLowByte ? 0 : data[i]);
            return key;
        }
        uint64_t word = 0;
        std::memcpy(&word, data, 8);
        mix(word & ~(uint64_t { 0xFF } << (8 * IconTypeLowByte)));
        constexpr size_t Samples = 32;
        for (size_t i = 1; i <= Samples; ++i) {
            std::memcpy(&word, data + 8 + (size - 16) * i / Samples, 8);
            mix(word);
        }
        return key;
    }

    void Offer(const TIcon* icon)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FOffers.emplace(icon->FOffer.Key, icon);
    }

    void Withdraw(const TIcon* icon)
    {
        std::lock_guard<std::mutex> lock(FLock);
        auto [first, last] = FOffers.equal_range(icon->FOffer.Key);
        for (auto it = first; it != last; ++it)
            if (it->second == icon) {
                FOffers.erase(it);
                return;
            }
    }

    // An offered image of the same bytes: decoded with the type field as these bytes store it,
    // or with its low byte taken as 1, which decodes the same pixels (only the hotspot, which
    // a type of 2 adds, differs).
    std::shared_ptr<const TIconImage> Find(const uint8_t* data, size_t size) const
    {
        if (size < 6 || (data[IconTypeLowByte] != 1 && data[IconTypeLowByte] != 2))
            return nullptr;
        const uint64_t key = KeyOf(data, size);
        std::lock_guard<std::mutex> lock(FLock);
        auto [first, last] = FOffers.equal_range(key);
        for (auto it = first; it != last; ++it) {
            const TIcon* icon = it->second;
            const TIcon::TOffer& offer = icon->FOffer;
            if (offer.Size == size
                && (offer.TypeField == TIconTypeField::LowByteAsIcon
                    || offer.Data[IconTypeLowByte] == data[IconTypeLowByte])
                && std::memcmp(offer.Data, data, IconTypeLowByte) == 0
                && std::memcmp(offer.Data + IconTypeLowByte + 1, data + IconTypeLowByte + 1,
                       size - IconTypeLowByte - 1)
                    == 0)
                return icon->FImage;
        }
        return nullptr;
    }

private:
    mutable std::mutex FLock;
    std::unordered_multimap<uint64_t, const TIcon*> FOffers;
};

namespace {

// The one table of offers. It is never freed, so that an icon freed as the program ends can
// still withdraw its offer.
TIconOffers& IconOffers()
{
    static auto* offers = new TIconOffers;
    return *offers;
}

// The selected image, read as typeField says.
template <typename Pointer>
Pointer DecodeSelected(
    const uint8_t* data, size_t size, TIconTypeField typeField, Pointer image, bool& copied)
{
    const TIconDirectory directory = ReadIconDirectory(data, size, typeField);
    std::vector<uint8_t> copy;
    data = IconImageBytes(directory, data, size, typeField, copy);
    copied = !copy.empty();
    return Prepare(
        DecodeIconEntry(directory, data, size, SelectIconEntry(directory, data, size)), std::move(image));
}

} // namespace

std::unique_ptr<TIconImage> DecodeIconImage(const uint8_t* data, size_t size, TIconTypeField typeField)
{
    bool copied = false;
    return DecodeSelected(data, size, typeField, std::make_unique<TIconImage>(), copied);
}

std::unique_ptr<TIconImage> DecodeIconImage(const uint8_t* data, size_t size, int index)
{
    return Prepare(
        DecodeIconEntry(ReadIconDirectory(data, size), data, size, index), std::make_unique<TIconImage>());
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

std::shared_ptr<const TIconImage> SharedIconImage(const uint8_t* data, size_t size)
{
    return IconOffers().Find(data, size);
}

TIcon::TIcon() = default;

TIcon::~TIcon()
{
    Hold(nullptr);
}

void TIcon::Hold(std::shared_ptr<const TIconImage> image)
{
    ForgetBytes();
    FImage = std::move(image);
}

void TIcon::ForgetBytes()
{
    if (FOffer.Data != nullptr)
        IconOffers().Withdraw(this);
    FOffer = {};
}

void TIcon::LoadFromMemory(const uint8_t* data, size_t size, TIconTypeField typeField)
{
    if (data == nullptr || size == 0)
        throw EInvalidGraphic("Invalid icon image: the data is empty");
    bool copied = false;
    Hold(DecodeSelected(data, size, typeField, std::make_shared<TIconImage>(), copied));
    // An image read from a copy may differ from the one that the bytes give as they are: it
    // is not offered.
    if (copied)
        return;
    FOffer = { TIconOffers::KeyOf(data, size), data, size, typeField };
    IconOffers().Offer(this);
}

void TIcon::LoadFromStream(TStream* stream)
{
    int64_t remaining = stream->Size() - stream->Position();
    if (remaining <= 0)
        throw EInvalidGraphic("Invalid icon image: the data is empty");
    // A memory stream is decoded where it lies; any other is read into a buffer first.
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(stream)) {
        const uint8_t* data = memory->Memory() + memory->Position();
        memory->Seek(0, TSeekOrigin::soEnd);
        Hold(DecodeIconImage(data, size_t(remaining)));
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
    Hold(DecodeIconImage(bytes.get(), done));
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
