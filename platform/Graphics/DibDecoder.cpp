#include "platform/Graphics/DibDecoder.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/PixelOps.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vcl {

namespace {

constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;

// The bytes of the image, after its directory entry was checked against the data.
struct TImageBytes {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

// A colour channel of a BI_BITFIELDS mask, widened to 8 bits by repeating its bits.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;

    explicit TChannel(uint32_t mask)
        : Mask(mask)
    {
        if (mask == 0)
            return;
        while (!((mask >> Shift) & 1))
            ++Shift;
        while (Shift + Bits < 32 && ((mask >> (Shift + Bits)) & 1))
            ++Bits;
    }

    uint32_t Extract(uint32_t value) const
    {
        if (Bits == 0)
            return 0;
        uint32_t v = (value & Mask) >> Shift;
        if (Bits >= 8)
            return (v >> (Bits - 8)) & 0xFF;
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
    size_t MasksSize = 0;
    size_t PaletteOffset = 0;
    size_t PaletteEntries = 0;
    size_t PaletteEntrySize = 4;
    size_t XorOffset = 0;
    size_t XorStride = 0;
    size_t AndOffset = 0;
    size_t AndStride = 0;
    uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0;
};

TBmpLayout ReadBmpLayout(const TImageBytes& bytes)
{
    if (bytes.Size < 4)
        InvalidIconImage(
            Format("cut short: the BMP header needs at least 4 bytes, the image holds %zu", bytes.Size));
    TBmpLayout layout;
    uint32_t headerSize = ReadLE32(bytes.Data);
    int64_t width = 0, height = 0;
    uint32_t colorsUsed = 0;
    if (headerSize == 12) {
        if (bytes.Size < 12)
            InvalidIconImage(
                Format("cut short: the BMP header needs 12 bytes, the image holds %zu", bytes.Size));
        layout.Core = true;
        width = ReadLE16(bytes.Data + 4);
        height = ReadLE16(bytes.Data + 6);
        layout.BitCount = ReadLE16(bytes.Data + 10);
        layout.PaletteEntrySize = 3;
    } else if (headerSize >= 40) {
        if (bytes.Size < headerSize)
            InvalidIconImage(Format(
                "cut short: the BMP header needs %u bytes, the image holds %zu", headerSize, bytes.Size));
        width = ReadLES32(bytes.Data + 4);
        height = ReadLES32(bytes.Data + 8);
        layout.BitCount = ReadLE16(bytes.Data + 14);
        layout.Compression = ReadLE32(bytes.Data + 16);
        colorsUsed = ReadLE32(bytes.Data + 32);
    } else {
        InvalidIconImage(Format("bad BMP header size %u", headerSize));
    }
    layout.HeaderSize = headerSize;

    // The BMP height covers the XOR rows and the AND rows; icons are stored bottom-up.
    if (height < 0)
        InvalidIconImage(
            Format("bad BMP height %lld (icon images are stored bottom-up)", static_cast<long long>(height)));
    CheckIconDimensions(width, height / 2, "BMP");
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
        InvalidIconImage(Format("unsupported bit depth %d", layout.BitCount));
    }
    if (layout.Compression == BiBitfields && (layout.BitCount == 16 || layout.BitCount == 32)) {
        if (headerSize == 40) {
            layout.MasksSize = 12;
            if (bytes.Size < headerSize + layout.MasksSize)
                InvalidIconImage("cut short: the BMP colour masks lie beyond the image");
            layout.RedMask = ReadLE32(bytes.Data + 40);
            layout.GreenMask = ReadLE32(bytes.Data + 44);
            layout.BlueMask = ReadLE32(bytes.Data + 48);
        } else if (headerSize >= 52) {
            layout.RedMask = ReadLE32(bytes.Data + 40);
            layout.GreenMask = ReadLE32(bytes.Data + 44);
            layout.BlueMask = ReadLE32(bytes.Data + 48);
        } else {
            InvalidIconImage(Format("bad BMP header size %u for colour masks", headerSize));
        }
    } else if (layout.Compression != BiRgb) {
        InvalidIconImage(Format(
            "unsupported BMP compression %u with %d bits per pixel", layout.Compression, layout.BitCount));
    }

    if (layout.BitCount <= 8)
        layout.PaletteEntries = colorsUsed != 0 ? colorsUsed : size_t(1) << layout.BitCount;
    else
        layout.PaletteEntries = colorsUsed;
    // At most 256 entries count as the palette, so that a huge colour count cannot push the
    // pixels out of reach.
    layout.PaletteEntries = std::min<size_t>(layout.PaletteEntries, 256);
    if (layout.Core && layout.BitCount > 8)
        layout.PaletteEntries = 0;

    uint64_t xorStride = (uint64_t(layout.Width) * uint64_t(layout.BitCount) + 31) / 32 * 4;
    uint64_t andStride = (uint64_t(layout.Width) + 31) / 32 * 4;
    uint64_t paletteOffset = uint64_t(headerSize) + layout.MasksSize;
    uint64_t xorOffset = paletteOffset + layout.PaletteEntries * layout.PaletteEntrySize;
    uint64_t andOffset = xorOffset + xorStride * uint64_t(layout.Height);
    uint64_t end = andOffset + andStride * uint64_t(layout.Height);
    if (end > bytes.Size)
        InvalidIconImage(Format("cut short: a %d x %d image of %d bits needs %llu bytes, the entry holds %zu",
            layout.Width, layout.Height, layout.BitCount, static_cast<unsigned long long>(end), bytes.Size));
    layout.PaletteOffset = size_t(paletteOffset);
    layout.XorOffset = size_t(xorOffset);
    layout.XorStride = size_t(xorStride);
    layout.AndOffset = size_t(andOffset);
    layout.AndStride = size_t(andStride);
    return layout;
}

// The palette as 0x00RRGGBB, always 256 entries; indexes beyond the file's palette are black.
struct TPalette {
    uint32_t Colors[256];
};

TPalette ReadPalette(const TImageBytes& bytes, const TBmpLayout& layout)
{
    TPalette palette;
    const uint8_t* p = bytes.Data + layout.PaletteOffset;
    for (size_t i = 0; i < layout.PaletteEntries; ++i, p += layout.PaletteEntrySize)
        palette.Colors[i] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    std::fill(palette.Colors + layout.PaletteEntries, palette.Colors + 256, 0u);
    return palette;
}

bool StandardMasks(const TBmpLayout& layout)
{
    return layout.Compression == BiRgb
        || (layout.RedMask == 0xFF0000u && layout.GreenMask == 0x00FF00u && layout.BlueMask == 0x0000FFu);
}

// One XOR row of 32 bits per pixel laid out as 0xAARRGGBB, the common case, which on a
// little-endian machine is the file's bytes as they are.
void ReadArgbRow(const uint8_t* row, uint32_t* out, size_t width)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, row, width * sizeof(uint32_t));
    } else {
        for (size_t x = 0; x < width; ++x)
            out[x] = ReadLE32(row + x * 4);
    }
}

// Reads the XOR rows into 0xAARRGGBB pixels, rows top-down, into pixels that are then
// written in full; the alpha byte is the file's only for 32 bits per pixel, 0 otherwise.
TPixelBuffer ReadXorPixels(const TImageBytes& bytes, const TBmpLayout& layout)
{
    const size_t width = size_t(layout.Width);
    TPixelBuffer pixels(width * size_t(layout.Height));
    TPalette palette;
    if (layout.BitCount <= 8)
        palette = ReadPalette(bytes, layout);
    bool bitfields = layout.Compression == BiBitfields;
    TChannel red(bitfields ? layout.RedMask : (layout.BitCount == 16 ? 0x7C00u : 0xFF0000u));
    TChannel green(bitfields ? layout.GreenMask : (layout.BitCount == 16 ? 0x03E0u : 0x00FF00u));
    TChannel blue(bitfields ? layout.BlueMask : (layout.BitCount == 16 ? 0x001Fu : 0x0000FFu));
    const bool standard = StandardMasks(layout);

    for (int y = 0; y < layout.Height; ++y) {
        const uint8_t* row = bytes.Data + layout.XorOffset + size_t(layout.Height - 1 - y) * layout.XorStride;
        uint32_t* out = pixels.data() + size_t(y) * width;
        switch (layout.BitCount) {
        case 1:
            pixel::ExpandBits(row, out, width, palette.Colors[0], palette.Colors[1]);
            break;
        case 4:
            pixel::ExpandNibbles(row, out, width, palette.Colors);
            break;
        case 8:
            pixel::ExpandBytes(row, out, width, palette.Colors);
            break;
        case 16:
            for (size_t x = 0; x < width; ++x) {
                uint32_t v = ReadLE16(row + x * 2);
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
                uint32_t v = ReadLE32(row + x * 4);
                out[x]
                    = (v & 0xFF000000u) | (red.Extract(v) << 16) | (green.Extract(v) << 8) | blue.Extract(v);
            }
            break;
        }
    }
    return pixels;
}

// The AND rows folded into the XOR colours (whose top byte is 0): 0xFF where the bit is 0.
void FoldAndMask(const TImageBytes& bytes, const TBmpLayout& layout, TPixelBuffer& pixels)
{
    const size_t width = size_t(layout.Width);
    for (int y = 0; y < layout.Height; ++y) {
        const uint8_t* row = bytes.Data + layout.AndOffset + size_t(layout.Height - 1 - y) * layout.AndStride;
        pixel::OrWhereUnset(row, pixels.data() + size_t(y) * width, width, pixel::Opaque);
    }
}

// The XOR rows of a 32-bit image laid out as 0xAARRGGBB, premultiplied into pixels as they
// are read, and the spans of the rows found meanwhile; false, with pixels and groups to be
// written anew, when no alpha byte is set.
bool ReadPremultipliedRows(const TImageBytes& bytes, const TBmpLayout& layout, TPixelBuffer& pixels,
    std::vector<TIconRowGroups>& groups)
{
    constexpr size_t BlockRows = 64;
    const size_t width = size_t(layout.Width), height = size_t(layout.Height);
    const size_t words = (width + IconSpanGroup * 64 - 1) / (IconSpanGroup * 64);
    uint64_t nonzero[BlockRows * IconGroupWords], opaque[BlockRows * IconGroupWords];
    bool alpha = false;
    for (size_t y = 0; y < height; y += BlockRows) {
        const size_t rows = std::min(BlockRows, height - y);
        const uint8_t* last = bytes.Data + layout.XorOffset + (height - 1 - y) * layout.XorStride;
        alpha |= pixel::PremultiplyClassifyRowsLE(last, -ptrdiff_t(layout.XorStride),
            pixels.data() + y * width, width, rows, nonzero, opaque, words);
        for (size_t r = 0; r < rows; ++r)
            groups[y + r] = words == 1 ? RowGroupsOfWord(nonzero[r], opaque[r], width)
                                       : RowGroupsOf(nonzero + r * words, opaque + r * words, words, width);
    }
    return alpha;
}

} // namespace

TDecodedIcon DecodeDib(const uint8_t* data, size_t size)
{
    const TImageBytes bytes { data, size };
    const TBmpLayout layout = ReadBmpLayout(bytes);
    TDecodedIcon image;
    image.Width = layout.Width;
    image.Height = layout.Height;
    image.BitCount = layout.BitCount;
    // A 32-bit image is drawn by its alpha once any alpha byte is set; with all alpha bytes 0
    // it is an old-style image whose AND mask says where the background shows. With the
    // standard layout the rows are premultiplied as they are read, the alpha bytes looked at
    // meanwhile; an image without alpha is then read once more as it is.
    if (layout.BitCount == 32 && StandardMasks(layout) && std::endian::native == std::endian::little) {
        image.Pixels = TPixelBuffer(size_t(layout.Width) * size_t(layout.Height));
        image.Groups.resize(size_t(layout.Height));
        if (ReadPremultipliedRows(bytes, layout, image.Pixels, image.Groups)) {
            image.Alpha = image.Premultiplied = true;
            return image;
        }
        image.Groups.clear();
        image.Groups.shrink_to_fit();
        image.Pixels = ReadXorPixels(bytes, layout);
        FoldAndMask(bytes, layout, image.Pixels);
        return image;
    }
    image.Pixels = ReadXorPixels(bytes, layout);
    image.Alpha = layout.BitCount == 32 && pixel::AnyAlpha(image.Pixels.data(), image.Pixels.size());
    if (!image.Alpha)
        FoldAndMask(bytes, layout, image.Pixels);
    return image;
}

} // namespace vcl
