/*
 * Assembles icon and cursor files in memory. The image calls turn pixels into BMP or PNG data, or
 * take bytes as they are, and pass them to Add, which appends an entry with its directory fields;
 * Bytes then writes header, directory and data in that order. Add reads the type and hotspot when
 * an image arrives, so Cursor must come before the images it is meant for, whereas the header
 * takes the type in force when Bytes runs. The calls that alter an entry work on the newest one.
 */
#include "builders/IcoBuilder.h"

#include "platform/Graphics/PngCodec.h"

#include <stdexcept>
#include <string>

namespace anitest {

namespace {

void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

void SetU16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    if (at + 2 > out.size())
        throw std::out_of_range("Ico: patch beyond the image");
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

// The directory has one byte per dimension, so 255 is written as 255 and 256 as 0.
uint8_t DirByte(int size)
{
    return size >= 256 ? 0 : uint8_t(size);
}

std::vector<uint32_t> DefaultPalette(int bits)
{
    if (bits == 1)
        return { 0x000000, 0xFFFFFF };
    std::vector<uint32_t> palette(size_t(1) << bits);
    for (size_t i = 0; i < palette.size(); ++i) {
        // Spreads the levels evenly from 0 to 255: with 4 bits there are 16 entries in steps of
        // 17, so entry 3 is 0x333333.
        uint32_t level = uint32_t(i * 255 / (palette.size() - 1));
        palette[i] = (level << 16) | (level << 8) | level;
    }
    return palette;
}

// Packs pixels from the high bits down: for x = 3 at 4 bits, bit is 12 and shift 0, the low half
// of byte 1. The value is ORed in, so the row must start zeroed, and bits must divide 8 or a pixel
// would straddle two bytes.
void WriteBits(std::vector<uint8_t>& row, size_t x, int bits, uint32_t value)
{
    size_t bit = x * size_t(bits);
    uint32_t mask = (1u << bits) - 1;
    int shift = 8 - bits - int(bit % 8);
    row[bit / 8] = uint8_t(row[bit / 8] | ((value & mask) << shift));
}

} // namespace

Ico& Ico::Icon()
{
    FType = 1;
    return *this;
}

Ico& Ico::Cursor(int hotspotX, int hotspotY)
{
    FType = 2;
    FHotspotX = hotspotX;
    FHotspotY = hotspotY;
    return *this;
}

Ico& Ico::Type(uint16_t type)
{
    FType = type;
    return *this;
}

// The returned reference holds until the next Add, which may move the vector's elements.
Ico::Image& Ico::Add(std::vector<uint8_t> data, int width, int height, int bits)
{
    Image image;
    image.DirWidth = DirByte(width);
    image.DirHeight = DirByte(height);
    // The two 16-bit fields depend on the type: the hotspot for a cursor, otherwise one plane and
    // the bit count.
    if (FType == 2) {
        image.Field4 = uint16_t(FHotspotX);
        image.Field6 = uint16_t(FHotspotY);
    } else {
        image.Field4 = 1;
        image.Field6 = uint16_t(bits);
    }
    // Must be read before the move below empties data.
    image.StoredSize = data.size();
    image.Data = std::move(data);
    FImages.push_back(std::move(image));
    return FImages.back();
}

Ico::Image& Ico::Last()
{
    if (FImages.empty())
        throw std::logic_error("Ico: no image to change");
    return FImages.back();
}

Ico& Ico::Bmp(int bits, int width, int height, const std::vector<uint32_t>& pixels,
    const std::vector<uint32_t>& palette, const std::vector<uint8_t>& mask)
{
    const size_t count = size_t(width) * size_t(height);
    if (pixels.size() != count || (!mask.empty() && mask.size() != count))
        throw std::invalid_argument("Ico::Bmp: pixels and mask must hold width x height values");
    std::vector<uint32_t> colors = palette;
    if (bits <= 8 && colors.empty())
        colors = DefaultPalette(bits);

    std::vector<uint8_t> data;
    PutU32(data, 40);
    PutU32(data, uint32_t(width));
    // The header's height counts the colour rows and the mask rows together, so a 16-pixel-high
    // image states 32.
    PutU32(data, uint32_t(height * 2));
    PutU16(data, 1);
    PutU16(data, uint32_t(bits));
    PutU32(data, 0);
    PutU32(data, 0);
    PutU32(data, 0);
    PutU32(data, 0);
    PutU32(data, bits <= 8 ? uint32_t(colors.size()) : 0);
    PutU32(data, 0);
    if (bits <= 8)
        for (uint32_t c : colors)
            PutU32(data, c & 0xFFFFFF);

    // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, which round up to
    // 96, or 12 bytes.
    const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    for (int y = height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < width; ++x) {
            uint32_t v = pixels[size_t(y) * size_t(width) + size_t(x)];
            switch (bits) {
            case 16:
                row[size_t(x) * 2] = uint8_t(v);
                row[size_t(x) * 2 + 1] = uint8_t(v >> 8);
                break;
            case 24:
            case 32:
                // Low byte first gives the file order blue, green, red and, for 32 bits, alpha.
                for (int k = 0; k < bits / 8; ++k)
                    row[size_t(x) * size_t(bits / 8) + size_t(k)] = uint8_t(v >> (8 * k));
                break;
            default:
                WriteBits(row, size_t(x), bits, v);
            }
        }
        data.insert(data.end(), row.begin(), row.end());
    }
    // The mask rows are written even when no mask is given; their zero bits then mark every pixel
    // as opaque. One bit per pixel with the same padding makes 33 pixels take 8 bytes.
    const size_t maskStride = (size_t(width) + 31) / 32 * 4;
    for (int y = height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskStride, 0);
        for (int x = 0; x < width && !mask.empty(); ++x)
            WriteBits(row, size_t(x), 1, mask[size_t(y) * size_t(width) + size_t(x)]);
        data.insert(data.end(), row.begin(), row.end());
    }
    Image& image = Add(std::move(data), width, height, bits);
    // 256 colours do not fit the byte and are written as 0, as are the depths without a palette.
    image.ColorCount = bits <= 8 && colors.size() < 256 ? uint8_t(colors.size()) : 0;
    return *this;
}

Ico& Ico::Bmp1(int width, int height, const std::vector<uint32_t>& indexes,
    const std::vector<uint32_t>& palette, const std::vector<uint8_t>& mask)
{
    return Bmp(1, width, height, indexes, palette, mask);
}

Ico& Ico::Bmp4(int width, int height, const std::vector<uint32_t>& indexes,
    const std::vector<uint32_t>& palette, const std::vector<uint8_t>& mask)
{
    return Bmp(4, width, height, indexes, palette, mask);
}

Ico& Ico::Bmp8(int width, int height, const std::vector<uint32_t>& indexes,
    const std::vector<uint32_t>& palette, const std::vector<uint8_t>& mask)
{
    return Bmp(8, width, height, indexes, palette, mask);
}

Ico& Ico::Bmp16(int width, int height, const std::vector<uint32_t>& stored, const std::vector<uint8_t>& mask)
{
    return Bmp(16, width, height, stored, {}, mask);
}

Ico& Ico::Bmp32(int width, int height, const std::vector<uint32_t>& argb, const std::vector<uint8_t>& mask)
{
    return Bmp(32, width, height, argb, {}, mask);
}

Ico& Ico::Bmp24(int width, int height, const std::vector<uint32_t>& rgb, const std::vector<uint8_t>& mask)
{
    return Bmp(24, width, height, rgb, {}, mask);
}

Ico& Ico::Png(int width, int height, const std::vector<uint32_t>& argb)
{
    Add(EncodePng(width, height, argb), width, height, 32);
    return *this;
}

// The bit count is passed as 0, which lands in the directory unless the type is cursor.
Ico& Ico::Raw(const std::vector<uint8_t>& bytes, int dirWidth, int dirHeight)
{
    Add(bytes, dirWidth, dirHeight, 0);
    return *this;
}

Ico& Ico::DirSize(int width, int height)
{
    Last().DirWidth = uint8_t(width);
    Last().DirHeight = uint8_t(height);
    return *this;
}

Ico& Ico::DirBytes(uint32_t bytesInRes)
{
    Last().SizeSet = true;
    Last().StatedSize = bytesInRes;
    return *this;
}

Ico& Ico::DirOffset(uint32_t offset)
{
    Last().OffsetSet = true;
    Last().StatedOffset = offset;
    return *this;
}

// The offset counts from the start of the image's own data, not of the file; a patch that would
// run past the end throws.
Ico& Ico::PatchU16(size_t offset, uint16_t value)
{
    SetU16(Last().Data, offset, value);
    return *this;
}

Ico& Ico::PatchU32(size_t offset, uint32_t value)
{
    SetU16(Last().Data, offset, value & 0xFFFF);
    SetU16(Last().Data, offset + 2, value >> 16);
    return *this;
}

// StoredSize keeps the length from before the cut, so the directory still states it. A size beyond
// the data changes nothing.
Ico& Ico::Truncate(size_t size)
{
    if (size < Last().Data.size())
        Last().Data.resize(size);
    return *this;
}

Ico& Ico::Bitfields(uint32_t red, uint32_t green, uint32_t blue)
{
    Image& image = Last();
    std::vector<uint8_t> masks;
    PutU32(masks, red);
    PutU32(masks, green);
    PutU32(masks, blue);
    // The masks belong between the 40-byte header and the pixel rows, so the image needs at least
    // that header. StoredSize is then renewed to count the 12 added bytes.
    image.Data.insert(image.Data.begin() + 40, masks.begin(), masks.end());
    image.StoredSize = image.Data.size();
    // Offset 16 is the header's compression field, where 3 means BI_BITFIELDS.
    PatchU32(16, 3);
    return *this;
}

std::vector<uint8_t> Ico::Bytes() const
{
    std::vector<uint8_t> out;
    PutU16(out, 0);
    PutU16(out, FType);
    PutU16(out, uint32_t(FImages.size()));
    // The first image follows the 6-byte header and the 16-byte entries: with two images it starts
    // at 38, and if it holds 100 bytes the second starts at 138.
    uint32_t offset = uint32_t(6 + 16 * FImages.size());
    for (const Image& image : FImages) {
        out.push_back(image.DirWidth);
        out.push_back(image.DirHeight);
        out.push_back(image.ColorCount);
        out.push_back(0);
        PutU16(out, image.Field4);
        PutU16(out, image.Field6);
        PutU32(out, image.SizeSet ? image.StatedSize : uint32_t(image.StoredSize));
        PutU32(out, image.OffsetSet ? image.StatedOffset : offset);
        // Advances by the bytes really held, so a stated size or offset, or a truncation, does not
        // misplace the images after it.
        offset += uint32_t(image.Data.size());
    }
    for (const Image& image : FImages)
        out.insert(out.end(), image.Data.begin(), image.Data.end());
    return out;
}

std::vector<uint8_t> Ico::EncodePng(int width, int height, const std::vector<uint32_t>& argb)
{
    // The encoder receives a bare pointer without a length, so the count has to be checked here.
    if (argb.size() != size_t(width) * size_t(height))
        throw std::invalid_argument("Ico::EncodePng: pixels must hold width x height values");
    return vcl::EncodePng(width, height, argb.data(), vcl::TPngChannels::Rgba);
}

} // namespace anitest
