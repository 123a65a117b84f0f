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
#include <tuple>
#include <unordered_map>
#include <vector>

namespace vcl {

TIconRowGroups RowGroupsOf(const uint64_t* nonzero, const uint64_t* opaque, size_t words, size_t width)
{
    if (words == 1)
        return RowGroupsOfWord(nonzero[0], opaque[0], width);
    size_t first = 0, last = 0;
    for (size_t w = 0; w < words; ++w)
        if (nonzero[w] != 0) {
            first = w * 64 + size_t(std::countr_zero(nonzero[w]));
            break;
        } else if (w + 1 == words) {
            return {};
        }
    for (size_t w = words; w-- > 0;)
        if (nonzero[w] != 0) {
            last = w * 64 + 64 - size_t(std::countl_zero(nonzero[w]));
            break;
        }
    // The first group from g on whose opaque bit is set (or clear), or last when there is none
    // before it; every opaque group holds pixels, so the runs lie inside [first, last).
    auto next = [opaque, last](size_t g, bool set) {
        while (g < last) {
            const uint64_t word = (set ? opaque[g / 64] : ~opaque[g / 64]) >> (g % 64);
            if (word != 0)
                return std::min(last, g + size_t(std::countr_zero(word)));
            g = (g / 64 + 1) * 64;
        }
        return last;
    };
    size_t bestFirst = first, bestEnd = first, bestPixels = 0;
    for (size_t g = next(first, true); g < last;) {
        const size_t end = next(g, false);
        const size_t pixels = std::min(width, end * IconSpanGroup) - g * IconSpanGroup;
        if (pixels > bestPixels) {
            bestFirst = g;
            bestEnd = end;
            bestPixels = pixels;
        }
        g = next(end, true);
    }
    if (bestPixels < IconSpanGroup)
        bestFirst = bestEnd = first;
    return { uint8_t(first), uint8_t(last), uint8_t(bestFirst), uint8_t(bestEnd) };
}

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

// The spans of every row from the classes that the decoder found as it wrote the pixels.
std::vector<TIconImage::TRowGroups> RowSpansOf(const TDecodedIcon& decoded)
{
    const size_t columns = size_t(decoded.Width), rows = size_t(decoded.Height);
    const size_t words = ClassifiedWords(columns);
    std::vector<TIconImage::TRowGroups> spans(rows);
    TIconImage::TRowGroups* out = spans.data();
    const uint64_t* nonzero = decoded.GroupBits.data();
    const uint64_t* opaque = nonzero + rows * words;
    if (words == 1) {
        for (size_t y = 0; y < rows; ++y)
            out[y] = RowGroupsOfWord(nonzero[y], opaque[y], columns);
        return spans;
    }
    for (size_t y = 0; y < rows; ++y)
        out[y] = RowGroupsOf(nonzero + y * words, opaque + y * words, words, columns);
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
    image->Groups = decoded.GroupBits.empty() ? RowSpans(image->Colors, image->Width, image->Height)
                                              : RowSpansOf(decoded);
    return image;
}

// round(c * 255 / a) of a premultiplied channel, which premultiplies to c again.
uint32_t Unpremultiplied(uint32_t channel, uint32_t alpha)
{
    return std::min<uint32_t>((channel * 255 + alpha / 2) / alpha, 255);
}

} // namespace

// The icons loaded from memory, gathered by the bytes they were read from: all icons of a group
// were read from equal bytes in the same way, so they decode to the same image, which any of
// them may hold. A group's bytes are those of any of its icons, which the icons' owners keep as
// they are meanwhile; the key only narrows the search. Icons of equal bytes join one group, so
// that offering and withdrawing an icon costs the same however many icons share its bytes.
struct TIconGroup {
    uint64_t Key = 0;
    size_t Size = 0;
    TIconTypeField TypeField = TIconTypeField::AsStored;
    // The low byte of the type field when it is read as stored.
    uint8_t LowByte = 0;
    TIconImageFacts Facts;
    std::weak_ptr<const TIconImage> Image;
    // The icons of the group, linked through their sources; never empty.
    TIcon* First = nullptr;

    const uint8_t* Data() const { return First->FSource.Data; }
};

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

    // Every byte but the type field's low byte: the key of the groups whose sampled key is
    // shared by as many groups as a key may have, as it is by bytes made to differ only where
    // the samples do not look.
    static uint64_t WholeKeyOf(const uint8_t* data, size_t size)
    {
        uint64_t key = ~size * 0x9E3779B97F4A7C15ull;
        auto mix = [&key](uint64_t word) { key = (key ^ word) * 0x100000001B3ull + (key >> 29); };
        size_t at = 0;
        for (; at + 8 <= size; at += 8) {
            uint64_t word = 0;
            std::memcpy(&word, data + at, 8);
            mix(at == 0 ? word & ~(uint64_t { 0xFF } << (8 * IconTypeLowByte)) : word);
        }
        for (; at < size; ++at)
            mix(at == IconTypeLowByte ? 0 : data[at]);
        return key;
    }

    // The group of icons read from these bytes in this way, null when there is none.
    TIconGroup* GroupOf(uint64_t key, const uint8_t* data, size_t size, TIconTypeField typeField)
    {
        TIconGroup* found = nullptr;
        ForEachBucket(key, data, size, [&](TIconGroup& group) {
            if (group.Size == size && group.TypeField == typeField
                && (typeField == TIconTypeField::LowByteAsIcon || group.LowByte == data[IconTypeLowByte])
                && SameBytes(group.Data(), data, size))
                found = &group;
            return found != nullptr;
        });
        return found;
    }

    // A new group for bytes that no group holds, icon its first. Bytes whose sampled key is
    // full go under their whole key; bytes whose whole key is full too (as only bytes made to
    // collide are) get none, so that no search walks more than a few groups.
    TIconGroup* NewGroup(uint64_t key, TIcon* icon, const TIconImageFacts& facts)
    {
        if (FGroups.count(key) >= MaxGroupsPerKey)
            key = WholeKeyOf(icon->FSource.Data, icon->FSource.Size);
        if (FGroups.count(key) >= MaxGroupsPerKey)
            return nullptr;
        TIconGroup& group = FGroups.emplace(key, TIconGroup {})->second;
        group.Key = key;
        group.Size = icon->FSource.Size;
        group.TypeField = icon->FSource.TypeField;
        group.LowByte = icon->FSource.Data[IconTypeLowByte];
        group.Facts = facts;
        group.First = icon;
        icon->FSource.Group = &group;
        return &group;
    }

    static void Join(TIconGroup& group, TIcon* icon)
    {
        TIcon::TSource& source = icon->FSource;
        source.Group = &group;
        source.Next = group.First;
        group.First->FSource.Previous = icon;
        group.First = icon;
    }

    void Withdraw(TIcon* icon)
    {
        TIcon::TSource& source = icon->FSource;
        TIconGroup* group = source.Group;
        if (source.Previous != nullptr)
            source.Previous->FSource.Next = source.Next;
        else
            group->First = source.Next;
        if (source.Next != nullptr)
            source.Next->FSource.Previous = source.Previous;
        if (group->First != nullptr)
            return;
        auto [first, last] = FGroups.equal_range(group->Key);
        for (auto it = first; it != last; ++it)
            if (&it->second == group) {
                FGroups.erase(it);
                return;
            }
    }

    // An image of the same bytes that an icon holds: decoded with the type field as these
    // bytes store it, or with its low byte taken as 1, which decodes the same pixels (only the
    // hotspot, which a type of 2 adds, differs).
    std::shared_ptr<const TIconImage> Find(const uint8_t* data, size_t size)
    {
        std::shared_ptr<const TIconImage> image;
        FindGroup(data, size,
            [&image](const TIconGroup& group) { return (image = group.Image.lock()) != nullptr; });
        return image;
    }

    // The facts of any group that Find would look in, whether or not it holds an image.
    bool FindFacts(const uint8_t* data, size_t size, TIconImageFacts& facts)
    {
        return FindGroup(data, size, [&facts](const TIconGroup& group) {
            facts = group.Facts;
            return true;
        });
    }

    std::mutex& Lock() { return FLock; }

private:
    static constexpr size_t MaxGroupsPerKey = 8;

    // Calls visit with each group filed under the bytes' sampled key, then, where that key is
    // full, under their whole key, until it returns true.
    template <typename Visit> bool ForEachBucket(uint64_t key, const uint8_t* data, size_t size, Visit visit)
    {
        auto [first, last] = FGroups.equal_range(key);
        size_t groups = 0;
        for (auto it = first; it != last; ++it, ++groups)
            if (visit(it->second))
                return true;
        if (groups < MaxGroupsPerKey)
            return false;
        std::tie(first, last) = FGroups.equal_range(WholeKeyOf(data, size));
        for (auto it = first; it != last; ++it)
            if (visit(it->second))
                return true;
        return false;
    }

    // Calls found with each group of the same bytes read either way until it returns true.
    template <typename Found> bool FindGroup(const uint8_t* data, size_t size, Found found)
    {
        if (size < 6 || (data[IconTypeLowByte] != 1 && data[IconTypeLowByte] != 2))
            return false;
        return ForEachBucket(KeyOf(data, size), data, size, [&](const TIconGroup& group) {
            return group.Size == size
                && (group.TypeField == TIconTypeField::LowByteAsIcon
                    || group.LowByte == data[IconTypeLowByte])
                && SameBytes(group.Data(), data, size) && found(group);
        });
    }

    // Equal but for the type field's low byte.
    static bool SameBytes(const uint8_t* a, const uint8_t* b, size_t size)
    {
        return std::memcmp(a, b, IconTypeLowByte) == 0
            && std::memcmp(a + IconTypeLowByte + 1, b + IconTypeLowByte + 1, size - IconTypeLowByte - 1) == 0;
    }

    std::mutex FLock;
    // The groups stay where they are made, whatever the table does to its buckets.
    std::unordered_multimap<uint64_t, TIconGroup> FGroups;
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

// What the selected image is, found by decoding it as DecodeSelected does, its pixels left
// unprepared and dropped.
TIconImageFacts CheckSelected(const uint8_t* data, size_t size, TIconTypeField typeField, bool& copied)
{
    const TIconDirectory directory = ReadIconDirectory(data, size, typeField);
    std::vector<uint8_t> copy;
    data = IconImageBytes(directory, data, size, typeField, copy);
    copied = !copy.empty();
    return DecodeIconEntry(directory, data, size, SelectIconEntry(directory, data, size));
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
    std::lock_guard<std::mutex> lock(IconOffers().Lock());
    return IconOffers().Find(data, size);
}

bool CheckedIconFacts(const uint8_t* data, size_t size, TIconImageFacts& facts)
{
    std::lock_guard<std::mutex> lock(IconOffers().Lock());
    return IconOffers().FindFacts(data, size, facts);
}

TIconImageFacts CheckIconImage(const uint8_t* data, size_t size)
{
    bool copied = false;
    return CheckSelected(data, size, TIconTypeField::AsStored, copied);
}

TIcon::TIcon() = default;

TIcon::~TIcon()
{
    Withdraw();
}

void TIcon::Hold(std::shared_ptr<const TIconImage> image)
{
    Withdraw();
    FImage = std::move(image);
    FWidth = FImage ? FImage->Width : 0;
    FHeight = FImage ? FImage->Height : 0;
}

void TIcon::Withdraw()
{
    if (FSource.Group != nullptr) {
        std::lock_guard<std::mutex> lock(IconOffers().Lock());
        IconOffers().Withdraw(this);
    }
    FSource = {};
}

void TIcon::ForgetBytes()
{
    if (!FImage && FSource.Data != nullptr)
        static_cast<void>(DecodedWhenDrawn());
    Withdraw();
}

// Bytes that an icon of the table was read from in the same way are not decoded again: they
// give the same image, which is shared where one is held. Any other bytes are decoded, which
// checks them, and their image is kept as pixels says.
void TIcon::LoadFromMemory(const uint8_t* data, size_t size, TIconTypeField typeField, TIconPixels pixels)
{
    if (data == nullptr || size == 0)
        throw EInvalidGraphic("Invalid icon image: the data is empty");
    TIconOffers& offers = IconOffers();
    const uint64_t key = TIconOffers::KeyOf(data, size);
    std::shared_ptr<const TIconImage> image;
    TIconImageFacts facts;
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(offers.Lock());
        if (TIconGroup* group = offers.GroupOf(key, data, size, typeField)) {
            facts = group->Facts;
            image = group->Image.lock();
            known = true;
        }
    }
    bool copied = false;
    if (!known && pixels == TIconPixels::WhenDrawn)
        facts = CheckSelected(data, size, typeField, copied);
    else if (!known || (!image && pixels == TIconPixels::Keep)) {
        std::shared_ptr<TIconImage> decoded
            = DecodeSelected(data, size, typeField, std::make_shared<TIconImage>(), copied);
        facts = *decoded;
        image = std::move(decoded);
    }
    Withdraw();
    // Pixels decoded only to check the bytes go now; pixels another icon holds are shared.
    FImage = pixels == TIconPixels::Keep || known ? image : nullptr;
    FWidth = facts.Width;
    FHeight = facts.Height;
    FSource = { data, size, typeField, nullptr };
    // An image read from a copy may differ from the one that the bytes give as they are: it
    // is not offered, and one that waits to be drawn is read from the bytes again then.
    if (copied) {
        if (FImage)
            FSource = {};
        return;
    }
    std::lock_guard<std::mutex> lock(offers.Lock());
    if (TIconGroup* group = offers.GroupOf(key, data, size, typeField))
        TIconOffers::Join(*group, this);
    else if (offers.NewGroup(key, this, facts) == nullptr) {
        if (FImage)
            FSource = {};
        return;
    }
    if (FImage && FSource.Group->Image.expired())
        FSource.Group->Image = FImage;
}

HICON TIcon::DecodedWhenDrawn() const
{
    if (FSource.Data == nullptr)
        return nullptr;
    if (FSource.Group != nullptr) {
        std::lock_guard<std::mutex> lock(IconOffers().Lock());
        FImage = FSource.Group->Image.lock();
    }
    if (!FImage) {
        bool copied = false;
        std::shared_ptr<const TIconImage> image = DecodeSelected(
            FSource.Data, FSource.Size, FSource.TypeField, std::make_shared<TIconImage>(), copied);
        FImage = image;
        if (FSource.Group != nullptr) {
            std::lock_guard<std::mutex> lock(IconOffers().Lock());
            if (FSource.Group->Image.expired())
                FSource.Group->Image = FImage;
        }
    }
    return FImage.get();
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
    return FWidth;
}
int TIcon::Height() const
{
    return FHeight;
}

} // namespace vcl
