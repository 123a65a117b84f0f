#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace anitest {

// Builds the bytes of an ICO or CUR file for readable fixtures:
//   Ico().Cursor(3, 4).Bmp32(2, 2, { ... }).Png(48, 48, pixels).Bytes()
// Pixels are given top-down, row by row; the builder stores BMP rows bottom-up as the format
// does. Mask values are one per pixel, 1 where the background shows. The directory gives each
// image its own size (256 and more written as 0) unless DirSize says otherwise.
class Ico {
public:
    // The file type: an icon (1, the default) or a cursor (2) whose later images get the hotspot.
    Ico& Icon();
    Ico& Cursor(int hotspotX, int hotspotY);
    Ico& Type(uint16_t type);

    // A BMP image. For 1, 4 and 8 bits the pixels are palette indexes and the palette holds
    // 0x00RRGGBB colours (empty: black and white for 1 bit, a grey ramp otherwise); for 16
    // bits they are the stored 5-5-5 values, for 24 bits 0x00RRGGBB, for 32 bits 0xAARRGGBB.
    Ico& Bmp(int bits, int width, int height, const std::vector<uint32_t>& pixels,
        const std::vector<uint32_t>& palette = {}, const std::vector<uint8_t>& mask = {});
    Ico& Bmp1(int width, int height, const std::vector<uint32_t>& indexes,
        const std::vector<uint32_t>& palette = {}, const std::vector<uint8_t>& mask = {});
    Ico& Bmp4(int width, int height, const std::vector<uint32_t>& indexes,
        const std::vector<uint32_t>& palette = {}, const std::vector<uint8_t>& mask = {});
    Ico& Bmp8(int width, int height, const std::vector<uint32_t>& indexes,
        const std::vector<uint32_t>& palette = {}, const std::vector<uint8_t>& mask = {});
    Ico& Bmp16(
        int width, int height, const std::vector<uint32_t>& stored, const std::vector<uint8_t>& mask = {});
    Ico& Bmp32(
        int width, int height, const std::vector<uint32_t>& argb, const std::vector<uint8_t>& mask = {});
    Ico& Bmp24(
        int width, int height, const std::vector<uint32_t>& rgb, const std::vector<uint8_t>& mask = {});
    // An 8-bit RGBA PNG image of 0xAARRGGBB pixels.
    Ico& Png(int width, int height, const std::vector<uint32_t>& argb);
    // Any bytes as an image, with the directory size given.
    Ico& Raw(const std::vector<uint8_t>& bytes, int dirWidth, int dirHeight);

    // Changes to the last image added, for broken fixtures.
    Ico& DirSize(int width, int height); // the directory's width and height bytes (0 is 256)
    Ico& DirBytes(uint32_t bytesInRes); // the stated size of the image
    Ico& DirOffset(uint32_t offset); // the stated offset of the image
    Ico& PatchU16(size_t offset, uint16_t value); // bytes of the image itself
    Ico& PatchU32(size_t offset, uint32_t value);
    Ico& Truncate(size_t size); // cuts the image's bytes, leaving the directory as it was
    // Turns the last 16- or 32-bit BMP image into BI_BITFIELDS with these colour masks; its
    // pixels must already be stored in that layout.
    Ico& Bitfields(uint32_t red, uint32_t green, uint32_t blue);

    std::vector<uint8_t> Bytes() const;

    // An 8-bit RGBA PNG file of 0xAARRGGBB pixels.
    static std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint32_t>& argb);

private:
    struct Image {
        uint8_t DirWidth = 0, DirHeight = 0, ColorCount = 0;
        uint16_t Field4 = 0, Field6 = 0;
        std::vector<uint8_t> Data;
        bool SizeSet = false, OffsetSet = false;
        uint32_t StatedSize = 0, StatedOffset = 0;
        size_t StoredSize = 0;
    };
    Image& Add(std::vector<uint8_t> data, int width, int height, int bits);
    Image& Last();

    uint16_t FType = 1;
    int FHotspotX = 0, FHotspotY = 0;
    std::vector<Image> FImages;
};

} // namespace anitest
