#include "platform/Graphics/TIcon.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TStream.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/PixelOps.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <set>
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

// The icons of a pool read from equal bytes in the same way: they decode to the same image,
// which any of them may hold. An entry's bytes are those of any of its icons, which the icons'
// owners keep as they are meanwhile. The icons are linked through their sources, so that
// joining and leaving costs the same however many icons share the bytes.
struct TIconPool::TEntry {
    // Its bytes are those of the first icon.
    TIconPool* Pool = nullptr;
    // What the icons found the image to be when the first of them checked it, and the image
    // while any of them holds its pixels.
    TIconImageFacts Facts;
    std::weak_ptr<const TIconImage> Image;
    // The icons of the entry; never empty.
    TIcon* First = nullptr;
};

namespace {

// Bytes of icons ordered so that those read the same way from bytes equal but for the type
// field's low byte (where that byte is read as 1 whatever it holds) come together.
int CompareBytes(const uint8_t* a, size_t aSize, TIconTypeField aField, const uint8_t* b, size_t bSize,
    TIconTypeField bField)
{
    if (aSize != bSize)
        return aSize < bSize ? -1 : 1;
    if (aField != bField)
        return aField < bField ? -1 : 1;
    if (aSize <= IconTypeLowByte)
        return std::memcmp(a, b, aSize);
    if (aField == TIconTypeField::AsStored && a[IconTypeLowByte] != b[IconTypeLowByte])
        return a[IconTypeLowByte] < b[IconTypeLowByte] ? -1 : 1;
    // Images of one size share their headers and palettes, often long ones: a few words from
    // where their pixels lie tell most of them apart before the bytes are compared from the
    // start.
    if (aSize >= 64)
        for (size_t at : { aSize / 2, aSize * 3 / 4, aSize / 4, aSize - 16 })
            if (int order = std::memcmp(a + at, b + at, 8); order != 0)
                return order;
    if (int order = std::memcmp(a, b, IconTypeLowByte); order != 0)
        return order;
    return std::memcmp(a + IconTypeLowByte + 1, b + IconTypeLowByte + 1, aSize - IconTypeLowByte - 1);
}

// Equal but for the type field's low byte.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t size)
{
    return std::memcmp(a, b, IconTypeLowByte) == 0
        && std::memcmp(a + IconTypeLowByte + 1, b + IconTypeLowByte + 1, size - IconTypeLowByte - 1) == 0;
}

} // namespace

bool TIconPool::TOrder::operator()(const TEntry* a, const TEntry* b) const
{
    const TIcon::TSource& source = b->First->FSource;
    return (*this)(a, TBytes { source.Data, source.Size, source.TypeField });
}

bool TIconPool::TOrder::operator()(const TEntry* a, const TBytes& b) const
{
    const TIcon::TSource& source = a->First->FSource;
    return CompareBytes(source.Data, source.Size, source.TypeField, b.Data, b.Size, b.TypeField) < 0;
}

bool TIconPool::TOrder::operator()(const TBytes& a, const TEntry* b) const
{
    const TIcon::TSource& source = b->First->FSource;
    return CompareBytes(a.Data, a.Size, a.TypeField, source.Data, source.Size, source.TypeField) < 0;
}

// An icon that outlives its pool leaves it here, keeping its image.
TIconPool::~TIconPool()
{
    while (!FEntries.empty())
        (*FEntries.begin())->First->ForgetBytes();
}

TIconPool::TEntry* TIconPool::Find(const TBytes& bytes) const
{
    auto found = FEntries.find(bytes);
    return found == FEntries.end() ? nullptr : *found;
}

std::shared_ptr<TIconPool> TIconPool::Create()
{
    return std::make_shared<TIconPool>();
}

std::shared_ptr<const TIconImage> TIconPool::ImageOf(const uint8_t* data, size_t size) const
{
    if (size <= IconTypeLowByte || (data[IconTypeLowByte] != 1 && data[IconTypeLowByte] != 2))
        return nullptr;
    for (TIconTypeField field : { TIconTypeField::AsStored, TIconTypeField::LowByteAsIcon })
        if (const TEntry* entry = Find({ data, size, field }))
            if (std::shared_ptr<const TIconImage> image = entry->Image.lock())
                return image;
    return nullptr;
}

// A new entry for bytes that no entry holds, icon its first.
void TIconPool::Add(TIcon* icon, const TIconImageFacts& facts)
{
    auto entry = std::make_unique<TEntry>();
    entry->Pool = this;
    entry->Facts = facts;
    entry->First = icon;
    FEntries.insert(entry.get());
    icon->FSource.Entry = entry.release();
}

void TIconPool::Join(TEntry* entry, TIcon* icon)
{
    TIcon::TSource& source = icon->FSource;
    source.Entry = entry;
    source.Next = entry->First;
    entry->First->FSource.Previous = icon;
    entry->First = icon;
}

void TIconPool::Leave(TIcon* icon)
{
    TIcon::TSource& source = icon->FSource;
    TEntry* entry = source.Entry;
    if (source.Previous == nullptr && source.Next == nullptr) {
        // The last icon of its bytes: they find the entry for the last time.
        FEntries.erase(entry);
        delete entry;
        return;
    }
    if (source.Previous != nullptr)
        source.Previous->FSource.Next = source.Next;
    else
        entry->First = source.Next;
    if (source.Next != nullptr)
        source.Next->FSource.Previous = source.Previous;
}

namespace {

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
    if (FSource.Entry != nullptr)
        FSource.Entry->Pool->Leave(this);
    FSource = {};
}

void TIcon::ForgetBytes()
{
    if (!FImage && FSource.Data != nullptr)
        static_cast<void>(DecodedWhenDrawn());
    Withdraw();
}

// Bytes that an icon of the pool was read from in the same way are not decoded again: they
// give the same image, which is shared where one is held. Any other bytes are decoded, which
// checks them, and their image is kept as pixels says.
void TIcon::LoadFromMemory(
    const uint8_t* data, size_t size, TIconTypeField typeField, TIconPixels pixels, TIconPool* pool)
{
    if (data == nullptr || size == 0)
        throw EInvalidGraphic("Invalid icon image: the data is empty");
    const TIconPool::TBytes bytes { data, size, typeField };
    TIconPool::TEntry* found = pool != nullptr ? pool->Find(bytes) : nullptr;
    const bool known = found != nullptr;
    std::shared_ptr<const TIconImage> image = known ? found->Image.lock() : nullptr;
    TIconImageFacts facts = known ? found->Facts : TIconImageFacts {};
    bool copied = false;
    if (!known && pixels == TIconPixels::WhenDrawn)
        facts = CheckSelected(data, size, typeField, copied);
    else if (!known || (!image && pixels == TIconPixels::Keep)) {
        std::shared_ptr<TIconImage> decoded
            = DecodeSelected(data, size, typeField, std::make_shared<TIconImage>(), copied);
        facts = *decoded;
        image = std::move(decoded);
    }
    // The icon's own entry may go as it leaves it.
    if (found != nullptr && found == FSource.Entry && found->First == this && FSource.Next == nullptr)
        found = nullptr;
    Withdraw();
    // Pixels decoded only to check the bytes go now; pixels another icon holds are shared.
    FImage = pixels == TIconPixels::Keep || known ? image : nullptr;
    FWidth = facts.Width;
    FHeight = facts.Height;
    FSource.Data = data;
    FSource.Size = size;
    FSource.TypeField = typeField;
    // An image read from a copy may differ from the one that the bytes give as they are: it
    // is not shared, and one that waits to be drawn is read from the bytes again then.
    if (copied) {
        if (FImage)
            FSource = {};
        return;
    }
    if (pool == nullptr)
        return;
    if (found != nullptr) {
        TIconPool::Join(found, this);
    } else
        pool->Add(this, facts);
    if (FImage && FSource.Entry->Image.expired())
        FSource.Entry->Image = FImage;
}

bool TIcon::CheckedFacts(const uint8_t* data, size_t size, TIconImageFacts& facts) const
{
    const TSource& source = FSource;
    if (source.Entry == nullptr || size != source.Size || size <= IconTypeLowByte
        || (data[IconTypeLowByte] != 1 && data[IconTypeLowByte] != 2))
        return false;
    if (source.TypeField == TIconTypeField::AsStored && source.Data[IconTypeLowByte] != data[IconTypeLowByte])
        return false;
    if (!SameBytes(source.Data, data, size))
        return false;
    facts = source.Entry->Facts;
    return true;
}

HICON TIcon::DecodedWhenDrawn() const
{
    if (FSource.Data == nullptr)
        return nullptr;
    if (FSource.Entry != nullptr)
        FImage = FSource.Entry->Image.lock();
    if (!FImage) {
        bool copied = false;
        std::shared_ptr<const TIconImage> image = DecodeSelected(
            FSource.Data, FSource.Size, FSource.TypeField, std::make_shared<TIconImage>(), copied);
        FImage = image;
        if (FSource.Entry != nullptr && FSource.Entry->Image.expired())
            FSource.Entry->Image = FImage;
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
