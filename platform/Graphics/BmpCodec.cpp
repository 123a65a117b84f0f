/*
 * Converts between Windows bitmap files held in memory and arrays of 0xRRGGBB pixels, rows
 * top-down. Decoding reads the header fields first, then checks the dimensions, format, palette
 * and pixel range in an order where each check relies on the ones before it, and only then
 * allocates and converts row by row. Encoding goes the other way for one format, 24 bits
 * uncompressed, which the decoder also reads. Neither direction keeps state between calls, and a
 * file that is refused ends in an exception, not a partial result.
 */
#include "platform/Graphics/BmpCodec.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"

namespace vcl {

namespace {

constexpr size_t FileHeaderSize = 14;
constexpr size_t InfoHeaderSize = 40;

[[noreturn]] void Bad(const char* why)
{
    throw EInvalidGraphic(std::string("bad bitmap: ") + why);
}

} // namespace

TBmpPixels DecodeBmp(const uint8_t* data, size_t size)
{
    if (size < FileHeaderSize + InfoHeaderSize)
        Bad("the file is shorter than its headers");
    if (data[0] != 'B' || data[1] != 'M')
        Bad("no \"BM\" signature");
    uint32_t bitsOffset = ReadLE32(data + 10);
    const uint8_t* info = data + FileHeaderSize;
    uint32_t headerSize = ReadLE32(info);
    // The first check left at least 54 bytes, so this subtraction cannot wrap; passing it also
    // keeps paletteOffset within the file.
    if (headerSize < InfoHeaderSize || headerSize > size - FileHeaderSize)
        Bad("the info header size is wrong");
    int32_t width = ReadLES32(info + 4);
    int32_t height = ReadLES32(info + 8);
    uint16_t planes = ReadLE16(info + 12);
    uint16_t bitCount = ReadLE16(info + 14);
    uint32_t compression = ReadLE32(info + 16);
    uint32_t colorsUsed = ReadLE32(info + 32);
    bool topDown = height < 0;
    // Widened before negating, because the lowest int32_t has no positive counterpart in 32 bits.
    int64_t rows = topDown ? -int64_t(height) : height;
    if (width <= 0 || rows <= 0 || width > MaxBmpDimension || rows > MaxBmpDimension)
        Bad("the size is out of range");
    if (planes != 1)
        Bad("the plane count is not 1");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        Bad("the bit count is not 1, 4, 8, 24 or 32");
    if (compression != 0)
        Bad("compressed bitmaps are not read");
    size_t paletteSize = 0;
    if (bitCount <= 8) {
        size_t most = size_t { 1 } << bitCount;
        // A count of 0 stands for the full palette, such as 16 entries at 4 bits.
        paletteSize = colorsUsed == 0 ? most : colorsUsed;
        if (paletteSize > most)
            Bad("the palette is larger than the bit count allows");
    }
    size_t paletteOffset = FileHeaderSize + headerSize;
    if (paletteSize * 4 > size - paletteOffset)
        Bad("the palette lies outside the file");
    // Rows are padded to 4 bytes: 3 pixels of 24 bits take 9 bytes, and (72 + 31) / 32 * 4 gives
    // 12.
    size_t stride = ((size_t(width) * bitCount + 31) / 32) * 4;
    if (bitsOffset > size || stride * size_t(rows) > size - bitsOffset)
        Bad("the pixels lie outside the file");

    TBmpPixels result;
    result.Width = width;
    result.Height = int(rows);
    result.Pixels.resize(size_t(width) * size_t(rows));
    const uint8_t* palette = data + paletteOffset;
    auto paletteColor = [&](size_t index) -> uint32_t {
        // A palette may be shorter than the bit count allows, so each index is checked as it is
        // used.
        if (index >= paletteSize)
            Bad("a pixel names a colour outside the palette");
        const uint8_t* entry = palette + index * size_t { 4 };
        return 0xFF000000u | (uint32_t(entry[2]) << 16) | (uint32_t(entry[1]) << 8) | entry[0];
    };
    for (int64_t y = 0; y < rows; ++y) {
        // Bottom-up files store the last row first, so output row 0 of 10 is read from stored row
        // 9.
        const uint8_t* row = data + bitsOffset + stride * size_t(topDown ? y : rows - 1 - y);
        uint32_t* out = result.Pixels.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            switch (bitCount) {
            case 1:
                // The leftmost pixel is the highest bit: x = 9 reads bit 6 of byte 1.
                out[x] = paletteColor((row[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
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
                // The OR overrides the file's fourth byte, so the result is opaque whatever it
                // held.
                out[x] = 0xFF000000u | ReadLE32(row + size_t(x) * 4);
                break;
            }
        }
    }
    return result;
}

// The caller must supply width * height pixels; the dimensions are not checked here.
std::vector<uint8_t> EncodeBmp24(int width, int height, const uint32_t* pixels)
{
    size_t stride = ((size_t(width) * 24 + 31) / 32) * 4;
    size_t bitsOffset = FileHeaderSize + InfoHeaderSize;
    size_t fileSize = bitsOffset + stride * size_t(height);
    // The zero fill supplies the row padding and the header fields not written below, among them
    // compression 0.
    std::vector<uint8_t> file(fileSize, 0);
    file[0] = 'B';
    file[1] = 'M';
    WriteLE32(file.data() + 2, uint32_t(fileSize));
    WriteLE32(file.data() + 10, uint32_t(bitsOffset));
    uint8_t* info = file.data() + FileHeaderSize;
    WriteLE32(info, InfoHeaderSize);
    WriteLE32(info + 4, uint32_t(width));
    // A positive height marks the rows as bottom-up, which the row order below must match.
    WriteLE32(info + 8, uint32_t(height));
    WriteLE16(info + 12, 1);
    WriteLE16(info + 14, 24);
    WriteLE32(info + 20, uint32_t(stride * size_t(height)));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = file.data() + bitsOffset + stride * size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = pixels[size_t(y) * size_t(width) + size_t(x)];
            uint8_t* to = row + size_t(x) * 3;
            // Stored as blue, green, red; the top byte of the pixel is dropped.
            to[0] = uint8_t(pixel);
            to[1] = uint8_t(pixel >> 8);
            to[2] = uint8_t(pixel >> 16);
        }
    }
    return file;
}

} // namespace vcl
