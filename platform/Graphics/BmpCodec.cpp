/*
 * Decodes uncompressed bitmaps into opaque 32-bit pixels, top row first, and writes 24-bit bitmap
 * files. DecodeBmp steps over the file header, DecodePackedDib takes the data as it stands, and
 * both go on through ReadInfo to ReadPixels. ReadInfo has the whole layout checked first, so
 * ReadPixels tests just the palette indices as it meets them. EncodeBmp24 lays out its file by
 * itself and expects width x height pixels from its caller.
 */
#include "platform/Graphics/BmpCodec.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/BitmapInfo.h"

namespace vcl {

namespace {

constexpr size_t FileHeaderSize = 14;
constexpr size_t InfoHeaderSize = 40;

[[noreturn]] void Bad(const std::string& why)
{
    throw EInvalidGraphic("bad bitmap: " + why);
}

TBitmapInfo ReadInfo(const uint8_t* dib, size_t size, int maxDimension, size_t rowsOffset)
{
    try {
        return ReadBitmapInfo(dib, size, TBitmapKind::Bitmap, maxDimension, rowsOffset);
    } catch (const EInvalidGraphic& error) {
        // Raised again through Bad, so that header failures carry the same prefix as those found
        // in this code.
        Bad(error.Message());
    }
}

// The rows of a checked bitmap as opaque pixels, top-down.
TBmpPixels ReadPixels(const uint8_t* dib, const TBitmapInfo& info)
{
    TBmpPixels result;
    result.Width = info.Width;
    result.Height = info.Height;
    result.Pixels.resize(size_t(info.Width) * size_t(info.Height));
    const uint8_t* palette = dib + info.PaletteOffset;
    auto paletteColor = [&](size_t index) -> uint32_t {
        // The palette may be shorter than the bit count allows: with 10 colours at 4 bits, the
        // indices 10 to 15 would read past it.
        if (index >= info.PaletteEntries)
            Bad("a pixel names a colour outside the palette");
        const uint8_t* entry = palette + index * info.PaletteEntrySize;
        return 0xFF000000u | (uint32_t(entry[2]) << 16) | (uint32_t(entry[1]) << 8) | entry[0];
    };
    for (size_t y = 0; y < size_t(info.Height); ++y) {
        const uint8_t* row = dib + info.RowAt(y);
        uint32_t* out = result.Pixels.data() + y * size_t(info.Width);
        for (int x = 0; x < info.Width; ++x) {
            switch (info.BitCount) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 7 -
                // 2 = 5.
                out[x] = paletteColor((row[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                // An even x takes the high half of the byte and an odd x the low half.
                out[x] = paletteColor((row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
                break;
            case 8:
                out[x] = paletteColor(row[x]);
                break;
            case 24:
                out[x] = 0xFF000000u | (uint32_t(row[size_t(x) * 3 + 2]) << 16)
                    | (uint32_t(row[size_t(x) * 3 + 1]) << 8) | row[size_t(x) * 3];
                break;
            default:
                // Just 32 bits get here, as ReadDepth refused other depths. The stored top byte is
                // overridden, so the pixel is opaque whatever the file holds there.
                out[x] = 0xFF000000u | ReadLE32(row + size_t(x) * 4);
                break;
            }
        }
    }
    return result;
}

} // namespace

TBmpPixels DecodeBmp(const uint8_t* data, size_t size)
{
    if (size < FileHeaderSize + InfoHeaderSize)
        Bad("the file is shorter than its headers");
    if (data[0] != 'B' || data[1] != 'M')
        Bad("no \"BM\" signature");
    const uint32_t bitsOffset = ReadLE32(data + 10);
    // The offset counts from the start of the file, the rows offset from the info header: 54
    // becomes 40. Anything below 14 would wrap round in the subtraction below.
    if (bitsOffset < FileHeaderSize)
        Bad("the pixels lie outside the file");
    const uint8_t* dib = data + FileHeaderSize;
    return ReadPixels(
        dib, ReadInfo(dib, size - FileHeaderSize, MaxBmpDimension, bitsOffset - FileHeaderSize));
}

TBmpPixels DecodePackedDib(const uint8_t* data, size_t size, int maxDimension)
{
    return ReadPixels(data, ReadInfo(data, size, maxDimension, RowsAfterPalette));
}

std::vector<uint8_t> EncodeBmp24(int width, int height, const uint32_t* pixels)
{
    size_t stride = ((size_t(width) * 24 + 31) / 32) * 4;
    size_t bitsOffset = FileHeaderSize + InfoHeaderSize;
    size_t fileSize = bitsOffset + stride * size_t(height);
    // Zero-filled, so the row padding and the header fields not written below, such as the
    // compression (BiRgb), are already right. Three pixels take 9 bytes of a 12-byte row.
    std::vector<uint8_t> file(fileSize, 0);
    file[0] = 'B';
    file[1] = 'M';
    WriteLE32(file.data() + 2, uint32_t(fileSize));
    WriteLE32(file.data() + 10, uint32_t(bitsOffset));
    uint8_t* info = file.data() + FileHeaderSize;
    WriteLE32(info, InfoHeaderSize);
    WriteLE32(info + 4, uint32_t(width));
    WriteLE32(info + 8, uint32_t(height));
    WriteLE16(info + 12, 1);
    WriteLE16(info + 14, 24);
    WriteLE32(info + 20, uint32_t(stride * size_t(height)));
    for (int y = 0; y < height; ++y) {
        // The positive height in the header says bottom-up, so row 0 of the pixels goes last in
        // the file.
        uint8_t* row = file.data() + bitsOffset + stride * size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = pixels[size_t(y) * size_t(width) + size_t(x)];
            uint8_t* to = row + size_t(x) * 3;
            to[0] = uint8_t(pixel);
            to[1] = uint8_t(pixel >> 8);
            to[2] = uint8_t(pixel >> 16);
        }
    }
    return file;
}

} // namespace vcl
