#include "platform/Graphics/DibDecoder.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/BitmapInfo.h"
#include "platform/Graphics/PixelOps.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vcl {

namespace {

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

// The header of the image, its failures named as the icon's.
TBitmapInfo ReadImageInfo(const TImageBytes& bytes)
{
    try {
        return ReadBitmapInfo(bytes.Data, bytes.Size, TBitmapKind::IconImage, MaxIconDimension);
    } catch (const EInvalidGraphic& error) {
        InvalidIconImage(error.Message());
    }
}

// The palette as 0x00RRGGBB, always 256 entries; indexes beyond the file's palette are black.
struct TPalette {
    uint32_t Colors[256];
};

TPalette ReadPalette(const TImageBytes& bytes, const TBitmapInfo& info)
{
    TPalette palette;
    const uint8_t* p = bytes.Data + info.PaletteOffset;
    for (size_t i = 0; i < info.PaletteEntries; ++i, p += info.PaletteEntrySize)
        palette.Colors[i] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    std::fill(palette.Colors + info.PaletteEntries, palette.Colors + 256, 0u);
    return palette;
}

bool StandardMasks(const TBitmapInfo& info)
{
    return info.Compression == BiRgb
        || (info.RedMask == 0xFF0000u && info.GreenMask == 0x00FF00u && info.BlueMask == 0x0000FFu);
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
TPixelBuffer ReadXorPixels(const TImageBytes& bytes, const TBitmapInfo& info)
{
    const size_t width = size_t(info.Width);
    TPixelBuffer pixels(width * size_t(info.Height));
    TPalette palette;
    if (info.BitCount <= 8)
        palette = ReadPalette(bytes, info);
    bool bitfields = info.Compression == BiBitfields;
    TChannel red(bitfields ? info.RedMask : (info.BitCount == 16 ? 0x7C00u : 0xFF0000u));
    TChannel green(bitfields ? info.GreenMask : (info.BitCount == 16 ? 0x03E0u : 0x00FF00u));
    TChannel blue(bitfields ? info.BlueMask : (info.BitCount == 16 ? 0x001Fu : 0x0000FFu));
    const bool standard = StandardMasks(info);

    for (int y = 0; y < info.Height; ++y) {
        const uint8_t* row = bytes.Data + info.RowAt(size_t(y));
        uint32_t* out = pixels.data() + size_t(y) * width;
        switch (info.BitCount) {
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
void FoldAndMask(const TImageBytes& bytes, const TBitmapInfo& info, TPixelBuffer& pixels)
{
    const size_t width = size_t(info.Width);
    for (int y = 0; y < info.Height; ++y) {
        const uint8_t* row = bytes.Data + info.MaskRowAt(size_t(y));
        pixel::OrWhereUnset(row, pixels.data() + size_t(y) * width, width, pixel::Opaque);
    }
}

// The XOR rows of a 32-bit image laid out as 0xAARRGGBB, premultiplied into the image's pixels
// and classified as they are read; false, with pixels and classes to be written anew, when no
// alpha byte is set.
bool ReadPremultipliedRows(const TImageBytes& bytes, const TBitmapInfo& info, TDecodedIcon& image)
{
    const size_t width = size_t(info.Width), height = size_t(info.Height);
    const size_t words = ClassifiedWords(width);
    image.Pixels = TPixelBuffer(width * height);
    image.GroupBits.resize(2 * height * words);
    const uint8_t* last = bytes.Data + info.RowAt(0);
    return pixel::PremultiplyClassifyRowsLE(last, -ptrdiff_t(info.RowStride), image.Pixels.data(), width,
        height, image.GroupBits.data(), image.GroupBits.data() + height * words, words);
}

} // namespace

TDecodedIcon DecodeDib(const uint8_t* data, size_t size, TDecodedAlpha alpha)
{
    const TImageBytes bytes { data, size };
    const TBitmapInfo info = ReadImageInfo(bytes);
    TDecodedIcon image;
    image.Width = info.Width;
    image.Height = info.Height;
    image.BitCount = info.BitCount;
    // A 32-bit image is drawn by its alpha once any alpha byte is set; with all alpha bytes 0
    // it is an old-style image whose AND mask says where the background shows. With the
    // standard layout the rows are premultiplied as they are read, the alpha bytes looked at
    // meanwhile; an image without alpha is then read once more as it is.
    if (alpha == TDecodedAlpha::MayPremultiply && info.BitCount == 32 && StandardMasks(info)
        && std::endian::native == std::endian::little) {
        if (ReadPremultipliedRows(bytes, info, image)) {
            image.Alpha = image.Premultiplied = true;
            return image;
        }
        image.GroupBits = {};
        image.Pixels = ReadXorPixels(bytes, info);
        FoldAndMask(bytes, info, image.Pixels);
        return image;
    }
    image.Pixels = ReadXorPixels(bytes, info);
    image.Alpha = info.BitCount == 32 && pixel::AnyAlpha(image.Pixels.data(), image.Pixels.size());
    if (!image.Alpha)
        FoldAndMask(bytes, info, image.Pixels);
    return image;
}

} // namespace vcl
