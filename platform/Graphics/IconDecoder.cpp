/*
 * Turns the bytes of an icon or cursor file into one TIconImage. ReadIconDirectory checks the
 * header and lists the entries, SelectFrom picks the entry nearest 32 x 32, and DecodeFrom cuts
 * out its bytes and sends them down the PNG or the BMP path. Both paths end in one of two pixel
 * forms: alpha images hold premultiplied colours, the straight ones and sorted pixel groups, while
 * masked images hold opaque colours and a mask. Bounds are tested before pixels are read, so the
 * row readers index without tests of their own. Bad input ends in EInvalidGraphic, thrown through
 * Fail.
 */
#include "platform/Graphics/IconDecoder.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/PixelOps.h"
#include "platform/Graphics/PngCodec.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace vcl {

namespace {

constexpr size_t DirectoryHeaderSize = 6;
constexpr size_t DirectoryEntrySize = 16;
constexpr uint8_t PngSignature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;

// Being noreturn, it lets the checks below stand as plain statements: the code after a failed test
// can rely on the condition it tested.
[[noreturn]] void Fail(const std::string& what)
{
    throw EInvalidGraphic("Invalid icon image: " + what);
}

// Put together byte by byte because the file is little-endian and its fields may lie at any
// address; a cast to a wider pointer would depend on the machine's byte order and alignment.
uint16_t ReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Keeps the sign of the BMP width and height, so that 0xFFFFFFE0 arrives as -32 and is rejected
// instead of passing for a huge size.
int32_t ReadS32(const uint8_t* p)
{
    return static_cast<int32_t>(ReadU32(p));
}

// The bytes of one image as its directory entry places them, after checking that they lie
// inside the data.
struct TImageBytes {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

bool EntryInside(const TIconDirEntry& entry, size_t size)
{
    // Compares the size with what remains after the offset instead of adding the two: offset
    // 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits and pass. The first test keeps the
    // subtraction from going below zero.
    return entry.Offset <= size && entry.Size <= size - entry.Offset;
}

TImageBytes EntryBytes(const TIconDirEntry& entry, int index, const uint8_t* data, size_t size)
{
    if (!EntryInside(entry, size))
        Fail(Format("cut short: image %d claims bytes %u to %llu, but the data holds %zu", index,
            entry.Offset, static_cast<unsigned long long>(entry.Offset) + entry.Size, size));
    if (entry.Size == 0)
        Fail(Format("image %d is empty", index));
    // The pointer is borrowed from the caller's data, which must outlive the result.
    return { data + entry.Offset, entry.Size };
}

bool IsPng(const TImageBytes& bytes)
{
    // The size is tested first, so that memcmp does not read past the end of a very short image.
    return bytes.Size >= sizeof PngSignature
        && std::memcmp(bytes.Data, PngSignature, sizeof PngSignature) == 0;
}

// The bit count that breaks ties between images of the same size: biBitCount of the BMP
// header, 32 for a PNG, 0 when the entry's bytes cannot be read.
int EntryBitCount(const TIconDirEntry& entry, const uint8_t* data, size_t size)
{
    // An unreadable entry counts as 0 bits instead of failing, so that one bad entry does not keep
    // SelectFrom from choosing another.
    if (!EntryInside(entry, size))
        return 0;
    TImageBytes bytes { data + entry.Offset, entry.Size };
    if (IsPng(bytes))
        return 32;
    // The 12-byte header has 16-bit sizes, which puts its bit count at offset 10; the longer
    // headers have it at offset 14.
    if (bytes.Size >= 12 && ReadU32(bytes.Data) == 12)
        return ReadU16(bytes.Data + 10);
    if (bytes.Size >= 16)
        return ReadU16(bytes.Data + 14);
    return 0;
}

void CheckDimensions(int64_t width, int64_t height, const char* kind)
{
    // Takes 64-bit values so that sizes of either sign reach the test and the message unchanged.
    // On the BMP path it runs before the strides are computed and the pixel buffers allocated,
    // which bounds both.
    if (width <= 0 || height <= 0)
        Fail(Format(
            "bad %s size %lld x %lld", kind, static_cast<long long>(width), static_cast<long long>(height)));
    if (width > MaxIconDimension || height > MaxIconDimension)
        Fail(Format("%s image of %lld x %lld is larger than the limit of %d x %d", kind,
            static_cast<long long>(width), static_cast<long long>(height), MaxIconDimension,
            MaxIconDimension));
}

// 0 for a group of pixels all clear, 1 for one all opaque, 2 for any other.
size_t GroupKindOf(const uint32_t* pixels)
{
    // The SSE2 branch loads exactly two registers of four pixels, so another group size would need
    // that branch rewritten.
    static_assert(pixel::GroupSize == 8);
#if defined(__SSE2__)
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4));
    // Shifting by 24 leaves just the alpha bytes. If their OR is 0, all eight are clear; if their
    // AND is 0xFF, all eight are opaque. One pass therefore answers both questions without a
    // branch per pixel.
    const __m128i any = _mm_srli_epi32(_mm_or_si128(first, second), 24);
    const __m128i all = _mm_srli_epi32(_mm_and_si128(first, second), 24);
    const bool clear = _mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xFFFF;
    const bool opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(all, _mm_set1_epi32(0xFF))) == 0xFFFF;
#else
    uint32_t allBits = 0xFFFFFFFFu, anyBits = 0;
    for (size_t k = 0; k < pixel::GroupSize; ++k) {
        allBits &= pixels[k];
        anyBits |= pixels[k];
    }
    const bool clear = (anyBits >> 24) == 0, opaque = (allBits >> 24) == 0xFF;
#endif
    // Clear gives 0 * 2 = 0, opaque gives 1 * (2 - 1) = 1, and anything else 1 * 2 = 2.
    return size_t(!clear) * (2 - size_t(opaque));
}

// Sorts the groups of eight pixels by kind: their kinds found and counted once, so that each
// group then goes straight to its place in the one list.
void SetPixelGroups(TIconImage& image)
{
    constexpr size_t Group = pixel::GroupSize;
    const size_t count = image.Colors.size();
    // A group is always eight whole pixels, so a smaller image, such as 2 x 2, gets no groups at
    // all.
    if (count < Group)
        return;
    const size_t groups = (count + Group - 1) / Group;
    // The last group is moved back to end at the last pixel instead of running past it. With 20
    // pixels the three groups start at 0, 8 and 12, so pixels 12 to 15 belong to two groups, and
    // code that walks the list must allow for that.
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
    // The counts fix where each kind begins: clear groups first, then opaque ones, then those to
    // blend. With 2 clear and 3 opaque groups the outputs start at 0, 2 and 5. Within a kind the
    // groups stay in ascending order.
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

void SetAlphaPixels(TIconImage& image, std::vector<uint32_t> straight)
{
    image.Alpha = true;
    image.Colors.resize(straight.size());
    // The order matters: premultiplying reads the straight pixels before they are moved away, and
    // the grouping afterwards reads the finished Colors. The straight copy is kept because
    // premultiplying rounds, and StraightArgb could not get the exact values back from Colors.
    pixel::PremultiplyWidest(straight.data(), image.Colors.data(), straight.size());
    image.Straight = std::move(straight);
    SetPixelGroups(image);
}

void DecodePngImage(const TImageBytes& bytes, TIconImage& image)
{
    TPngPixels png;
    try {
        png = DecodePng(bytes.Data, bytes.Size, MaxIconDimension);
    } catch (const EInvalidGraphic& error) {
        // Thrown again through Fail, so that a PNG error carries the same "Invalid icon image"
        // prefix as the others.
        Fail(error.Message());
    }
    CheckDimensions(png.Width, png.Height, "PNG");
    image.Width = png.Width;
    image.Height = png.Height;
    // Set to 32 whatever the PNG stores, in agreement with what EntryBitCount reports when images
    // are compared.
    image.BitCount = 32;
    image.Png = true;
    SetAlphaPixels(image, std::move(png.Argb));
}

// A colour channel of a BI_BITFIELDS mask, widened to 8 bits by repeating its bits.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;

    explicit TChannel(uint32_t mask)
        : Mask(mask)
    {
        // A zero mask leaves Bits at 0 and has to return here, because the search for the lowest
        // set bit would not end.
        if (mask == 0)
            return;
        while (!((mask >> Shift) & 1))
            ++Shift;
        // The limit of 32 comes first in the condition: for a mask that reaches the top bit, such
        // as 0xFF000000, the next shift would be by 32, which is undefined.
        while (Shift + Bits < 32 && ((mask >> (Shift + Bits)) & 1))
            ++Bits;
    }

    uint32_t Extract(uint32_t value) const
    {
        // Without this return, the loop below would add 0 to filled for ever.
        if (Bits == 0)
            return 0;
        uint32_t v = (value & Mask) >> Shift;
        // A wide channel keeps its top eight bits: of ten bits, the lower two are dropped.
        if (Bits >= 8)
            return (v >> (Bits - 8)) & 0xFF;
        // Repeating the bits maps the full range onto 0 to 255. A 5-bit 22 becomes 22 * 32 + 22 =
        // 726 after two rounds, with 10 bits filled, and 726 >> 2 = 181; likewise 31 becomes 255,
        // where a plain shift would stop at 248.
        uint32_t wide = 0;
        int filled = 0;
        for (; filled < 8; filled += Bits)
            wide = (wide << Bits) | v;
        return (wide >> (filled - 8)) & 0xFF;
    }
};

// The layout of a BMP-based image: header, palette, XOR rows and AND rows, bottom-up.
struct TBmpLayout {
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    uint32_t Compression = BiRgb;
    bool Core = false;
    size_t HeaderSize = 0;
    // 12 when colour masks follow a 40-byte header; 0 otherwise, also for longer headers, which
    // hold the masks inside themselves.
    size_t MasksSize = 0;
    size_t PaletteOffset = 0;
    size_t PaletteEntries = 0;
    // In bytes: 4 normally, 3 after the 12-byte header, whose palette has no padding byte.
    size_t PaletteEntrySize = 4;
    size_t XorOffset = 0;
    // Bytes from one row to the next, padded to a multiple of four; the same holds for AndStride.
    size_t XorStride = 0;
    size_t AndOffset = 0;
    size_t AndStride = 0;
    // Filled in for BI_BITFIELDS images; they stay 0 for the others, where ReadXorPixels supplies
    // the fixed layouts.
    uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0;
};

TBmpLayout ReadBmpLayout(const TImageBytes& bytes)
{
    // The first four bytes give the header's own size, and that size decides which fields may be
    // read next.
    if (bytes.Size < 4)
        Fail(Format("cut short: the BMP header needs at least 4 bytes, the image holds %zu", bytes.Size));
    TBmpLayout layout;
    uint32_t headerSize = ReadU32(bytes.Data);
    int64_t width = 0, height = 0;
    uint32_t colorsUsed = 0;
    if (headerSize == 12) {
        if (bytes.Size < 12)
            Fail(Format("cut short: the BMP header needs 12 bytes, the image holds %zu", bytes.Size));
        layout.Core = true;
        width = ReadU16(bytes.Data + 4);
        height = ReadU16(bytes.Data + 6);
        layout.BitCount = ReadU16(bytes.Data + 10);
        layout.PaletteEntrySize = 3;
    } else if (headerSize >= 40) {
        if (bytes.Size < headerSize)
            Fail(Format(
                "cut short: the BMP header needs %u bytes, the image holds %zu", headerSize, bytes.Size));
        width = ReadS32(bytes.Data + 4);
        height = ReadS32(bytes.Data + 8);
        layout.BitCount = ReadU16(bytes.Data + 14);
        layout.Compression = ReadU32(bytes.Data + 16);
        colorsUsed = ReadU32(bytes.Data + 32);
    } else {
        Fail(Format("bad BMP header size %u", headerSize));
    }
    layout.HeaderSize = headerSize;

    // The BMP height covers the XOR rows and the AND rows; icons are stored bottom-up.
    if (height < 0)
        Fail(
            Format("bad BMP height %lld (icon images are stored bottom-up)", static_cast<long long>(height)));
    // Half the stored height is the picture: 64 means 32 rows of colour and 32 of mask. A stored
    // height of 1 halves to 0 and is rejected here.
    CheckDimensions(width, height / 2, "BMP");
    layout.Width = static_cast<int>(width);
    layout.Height = static_cast<int>(height / 2);

    switch (layout.BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        Fail(Format("unsupported bit depth %d", layout.BitCount));
    }
    // BI_BITFIELDS with any other bit depth falls through to the compression test below and is
    // refused there.
    if (layout.Compression == BiBitfields && (layout.BitCount == 16 || layout.BitCount == 32)) {
        // The masks sit at offset 40 in both cases, but after a 40-byte header they are extra data
        // that pushes the palette back by 12 bytes. Header sizes from 41 to 51 are refused, as the
        // three masks would lie partly outside the header.
        if (headerSize == 40) {
            layout.MasksSize = 12;
            if (bytes.Size < headerSize + layout.MasksSize)
                Fail("cut short: the BMP colour masks lie beyond the image");
            layout.RedMask = ReadU32(bytes.Data + 40);
            layout.GreenMask = ReadU32(bytes.Data + 44);
            layout.BlueMask = ReadU32(bytes.Data + 48);
        } else if (headerSize >= 52) {
            layout.RedMask = ReadU32(bytes.Data + 40);
            layout.GreenMask = ReadU32(bytes.Data + 44);
            layout.BlueMask = ReadU32(bytes.Data + 48);
        } else {
            Fail(Format("bad BMP header size %u for colour masks", headerSize));
        }
    } else if (layout.Compression != BiRgb) {
        Fail(Format(
            "unsupported BMP compression %u with %d bits per pixel", layout.Compression, layout.BitCount));
    }

    // A colour count of 0 means the full palette, 16 entries for 4 bits. Above 8 bits the pixels
    // hold colours themselves, and the count matters just for finding where they start.
    if (layout.BitCount <= 8)
        layout.PaletteEntries = colorsUsed != 0 ? colorsUsed : size_t(1) << layout.BitCount;
    else
        layout.PaletteEntries = colorsUsed;
    // At most 256 entries count as the palette, so that a huge colour count cannot push the
    // pixels out of reach.
    layout.PaletteEntries = std::min<size_t>(layout.PaletteEntries, 256);
    if (layout.Core && layout.BitCount > 8)
        layout.PaletteEntries = 0;

    // Rows are rounded up to whole 32-bit words. A width of 33 at 4 bits is 132 bits, hence 5
    // words or 20 bytes; its mask row of 33 bits takes 2 words or 8 bytes.
    uint64_t xorStride = (uint64_t(layout.Width) * uint64_t(layout.BitCount) + 31) / 32 * 4;
    uint64_t andStride = (uint64_t(layout.Width) + 31) / 32 * 4;
    // The offsets are summed in 64 bits and narrowed to size_t after the test against the image's
    // size, so they cannot wrap. For 32 x 32 at 4 bits: 40 for the header, plus 64 of palette, 512
    // of colour rows and 128 of mask rows, makes 744 bytes. The mask rows must be present even if
    // the image turns out to have alpha.
    uint64_t paletteOffset = uint64_t(headerSize) + layout.MasksSize;
    uint64_t xorOffset = paletteOffset + layout.PaletteEntries * layout.PaletteEntrySize;
    uint64_t andOffset = xorOffset + xorStride * uint64_t(layout.Height);
    uint64_t end = andOffset + andStride * uint64_t(layout.Height);
    if (end > bytes.Size)
        Fail(Format("cut short: a %d x %d image of %d bits needs %llu bytes, the entry holds %zu",
            layout.Width, layout.Height, layout.BitCount, static_cast<unsigned long long>(end), bytes.Size));
    layout.PaletteOffset = size_t(paletteOffset);
    layout.XorOffset = size_t(xorOffset);
    layout.XorStride = size_t(xorStride);
    layout.AndOffset = size_t(andOffset);
    layout.AndStride = size_t(andStride);
    return layout;
}

// The palette as 0x00RRGGBB, always 256 entries; indexes beyond the file's palette are black.
std::vector<uint32_t> ReadPalette(const TImageBytes& bytes, const TBmpLayout& layout)
{
    std::vector<uint32_t> palette(256, 0);
    // Entries are stored blue first; a fourth byte, where there is one, is skipped.
    const uint8_t* p = bytes.Data + layout.PaletteOffset;
    for (size_t i = 0; i < layout.PaletteEntries; ++i, p += layout.PaletteEntrySize)
        palette[i] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    return palette;
}

bool StandardMasks(const TBmpLayout& layout)
{
    // The answer is used for 32 bits per pixel, where BI_RGB and these three masks describe the
    // same byte order and the row can be taken over whole.
    return layout.Compression == BiRgb
        || (layout.RedMask == 0xFF0000u && layout.GreenMask == 0x00FF00u && layout.BlueMask == 0x0000FFu);
}

// One XOR row of a palette image, whose indexes are bits bits wide, most significant first.
template <int Bits>
void ReadIndexedRow(const uint8_t* row, uint32_t* out, size_t width, const uint32_t* palette)
{
    constexpr int PerByte = 8 / Bits;
    constexpr uint32_t IndexMask = (1u << Bits) - 1;
    for (size_t x = 0; x < width; ++x) {
        // The leftmost pixel is in the highest bits. With 4 bits, pixel 0 is shifted by 4 and
        // pixel 1 by 0; with 1 bit, pixel 5 is shifted by 2.
        const int shift = (PerByte - 1 - int(x % PerByte)) * Bits;
        out[x] = palette[(row[x / PerByte] >> shift) & IndexMask];
    }
}

// One XOR row of 32 bits per pixel laid out as 0xAARRGGBB, the common case, which on a
// little-endian machine is the file's bytes as they are.
void ReadArgbRow(const uint8_t* row, uint32_t* out, size_t width)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, row, width * sizeof(uint32_t));
    } else {
        for (size_t x = 0; x < width; ++x)
            out[x] = ReadU32(row + x * 4);
    }
}

// Reads the XOR rows into 0xAARRGGBB pixels, rows top-down; the alpha byte is the file's
// only for 32 bits per pixel, 0 otherwise.
std::vector<uint32_t> ReadXorPixels(const TImageBytes& bytes, const TBmpLayout& layout)
{
    const size_t width = size_t(layout.Width);
    std::vector<uint32_t> pixels(width * size_t(layout.Height));
    std::vector<uint32_t> palette;
    if (layout.BitCount <= 8)
        palette = ReadPalette(bytes, layout);
    bool bitfields = layout.Compression == BiBitfields;
    // Without masks in the file, 16-bit pixels have five bits per channel, hence 0x7C00, 0x03E0
    // and 0x001F. The channels are built once before the loop, since each constructor scans its
    // mask.
    TChannel red(bitfields ? layout.RedMask : (layout.BitCount == 16 ? 0x7C00u : 0xFF0000u));
    TChannel green(bitfields ? layout.GreenMask : (layout.BitCount == 16 ? 0x03E0u : 0x00FF00u));
    TChannel blue(bitfields ? layout.BlueMask : (layout.BitCount == 16 ? 0x001Fu : 0x0000FFu));
    const bool standard = StandardMasks(layout);

    for (int y = 0; y < layout.Height; ++y) {
        // Turns the picture the right way up: output row 0 of a 32-row image is read from stored
        // row 31.
        const uint8_t* row = bytes.Data + layout.XorOffset + size_t(layout.Height - 1 - y) * layout.XorStride;
        uint32_t* out = pixels.data() + size_t(y) * width;
        switch (layout.BitCount) {
        case 1:
            ReadIndexedRow<1>(row, out, width, palette.data());
            break;
        case 4:
            ReadIndexedRow<4>(row, out, width, palette.data());
            break;
        case 8:
            ReadIndexedRow<8>(row, out, width, palette.data());
            break;
        case 16:
            for (size_t x = 0; x < width; ++x) {
                uint32_t v = ReadU16(row + x * 2);
                out[x] = (red.Extract(v) << 16) | (green.Extract(v) << 8) | blue.Extract(v);
            }
            break;
        case 24:
            for (size_t x = 0; x < width; ++x) {
                const uint8_t* p = row + x * 3;
                out[x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            }
            break;
        case 32:
            if (standard) {
                ReadArgbRow(row, out, width);
                break;
            }
            for (size_t x = 0; x < width; ++x) {
                uint32_t v = ReadU32(row + x * 4);
                // The top byte is carried over as it is, whatever the masks say, because
                // DecodeBmpImage looks there for alpha.
                out[x]
                    = (v & 0xFF000000u) | (red.Extract(v) << 16) | (green.Extract(v) << 8) | blue.Extract(v);
            }
            break;
        }
    }
    return pixels;
}

// Whether any pixel has a non-zero alpha byte; an OR over all of them, which vectorises.
bool AnyAlpha(const std::vector<uint32_t>& pixels)
{
    uint32_t any = 0;
    size_t i = 0;
    for (; i + 8 <= pixels.size(); i += 8)
        for (size_t k = 0; k < 8; ++k)
            any |= pixels[i + k];
    for (; i < pixels.size(); ++i)
        any |= pixels[i];
    return (any >> 24) != 0;
}

// The XOR pixels become the colours in place; the AND rows give the mask.
void SetMaskedPixels(
    TIconImage& image, const TImageBytes& bytes, const TBmpLayout& layout, std::vector<uint32_t> xorPixels)
{
    const size_t width = size_t(layout.Width);
    image.Alpha = false;
    // The top byte is 0 in all pixels that come here: lower bit depths leave it so, and 32-bit
    // images arrive just when AnyAlpha found nothing.
    for (uint32_t& color : xorPixels)
        color |= pixel::Opaque;
    image.Colors = std::move(xorPixels);
    image.Mask.resize(image.Colors.size());
    for (int y = 0; y < layout.Height; ++y) {
        const uint8_t* row = bytes.Data + layout.AndOffset + size_t(layout.Height - 1 - y) * layout.AndStride;
        uint32_t* mask = image.Mask.data() + size_t(y) * width;
        for (size_t x = 0; x < width; ++x)
            mask[x] = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0x00FFFFFFu : 0;
    }
}

void DecodeBmpImage(const TImageBytes& bytes, TIconImage& image)
{
    // The layout comes first because it throws on any row that would lie outside the image, which
    // ReadXorPixels and SetMaskedPixels rely on.
    TBmpLayout layout = ReadBmpLayout(bytes);
    image.Width = layout.Width;
    image.Height = layout.Height;
    image.BitCount = layout.BitCount;
    std::vector<uint32_t> pixels = ReadXorPixels(bytes, layout);
    // A 32-bit image is drawn by its alpha once any alpha byte is set; with all alpha bytes 0
    // it is an old-style image whose AND mask says where the background shows.
    if (layout.BitCount == 32 && AnyAlpha(pixels))
        SetAlphaPixels(image, std::move(pixels));
    else
        SetMaskedPixels(image, bytes, layout, std::move(pixels));
}

int DistanceFrom32(const TIconDirEntry& entry)
{
    // Adds the differences of both sides, so 16 x 16 and 48 x 48 are equally far, at 32, and the
    // bit count has to decide between them.
    return std::abs(entry.Width - 32) + std::abs(entry.Height - 32);
}

} // namespace

std::vector<uint32_t> TIconImage::StraightArgb() const
{
    if (Alpha)
        return Straight;
    std::vector<uint32_t> argb(Colors.size());
    for (size_t i = 0; i < Colors.size(); ++i) {
        uint32_t color = Colors[i] & 0x00FFFFFFu;
        // Colour and mask combine in three ways: mask clear gives the opaque colour, mask set with
        // black gives a transparent pixel, and mask set with another colour would invert the
        // background. ARGB cannot express the last, so it becomes opaque black.
        if (Mask[i] == 0)
            argb[i] = 0xFF000000u | color;
        else
            argb[i] = color == 0 ? 0 : 0xFF000000u;
    }
    return argb;
}

bool TIconImage::Transparent(int x, int y) const
{
    // The position is not checked; x and y must lie inside Width and Height.
    size_t i = size_t(y) * size_t(Width) + size_t(x);
    if (Alpha)
        return (Colors[i] >> 24) == 0;
    // A masked pixel that inverts the background still changes it, so it does not count as
    // transparent, in agreement with StraightArgb.
    return Mask[i] != 0 && (Colors[i] & 0x00FFFFFFu) == 0;
}

TIconDirectory ReadIconDirectory(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0)
        Fail("the data is empty");
    if (size < DirectoryHeaderSize)
        Fail(Format("cut short: the header needs 6 bytes, the data holds %zu", size));
    uint16_t reserved = ReadU16(data);
    uint16_t type = ReadU16(data + 2);
    uint16_t count = ReadU16(data + 4);
    if (reserved != 0)
        Fail(Format("bad reserved field %u (must be 0)", reserved));
    if (type != 1 && type != 2)
        Fail(Format("bad type %u (1 is an icon, 2 a cursor)", type));
    if (count == 0)
        Fail("the directory holds no images");
    // Just the directory itself has to fit here. Where the images lie is tested when an entry is
    // used, so a file with one bad entry can still give its other images.
    size_t directoryEnd = DirectoryHeaderSize + size_t(count) * DirectoryEntrySize;
    if (directoryEnd > size)
        Fail(Format("cut short: the directory of %u images needs %zu bytes, the data holds %zu", count,
            directoryEnd, size));

    TIconDirectory directory;
    directory.Type = type;
    directory.Entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + DirectoryHeaderSize + i * DirectoryEntrySize;
        TIconDirEntry entry;
        // A byte cannot hold 256, so 0 stands for it.
        entry.Width = p[0] == 0 ? 256 : p[0];
        entry.Height = p[1] == 0 ? 256 : p[1];
        // Read for both types, but a hotspot in cursors alone; in icons these bytes have another
        // meaning, which is why DecodeFrom looks at the type before copying them.
        entry.HotspotX = ReadU16(p + 4);
        entry.HotspotY = ReadU16(p + 6);
        entry.Size = ReadU32(p + 8);
        entry.Offset = ReadU32(p + 12);
        directory.Entries.push_back(entry);
    }
    return directory;
}

int IconImageCount(const uint8_t* data, size_t size)
{
    return int(ReadIconDirectory(data, size).Entries.size());
}

namespace {

int SelectFrom(const TIconDirectory& directory, const uint8_t* data, size_t size)
{
    // Starting from entry 0 needs a directory with at least one, which ReadIconDirectory
    // guarantees.
    int best = 0;
    int bestDistance = DistanceFrom32(directory.Entries[0]);
    int bestBits = EntryBitCount(directory.Entries[0], data, size);
    for (size_t i = 1; i < directory.Entries.size(); ++i) {
        const TIconDirEntry& entry = directory.Entries[i];
        int distance = DistanceFrom32(entry);
        if (distance > bestDistance)
            continue;
        int bits = EntryBitCount(entry, data, size);
        // A nearer size wins whatever its depth; depth counts at equal distance, and a full tie
        // keeps the earlier entry. With 16 x 16 at 32 bits, 32 x 32 at 4 and 32 x 32 at 8, the
        // best moves from 0 to 1 to 2.
        if (distance < bestDistance || bits > bestBits) {
            best = int(i);
            bestDistance = distance;
            bestBits = bits;
        }
    }
    return best;
}

std::unique_ptr<TIconImage> DecodeFrom(
    const TIconDirectory& directory, const uint8_t* data, size_t size, int index)
{
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (index < 0 || size_t(index) >= directory.Entries.size())
        Fail(Format("no image %d in a directory of %zu", index, directory.Entries.size()));
    const TIconDirEntry& entry = directory.Entries[size_t(index)];
    TImageBytes bytes = EntryBytes(entry, index, data, size);

    auto image = std::make_unique<TIconImage>();
    image->Entry = index;
    if (directory.Type == 2) {
        image->HotspotX = entry.HotspotX;
        image->HotspotY = entry.HotspotY;
    }
    // The bytes decide the format, and the width and height come from the image's own header; the
    // sizes in the directory serve the selection alone.
    if (IsPng(bytes))
        DecodePngImage(bytes, *image);
    else
        DecodeBmpImage(bytes, *image);
    return image;
}

} // namespace

int SelectIconImage(const uint8_t* data, size_t size)
{
    return SelectFrom(ReadIconDirectory(data, size), data, size);
}

std::unique_ptr<TIconImage> DecodeIconImage(const uint8_t* data, size_t size)
{
    // Read once and used for both choosing and decoding, so the index is sure to fit the
    // directory.
    const TIconDirectory directory = ReadIconDirectory(data, size);
    return DecodeFrom(directory, data, size, SelectFrom(directory, data, size));
}

std::unique_ptr<TIconImage> DecodeIconImage(const uint8_t* data, size_t size, int index)
{
    return DecodeFrom(ReadIconDirectory(data, size), data, size, index);
}

} // namespace vcl
