/*
 * Builds small icon and cursor files in memory with Ico, decodes them and compares size, depth,
 * colours, mask and hotspot with listed values. Decode lets DecodeIconImage choose the image; a
 * test that needs a certain image calls DecodeIconImage itself with an index. Tables of named
 * cases are run by one looping test each, so a further case is one more row. Bad input has to end
 * in EInvalidGraphic with a message that names the cause. The TIcon tests then load such files
 * through streams, and the last test decodes and draws inputs kept on disk.
 */
#include "platform/Graphics/IconDecoder.h"
#include "platform/Classes.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/Graphics/TIcon.h"
#include "platform/Windows/Windows.h"
#include "tests/support/IcoBuilder.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using anitest::Ico;
using vcl::DecodeIconImage;
using vcl::TIconImage;

namespace {

using Pixels = std::vector<uint32_t>;
using Mask = std::vector<uint8_t>;

// Callers such as the hotspot test pass a temporary vector that is gone before the image is looked
// at, so the image must own its pixels. A refusal arrives as an exception, which is why callers
// use the result without testing it for null.
std::unique_ptr<TIconImage> Decode(const std::vector<uint8_t>& bytes)
{
    return DecodeIconImage(bytes.data(), bytes.size());
}

// Masked images as the decoder keeps them: opaque XOR colours and 0x00FFFFFF where AND is 1.
Pixels Opaque(const Pixels& rgb)
{
    Pixels out;
    for (uint32_t c : rgb)
        out.push_back(0xFF000000u | c);
    return out;
}

// By the AND and XOR convention of icons, 0x00FFFFFF keeps the screen's colour for the XOR step
// and 0 clears it. The top byte is 0 in both words, unlike in Opaque's.
Pixels AndWords(const Mask& mask)
{
    Pixels out;
    for (uint8_t bit : mask)
        out.push_back(bit ? 0x00FFFFFFu : 0);
    return out;
}

// Colors and AndMask each hold Width * Height elements, top row first, whatever the row order in
// the file. Colors carries no alpha; the test adds it with Opaque before comparing.
struct DepthCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    int Width, Height, BitCount;
    Pixels Colors; // expected XOR colours, 0x00RRGGBB
    Mask AndMask;
};

// Nine pixels wide so that 1-bit rows cross a byte and every depth needs row padding.
const Mask NineMask = { 1, 0, 0, 0, 0, 0, 0, 0, 1, /**/ 0, 1, 0, 0, 0, 0, 0, 1, 0 };

// Rows in the file are padded to 4 bytes: nine pixels take 2, 5, 9, 18 and 27 bytes at 1, 4, 8, 16
// and 24 bits, stored as 4, 8, 12, 20 and 28. A decoder that skipped the padding would get the
// second row wrong, so each table has two rows.
std::vector<DepthCase> DepthCases()
{
    std::vector<DepthCase> cases;
    {
        Pixels palette = { 0x102030, 0xA0B0C0 };
        Pixels index = { 0, 1, 1, 0, 1, 0, 0, 1, 1, /**/ 1, 0, 0, 1, 1, 1, 0, 0, 1 };
        Pixels colors;
        for (uint32_t i : index)
            colors.push_back(palette[i]);
        cases.push_back(
            { "1 bit", Ico().Bmp1(9, 2, index, palette, NineMask).Bytes(), 9, 2, 1, colors, NineMask });
    }
    {
        Pixels palette(16);
        // The largest entry is 15 * 0x010203 = 0x0F1E2D, so no channel carries into the next and
        // all 16 colours differ.
        for (uint32_t i = 0; i < 16; ++i)
            palette[i] = 0x010203u * i;
        Pixels index = { 0, 1, 2, 3, 4, 5, 6, 7, 15, /**/ 14, 13, 12, 11, 10, 9, 8, 0, 1 };
        Pixels colors;
        for (uint32_t i : index)
            colors.push_back(palette[i]);
        cases.push_back(
            { "4 bit", Ico().Bmp4(9, 2, index, palette, NineMask).Bytes(), 9, 2, 4, colors, NineMask });
    }
    {
        // A short palette: indexes beyond it are black.
        Pixels palette = { 0xFF0000, 0x00FF00, 0x0000FF };
        // 3 is the first index past the three entries and 255 the largest a byte can hold. Both
        // must give black, not whatever bytes follow the palette in the file.
        Pixels index = { 0, 1, 2, 200, 0, 1, 2, 3, 255, /**/ 2, 2, 2, 1, 1, 1, 0, 0, 0 };
        Pixels colors;
        for (uint32_t i : index)
            colors.push_back(i < 3 ? palette[i] : 0);
        cases.push_back(
            { "8 bit", Ico().Bmp8(9, 2, index, palette, NineMask).Bytes(), 9, 2, 8, colors, NineMask });
    }
    {
        // 5-5-5, each channel widened by repeating its top bits: 16 -> 0x84, 31 -> 0xFF, 1 -> 0x08.
        Pixels stored = { 0x7C00, 0x03E0, 0x001F, 0x4210, 0x0000, 0x7FFF, 0x0421, 0x8000, 0x7C1F, /**/ 0, 0,
            0, 0, 0, 0, 0, 0, 0x03FF };
        // 0x4210 holds 16 in each channel: (16 << 3) | (16 >> 2) = 132 = 0x84. 0x8000 sets just
        // the top bit, which belongs to no channel, so it stays black.
        Pixels colors = { 0xFF0000, 0x00FF00, 0x0000FF, 0x848484, 0, 0xFFFFFF, 0x080808, 0, 0xFF00FF, /**/ 0,
            0, 0, 0, 0, 0, 0, 0, 0x00FFFF };
        cases.push_back(
            { "16 bit", Ico().Bmp(16, 9, 2, stored, {}, NineMask).Bytes(), 9, 2, 16, colors, NineMask });
    }
    {
        Pixels stored
            = { 0xF800, 0x07E0, 0x001F, 0x8410, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF };
        // Green has six bits here, so it widens differently: 0x8410 holds 16, 32 and 16, and (32
        // << 2) | (32 >> 4) = 130 = 0x82 beside 0x84 for red and blue. A decoder that ignored the
        // masks and read 5-5-5 would fail on this pixel.
        Pixels colors = { 0xFF0000, 0x00FF00, 0x0000FF, 0x848284, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0,
            0xFFFFFF };
        cases.push_back({ "16 bit 5-6-5 bit fields",
            Ico().Bmp(16, 9, 2, stored, {}, NineMask).Bitfields(0xF800, 0x07E0, 0x001F).Bytes(), 9, 2, 16,
            colors, NineMask });
    }
    {
        // The three bytes of 0x123456 differ, so swapped red and blue would show; the small
        // numbers must land in blue alone.
        Pixels colors
            = { 0x123456, 0xFEDCBA, 0, 0xFFFFFF, 1, 2, 3, 4, 5, /**/ 6, 7, 8, 9, 10, 11, 12, 13, 0x808080 };
        cases.push_back(
            { "24 bit", Ico().Bmp24(9, 2, colors, NineMask).Bytes(), 9, 2, 24, colors, NineMask });
    }
    {
        // Every alpha byte 0: an old-style image drawn by its AND mask.
        Pixels colors
            = { 0x123456, 0xFEDCBA, 0, 0xFFFFFF, 1, 2, 3, 4, 5, /**/ 6, 7, 8, 9, 10, 11, 12, 13, 0x808080 };
        cases.push_back({ "32 bit without alpha", Ico().Bmp32(9, 2, colors, NineMask).Bytes(), 9, 2, 32,
            colors, NineMask });
    }
    {
        // The old 12-byte header: 16-bit sizes and a palette of 3-byte entries.
        std::vector<uint8_t> core = { 12, 0, 0, 0, 3, 0, 4, 0, 1, 0, 1, 0, /* palette */ 0x30, 0x20, 0x10,
            0xC0, 0xB0, 0xA0, /* XOR rows, bottom-up */ 0x40, 0, 0, 0, 0xA0, 0, 0, 0, /* AND rows */ 0x20, 0,
            0, 0, 0x80, 0, 0, 0 };
        // The header's height of 4 counts the XOR and AND rows together, hence 2 here. The first
        // XOR byte, 0x40, is 010 and belongs to the bottom row; 0xA0 is 101 and is the top row,
        // which comes first in the expected colours. The AND bytes 0x20 and 0x80 swap in the same
        // way. Palette bytes 0x30, 0x20, 0x10 are blue, green, red, giving 0x102030.
        cases.push_back({ "1 bit with a core header", Ico().Raw(core, 3, 2).Bytes(), 3, 2, 1,
            { 0xA0B0C0, 0x102030, 0xA0B0C0, 0x102030, 0xA0B0C0, 0x102030 }, { 1, 0, 0, 0, 0, 1 } });
    }
    return cases;
}

TEST(IconDecoder, DecodesEveryBmpDepthWithItsMask)
{
    for (const DepthCase& c : DepthCases()) {
        SCOPED_TRACE(c.Name);
        auto image = Decode(c.Bytes);
        EXPECT_EQ(image->Width, c.Width);
        EXPECT_EQ(image->Height, c.Height);
        EXPECT_EQ(image->BitCount, c.BitCount);
        EXPECT_FALSE(image->Alpha);
        EXPECT_FALSE(image->Png);
        // Colours are compared under AND bits of 1 as well: there a colour other than black
        // inverts the screen, so the decoder may not drop or blacken it.
        EXPECT_EQ(image->Colors, Opaque(c.Colors));
        EXPECT_EQ(image->Mask, AndWords(c.AndMask));
    }
}

TEST(IconDecoder, AlphaImageIgnoresItsMaskAndPremultipliesWithRounding)
{
    // One non-zero alpha byte makes the whole image an alpha image, its AND mask unused.
    Pixels argb = { 0x00FFFFFF, 0x80FFFFFF, 0x64C86432, 0xFF4D4D4D, 0x01FFFFFF, 0xFE102030 };
    // With a mask of all ones, any use of the mask would show up as pixels turned transparent or
    // inverted.
    auto image = Decode(Ico().Bmp32(3, 2, argb, { 1, 1, 1, 1, 1, 1 }).Bytes());
    EXPECT_TRUE(image->Alpha);
    EXPECT_TRUE(image->Mask.empty());
    // The straight pixels are kept as they were stored, even white at alpha 0. They could not be
    // worked back from Colors, where that pixel has become 0.
    EXPECT_EQ(image->Straight, argb);
    EXPECT_EQ(image->StraightArgb(), argb);
    // (c * a + 127) / 255: 255 at 128 gives 128, 200 at 100 gives 78, 100 at 100 gives 39.
    Pixels premultiplied = { 0x00000000, 0x80808080, 0x644E2714, 0xFF4D4D4D, 0x01010101, 0xFE102030 };
    EXPECT_EQ(image->Colors, premultiplied);
}

TEST(IconDecoder, PngImagesAreAlphaImagesOfTheirOwnSize)
{
    // One pixel each of full, half, zero and quarter alpha, so the straight and premultiplied
    // forms differ in three of the four.
    Pixels argb = { 0xFFFF0000, 0x8000FF00, 0x000000FF, 0x40FFFFFF };
    // The directory says 48 x 48; the PNG's own header decides the size.
    auto image = Decode(Ico().Png(2, 2, argb).DirSize(48, 48).Bytes());
    EXPECT_TRUE(image->Png);
    EXPECT_TRUE(image->Alpha);
    EXPECT_EQ(image->BitCount, 32);
    EXPECT_EQ(image->Width, 2);
    EXPECT_EQ(image->Height, 2);
    EXPECT_EQ(image->StraightArgb(), argb);
    // Premultiplying takes 255 at alpha 0x80 to 0x80 and 255 at alpha 0x40 to 0x40. The blue pixel
    // of alpha 0 turns to 0 here, while StraightArgb still gives its blue.
    EXPECT_EQ(image->Colors, (Pixels { 0xFFFF0000, 0x80008000, 0x00000000, 0x40404040 }));
}

TEST(IconDecoder, PngWithoutAlphaChannelIsOpaque)
{
    // An RGB PNG (no alpha channel) written by the bitmap's own encoder.
    vcl::TBitmap bitmap(2, 1);
    // The two pixels have six different channel values, so a channel or pixel read from the wrong
    // place cannot pass unnoticed.
    bitmap.ScanLine(0)[0] = 0xFF112233;
    bitmap.ScanLine(0)[1] = 0xFF445566;
    std::string file = ::testing::TempDir() + "icon-rgb.png";
    bitmap.SaveToPngFile(file);
    auto png = anitest::ReadFileBytes(file);
    std::remove(file.c_str());
    auto image = Decode(Ico().Raw(png, 2, 1).Bytes());
    // With no alpha in the file the decoder has to fill in 0xFF; an alpha of 0 would make the
    // picture vanish.
    EXPECT_EQ(image->StraightArgb(), (Pixels { 0xFF112233, 0xFF445566 }));
}

TEST(IconDecoder, StraightArgbOfMaskedImages)
{
    // AND 0: the colour, opaque. AND 1 and black: transparent. AND 1 and a colour: the screen
    // would invert there, which a picture shows as opaque black.
    auto image = Decode(Ico().Bmp24(4, 1, { 0x336699, 0, 0x336699, 0 }, { 0, 0, 1, 1 }).Bytes());
    EXPECT_EQ(image->StraightArgb(), (Pixels { 0xFF336699, 0xFF000000, 0xFF000000, 0x00000000 }));
    // Pixels 2 and 3 both have an AND bit of 1. Pixel 2 still changes the screen through its
    // colour, so it does not count as transparent; pixel 3 is black and leaves the screen as it
    // is.
    EXPECT_FALSE(image->Transparent(2, 0));
    EXPECT_TRUE(image->Transparent(3, 0));
}

TEST(IconDecoder, HotspotComesFromCursorDirectories)
{
    // In a cursor's directory entry the hotspot takes the place of an icon's planes and bit count.
    // Reading those fields for an icon too would give it a false hotspot, so the icon below must
    // report 0, 0.
    auto cursor = Decode(Ico().Cursor(5, 7).Bmp24(8, 8, Pixels(64, 0)).Bytes());
    EXPECT_EQ(cursor->HotspotX, 5);
    EXPECT_EQ(cursor->HotspotY, 7);
    auto icon = Decode(Ico().Bmp24(8, 8, Pixels(64, 0)).Bytes());
    EXPECT_EQ(icon->HotspotX, 0);
    EXPECT_EQ(icon->HotspotY, 0);
}

TEST(IconDecoder, LargestAllowedSizeDecodes)
{
    // 1024 itself is allowed, and BadCases has 1025 refused, which pins the limit from both sides.
    // All pixels are index 1, so the last one, white, shows that the row was read to its end.
    auto image = Decode(Ico().Bmp(1, 1024, 1, Pixels(1024, 1)).Bytes());
    EXPECT_EQ(image->Width, 1024);
    EXPECT_EQ(image->Colors[1023], 0xFFFFFFFFu);
}

struct SelectionCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    int Expected;
};

// Zero serves as black for 24 and 32 bits and as palette index 0 for 8 bits. The sides are widened
// before they are multiplied, so the product is not formed in int.
Pixels Black(int w, int h)
{
    return Pixels(size_t(w) * size_t(h), 0);
}

// The distance is |width - 32| + |height - 32|, the smallest wins, then the higher bit count, then
// the earlier entry. 48 x 48 and 16 x 16 are both 32 away, so entry 0 stays. 40 x 20 is 8 + 12 =
// 20 away and 24 x 24 is 16, so entry 1 wins; by width alone the two would tie.
std::vector<SelectionCase> SelectionCases()
{
    Pixels png32(32 * 32, 0xFF000000);
    return {
        { "nearest to 32 x 32",
            Ico()
                .Bmp24(16, 16, Black(16, 16))
                .Bmp24(32, 32, Black(32, 32))
                .Bmp24(48, 48, Black(48, 48))
                .Bytes(),
            1 },
        { "same distance and depth: the first",
            Ico().Bmp24(48, 48, Black(48, 48)).Bmp24(16, 16, Black(16, 16)).Bytes(), 0 },
        { "width and height add up", Ico().Bmp24(40, 20, Black(40, 20)).Bmp24(24, 24, Black(24, 24)).Bytes(),
            1 },
        { "same distance: the higher bit count",
            Ico().Bmp(8, 32, 32, Black(32, 32)).Bmp32(32, 32, Black(32, 32)).Bytes(), 1 },
        { "a PNG counts as 32 bits", Ico().Bmp24(32, 32, Black(32, 32)).Png(32, 32, png32).Bytes(), 1 },
        { "a PNG ties with 32 bits: the first", Ico().Bmp32(32, 32, Black(32, 32)).Png(32, 32, png32).Bytes(),
            0 },
        { "0 in the directory means 256",
            Ico().Bmp24(1, 1, Black(1, 1)).DirSize(0, 0).Bmp24(96, 96, Black(96, 96)).Bytes(), 1 },
        { "the bit count is the image's, not a cursor's hotspot field",
            Ico().Cursor(0, 99).Bmp(8, 32, 32, Black(32, 32)).Bmp24(32, 32, Black(32, 32)).Bytes(), 1 },
        { "an entry outside the data loses a tie",
            Ico().Bmp32(32, 32, Black(32, 32)).DirOffset(1u << 30).Bmp(8, 32, 32, Black(32, 32)).Bytes(), 1 },
    };
}

TEST(IconDecoder, SelectsTheImageNearestTheStandardSize)
{
    for (const SelectionCase& c : SelectionCases()) {
        SCOPED_TRACE(c.Name);
        // The choice is checked on its own and again through Entry of the decoded image, so the
        // decoder cannot drift from SelectIconImage.
        EXPECT_EQ(vcl::SelectIconImage(c.Bytes.data(), c.Bytes.size()), c.Expected);
        EXPECT_EQ(Decode(c.Bytes)->Entry, c.Expected);
    }
}

TEST(IconDecoder, ChosenImageThatCannotBeReadIsAnError)
{
    // The nearest image lies beyond the data; the decoder does not fall back to another.
    auto bytes = Ico().Bmp24(48, 48, Black(48, 48)).Bmp24(32, 32, Black(32, 32)).Truncate(100).Bytes();
    // The cut takes the end off the 32 x 32 image, which is still chosen by its directory size.
    // The 48 x 48 image before it is whole and decodes when asked for by index.
    EXPECT_THROW(Decode(bytes), vcl::EInvalidGraphic);
    EXPECT_EQ(DecodeIconImage(bytes.data(), bytes.size(), 0)->Width, 48);
}

struct BadCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Message;
};

// Only the six header bytes, each field low byte first, with no directory entries after them. A
// case with a count of 1 is therefore short as well, and passes only if the reserved field and
// type are checked before the directory's length.
std::vector<uint8_t> Header(uint16_t reserved, uint16_t type, uint16_t count)
{
    return { uint8_t(reserved), uint8_t(reserved >> 8), uint8_t(type), uint8_t(type >> 8), uint8_t(count),
        uint8_t(count >> 8) };
}

// Patch offsets count from the start of the image's BMP header: 0 is its size, 4 the width, 8 the
// doubled height, 14 the bit depth, 16 the compression and 32 the number of palette entries. A 2 x
// 2 image of 24 bits needs 40 + 2 * 8 + 2 * 4 = 64 bytes, so 56 leaves out exactly the AND mask.
// With 200 palette entries, 8 bits need 40 + 800 + 8 + 8 = 856. A stored height of 1 halves to 0.
std::vector<BadCase> BadCases()
{
    const Pixels two = Black(2, 2);
    auto png = Ico::EncodePng(2, 2, two);
    // The closing IEND chunk is 12 bytes long, so losing 20 also cuts into the chunk before it.
    auto cutPng = std::vector<uint8_t>(png.begin(), png.begin() + std::ptrdiff_t(png.size() - 20));
    auto garbledPng = png;
    // The PNG signature and IHDR chunk fill bytes 0 to 32. Byte 45 comes after them, so the data
    // is still recognised as a PNG and its size can be read.
    garbledPng[45] ^= 0xFF;
    return {
        { "empty", {}, "the data is empty" },
        { "header cut short", { 0, 0, 1 }, "cut short: the header needs 6 bytes, the data holds 3" },
        { "reserved field", Header(1, 1, 1), "bad reserved field 1" },
        { "type 0", Header(0, 0, 1), "bad type 0" },
        { "type 3", Header(0, 3, 1), "bad type 3" },
        { "no images", Header(0, 1, 0), "the directory holds no images" },
        { "directory cut short", Header(0, 1, 2),
            "the directory of 2 images needs 38 bytes, the data holds 6" },
        { "image beyond the data", Ico().Bmp24(2, 2, two).DirOffset(5000).Bytes(),
            "cut short: image 0 claims bytes 5000" },
        { "image size beyond the data", Ico().Bmp24(2, 2, two).DirBytes(0xFFFFFFF0u).Bytes(),
            "cut short: image 0" },
        { "offset and size overflow 32 bits",
            Ico().Bmp24(2, 2, two).DirOffset(0xFFFFFFF0u).DirBytes(0x20).Bytes(), "cut short: image 0" },
        { "image of 0 bytes", Ico().Bmp24(2, 2, two).DirBytes(0).Bytes(), "image 0 is empty" },
        { "last image cut short", Ico().Bmp24(2, 2, two).Truncate(30).Bytes(), "cut short: image 0" },
        { "BMP header too short", Ico().Raw({ 1, 2, 3 }, 2, 2).Bytes(),
            "the BMP header needs at least 4 bytes" },
        { "BMP header size", Ico().Bmp24(2, 2, two).PatchU32(0, 20).Bytes(), "bad BMP header size 20" },
        { "BMP header larger than the image", Ico().Bmp24(2, 2, two).PatchU32(0, 4000).Bytes(),
            "the BMP header needs 4000 bytes" },
        { "bit depth 2", Ico().Bmp24(2, 2, two).PatchU16(14, 2).Bytes(), "unsupported bit depth 2" },
        { "bit depth 0", Ico().Bmp24(2, 2, two).PatchU16(14, 0).Bytes(), "unsupported bit depth 0" },
        { "RLE compression", Ico().Bmp(8, 2, 2, two).PatchU32(16, 1).Bytes(),
            "unsupported BMP compression 1" },
        { "bit fields on 24 bits", Ico().Bmp24(2, 2, two).PatchU32(16, 3).Bytes(),
            "unsupported BMP compression 3" },
        { "width 0", Ico().Bmp24(2, 2, two).PatchU32(4, 0).Bytes(), "bad BMP size 0 x 2" },
        { "height of one row", Ico().Bmp24(2, 2, two).PatchU32(8, 1).Bytes(), "bad BMP size 2 x 0" },
        { "negative height", Ico().Bmp24(2, 2, two).PatchU32(8, uint32_t(-4)).Bytes(), "bad BMP height -4" },
        { "wider than the limit", Ico().Bmp24(2, 2, two).PatchU32(4, 1025).Bytes(),
            "BMP image of 1025 x 2 is larger than the limit of 1024 x 1024" },
        { "huge dimensions", Ico().Bmp24(2, 2, two).PatchU32(4, 0x7FFFFFFF).PatchU32(8, 0x7FFFFFFE).Bytes(),
            "is larger than the limit of 1024 x 1024" },
        { "pixels beyond the entry", Ico().Bmp24(2, 2, two).DirBytes(50).Bytes(),
            "a 2 x 2 image of 24 bits needs 64 bytes, the entry holds 50" },
        { "AND mask missing", Ico().Bmp24(2, 2, two).DirBytes(56).Bytes(),
            "needs 64 bytes, the entry holds 56" },
        { "palette beyond the entry", Ico().Bmp(8, 2, 2, two, { 0, 0xFFFFFF }).PatchU32(32, 200).Bytes(),
            "a 2 x 2 image of 8 bits needs 856 bytes, the entry holds 64" },
        { "bit field masks missing", Ico().Bmp(16, 1, 1, { 0 }).PatchU32(16, 3).DirBytes(44).Bytes(),
            "the BMP colour masks lie beyond the image" },
        { "PNG cut short", Ico().Raw(cutPng, 2, 2).Bytes(), "bad PNG" },
        { "PNG with a damaged chunk", Ico().Raw(garbledPng, 2, 2).Bytes(), "bad PNG" },
        { "PNG larger than the limit", Ico().Png(1025, 1, Pixels(1025, 0)).Bytes(),
            "PNG image of 1025 x 1 is larger than the limit of 1024 x 1024" },
    };
}

TEST(IconDecoder, RefusesBadImagesSayingWhy)
{
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.Name);
        try {
            Decode(c.Bytes);
            ADD_FAILURE() << "decoded";
        } catch (const vcl::EInvalidGraphic& error) {
            // The table may give just part of a message, while the prefix must stand at position
            // 0. An exception of another type is not caught here and fails the test.
            EXPECT_NE(error.Message().find(c.Message), std::string::npos) << error.Message();
            EXPECT_EQ(error.Message().rfind("Invalid icon image: ", 0), 0u) << error.Message();
        }
    }
}

TEST(IconDecoder, ImageIndexOutsideTheDirectory)
{
    auto bytes = Ico().Bmp24(2, 2, Black(2, 2)).Bytes();
    EXPECT_EQ(vcl::IconImageCount(bytes.data(), bytes.size()), 1);
    EXPECT_THROW(DecodeIconImage(bytes.data(), bytes.size(), 1), vcl::EInvalidGraphic);
    // -1 is refused like any other index outside the directory; it does not mean "choose the
    // nearest".
    EXPECT_THROW(DecodeIconImage(bytes.data(), bytes.size(), -1), vcl::EInvalidGraphic);
}

// Expects three foreign bytes, then a 3 x 4 cursor with hotspot x of 1. Directory offsets must be
// counted from the stream's position at the call, not from its start, or the image would be read
// three bytes too early.
void ExpectLoadsFromPositionToEnd(vcl::TStream& stream)
{
    stream.SetPosition(3);
    vcl::TIcon icon;
    EXPECT_TRUE(icon.Empty());
    EXPECT_EQ(icon.Width(), 0);
    icon.LoadFromStream(&stream);
    EXPECT_EQ(icon.Width(), 3);
    EXPECT_EQ(icon.Height(), 4);
    // ASSERT leaves this function on a null handle, before the next line reads through it.
    ASSERT_NE(icon.Handle(), nullptr);
    EXPECT_EQ(icon.Handle()->HotspotX, 1);
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(TIcon, LoadsFromTheStreamPositionToItsEnd)
{
    auto ico = Ico().Cursor(1, 2).Bmp24(3, 4, Black(3, 4)).Bytes();
    std::vector<uint8_t> bytes = { 'x', 'y', 'z' };
    bytes.insert(bytes.end(), ico.begin(), ico.end());
    {
        SCOPED_TRACE("memory stream");
        vcl::TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), int32_t(bytes.size()));
        ExpectLoadsFromPositionToEnd(stream);
    }
    {
        SCOPED_TRACE("file stream");
        std::string file = ::testing::TempDir() + "icon-stream.ico";
        {
            // The inner scope closes the writing stream before the file is opened again for
            // reading.
            vcl::TFileStream out(file, vcl::fmCreate);
            out.WriteBuffer(bytes.data(), int32_t(bytes.size()));
        }
        vcl::TFileStream stream(file, vcl::fmOpenRead);
        ExpectLoadsFromPositionToEnd(stream);
        std::remove(file.c_str());
    }
}

TEST(TIcon, FailedLoadLeavesTheIconAsItWas)
{
    vcl::TIcon icon;
    auto good = Ico().Bmp24(3, 4, Black(3, 4)).Bytes();
    vcl::TMemoryStream stream;
    stream.WriteBuffer(good.data(), int32_t(good.size()));
    // Writing leaves the position at the end, and loading starts at the position, so without this
    // the load would find no data.
    stream.SetPosition(0);
    icon.LoadFromStream(&stream);
    vcl::HICON before = icon.Handle();

    vcl::TMemoryStream bad;
    // Ten bytes hold the header and 4 bytes of the 16-byte directory entry, so the load fails
    // before there is an image. The same handle and width afterwards show that the icon is
    // replaced only once decoding has succeeded.
    bad.WriteBuffer(good.data(), 10);
    bad.SetPosition(0);
    EXPECT_THROW(icon.LoadFromStream(&bad), vcl::EInvalidGraphic);
    EXPECT_EQ(icon.Handle(), before);
    EXPECT_EQ(icon.Width(), 3);

    vcl::TMemoryStream empty;
    EXPECT_THROW(icon.LoadFromStream(&empty), vcl::EInvalidGraphic);
    EXPECT_EQ(icon.Handle(), before);
}

// Every input kept for the ICO fuzzer, and any crash it finds is kept there, decodes and
// draws, or fails with EInvalidGraphic.
TEST(IconDecoder, FuzzInputsDecodeOrFailCleanly)
{
    const std::filesystem::path inputs
        = std::filesystem::path(ANI_SOURCE_DIR) / "fuzz" / "inputs" / "fuzz_ico";
    if (!std::filesystem::is_directory(inputs))
        GTEST_SKIP() << "no fuzz inputs in " << inputs;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(inputs)) {
        SCOPED_TRACE(entry.path().string());
        std::vector<uint8_t> bytes = anitest::ReadFileBytes(entry.path());
        try {
            auto image = Decode(bytes);
            EXPECT_EQ(image->Colors.size(), size_t(image->Width) * size_t(image->Height));
            vcl::TBitmap bitmap(40, 40);
            vcl::TBrush brush;
            // The 45 x 45 target spans x from -3 to 42 and y from 2 to 47 on a 40 x 40 bitmap, so
            // each input is scaled and clipped at the left, right and bottom edges. The image
            // stays owned by the local pointer.
            EXPECT_TRUE(vcl::DrawIconEx(
                bitmap.Canvas()->Handle(), -3, 2, image.get(), 45, 0, 0, brush.Handle(), vcl::DI_NORMAL));
        } catch (const vcl::EInvalidGraphic&) {
        }
        ++count;
    }
    // Refused inputs count too; an empty folder must not pass as a successful run.
    EXPECT_GT(count, 0);
}

} // namespace
