#include "tests/platform/Graphics/IconTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using anitest::Ico;
using icontest::BadCase;
using icontest::Black;
using icontest::Decode;
using icontest::Pixels;

namespace {

using Mask = std::vector<uint8_t>;

// Masked images as the decoder keeps them: the XOR colours, their top byte 0xFF where the AND
// bit is 0 and 0 where it is 1.
Pixels Masked(const Pixels& rgb, const Mask& mask)
{
    Pixels out;
    for (size_t i = 0; i < rgb.size(); ++i)
        out.push_back((mask[i] ? 0 : 0xFF000000u) | rgb[i]);
    return out;
}

struct DepthCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    int Width, Height, BitCount;
    Pixels Colors; // expected XOR colours, 0x00RRGGBB
    Mask AndMask;
};

// Nine pixels wide so that 1-bit rows cross a byte and every depth needs row padding.
const Mask NineMask // NOLINT(cert-err58-cpp): a test's constant, made before the tests run
    = { 1, 0, 0, 0, 0, 0, 0, 0, 1, /**/ 0, 1, 0, 0, 0, 0, 0, 1, 0 };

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
        Pixels colors = { 0xFF0000, 0x00FF00, 0x0000FF, 0x848484, 0, 0xFFFFFF, 0x080808, 0, 0xFF00FF, /**/ 0,
            0, 0, 0, 0, 0, 0, 0, 0x00FFFF };
        cases.push_back(
            { "16 bit", Ico().Bmp(16, 9, 2, stored, {}, NineMask).Bytes(), 9, 2, 16, colors, NineMask });
    }
    {
        Pixels stored
            = { 0xF800, 0x07E0, 0x001F, 0x8410, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF };
        Pixels colors = { 0xFF0000, 0x00FF00, 0x0000FF, 0x848284, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0,
            0xFFFFFF };
        cases.push_back({ "16 bit 5-6-5 bit fields",
            Ico().Bmp(16, 9, 2, stored, {}, NineMask).Bitfields(0xF800, 0x07E0, 0x001F).Bytes(), 9, 2, 16,
            colors, NineMask });
    }
    {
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
        // Rows wide enough for the palettes' vectors, with pixels left over after them.
        const int w = 37, h = 3;
        Pixels palette(256);
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = (i * 0x9E3779B1u) >> 8;
        Mask mask;
        for (int i = 0; i < w * h; ++i)
            mask.push_back(uint8_t((i * 7) % 5 == 0));
        for (int bits : { 1, 4, 8 }) {
            Pixels index, colors;
            for (int i = 0; i < w * h; ++i) {
                index.push_back(uint32_t(i * 11 + i / 7) % (1u << bits));
                colors.push_back(palette[index.back()]);
            }
            Pixels used(palette.begin(), palette.begin() + (size_t(1) << bits));
            Ico ico;
            if (bits == 1)
                ico.Bmp1(w, h, index, used, mask);
            else if (bits == 4)
                ico.Bmp4(w, h, index, used, mask);
            else
                ico.Bmp8(w, h, index, used, mask);
            cases.push_back({ bits == 1 ? "1 bit, wide"
                    : bits == 4         ? "4 bit, wide"
                                        : "8 bit, wide",
                ico.Bytes(), w, h, bits, colors, mask });
        }
    }
    {
        // The old 12-byte header: 16-bit sizes and a palette of 3-byte entries.
        std::vector<uint8_t> core = { 12, 0, 0, 0, 3, 0, 4, 0, 1, 0, 1, 0, /* palette */ 0x30, 0x20, 0x10,
            0xC0, 0xB0, 0xA0, /* XOR rows, bottom-up */ 0x40, 0, 0, 0, 0xA0, 0, 0, 0, /* AND rows */ 0x20, 0,
            0, 0, 0x80, 0, 0, 0 };
        cases.push_back({ "1 bit with a core header", Ico().Raw(core, 3, 2).Bytes(), 3, 2, 1,
            { 0xA0B0C0, 0x102030, 0xA0B0C0, 0x102030, 0xA0B0C0, 0x102030 }, { 1, 0, 0, 0, 0, 1 } });
    }
    return cases;
}

TEST(DibDecoder, DecodesEveryBmpDepthWithItsMask)
{
    for (const DepthCase& c : DepthCases()) {
        SCOPED_TRACE(c.Name);
        auto image = Decode(c.Bytes);
        EXPECT_EQ(image->Width, c.Width);
        EXPECT_EQ(image->Height, c.Height);
        EXPECT_EQ(image->BitCount, c.BitCount);
        EXPECT_FALSE(image->Alpha);
        EXPECT_FALSE(image->Png);
        EXPECT_EQ(icontest::ColorsOf(*image), Masked(c.Colors, c.AndMask));
    }
}

TEST(DibDecoder, AlphaImageIgnoresItsMaskAndPremultipliesWithRounding)
{
    // One non-zero alpha byte makes the whole image an alpha image, its AND mask unused.
    Pixels argb = { 0x00FFFFFF, 0x80FFFFFF, 0x64C86432, 0xFF4D4D4D, 0x01FFFFFF, 0xFE102030 };
    auto image = Decode(Ico().Bmp32(3, 2, argb, { 1, 1, 1, 1, 1, 1 }).Bytes());
    EXPECT_TRUE(image->Alpha);
    // (c * a + 127) / 255: 255 at 128 gives 128, 200 at 100 gives 78, 100 at 100 gives 39.
    Pixels premultiplied = { 0x00000000, 0x80808080, 0x644E2714, 0xFF4D4D4D, 0x01010101, 0xFE102030 };
    EXPECT_EQ(icontest::ColorsOf(*image), premultiplied);
}

TEST(DibDecoder, StraightArgbOfAlphaImagesPremultipliesToTheSameColours)
{
    // The straight picture is derived from the premultiplied one, round(c' * 255 / a): where the
    // stored colour cannot be told back (200 at alpha 100 premultiplies as 199 does), the one
    // given premultiplies to the same colour, and alpha 0 gives 0.
    Pixels argb = { 0x00FFFFFF, 0x80FFFFFF, 0x64C86432, 0xFF4D4D4D, 0x01FFFFFF, 0xFE102030 };
    auto image = Decode(Ico().Bmp32(3, 2, argb).Bytes());
    Pixels straight = { 0x00000000, 0x80FFFFFF, 0x64C76333, 0xFF4D4D4D, 0x01FFFFFF, 0xFE102030 };
    EXPECT_EQ(image->StraightArgb(), straight);
    EXPECT_EQ(icontest::ColorsOf(*Decode(Ico().Bmp32(3, 2, straight).Bytes())), icontest::ColorsOf(*image));
}

TEST(DibDecoder, StraightArgbOfMaskedImages)
{
    // AND 0: the colour, opaque. AND 1 and black: transparent. AND 1 and a colour: the screen
    // would invert there, which a picture shows as opaque black.
    auto image = Decode(Ico().Bmp24(4, 1, { 0x336699, 0, 0x336699, 0 }, { 0, 0, 1, 1 }).Bytes());
    EXPECT_EQ(image->StraightArgb(), (Pixels { 0xFF336699, 0xFF000000, 0xFF000000, 0x00000000 }));
    EXPECT_FALSE(image->Transparent(2, 0));
    EXPECT_TRUE(image->Transparent(3, 0));
}

TEST(DibDecoder, LargestAllowedSizeDecodes)
{
    auto image = Decode(Ico().Bmp(1, 1024, 1, Pixels(1024, 1)).Bytes());
    EXPECT_EQ(image->Width, 1024);
    EXPECT_EQ(image->Colors[1023], 0xFFFFFFFFu);
}

std::vector<BadCase> DibBadCases()
{
    const Pixels two = Black(2, 2);
    return {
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
    };
}

TEST(DibDecoder, RefusesBadBitmapsSayingWhy)
{
    icontest::ExpectRefusals(DibBadCases());
}

} // namespace
