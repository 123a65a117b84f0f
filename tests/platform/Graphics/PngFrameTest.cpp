/*
 * Wraps PNG data in icon files built in memory and checks how the decoder reads them. Good images
 * must come out as alpha images whose stored colours are premultiplied, and the straight colours
 * must be recoverable from those. Damaged or oversized ones must be refused through the shared
 * table check, each with its own reason.
 */
#include "tests/platform/Graphics/IconTestSupport.h"

#include "platform/Graphics/TBitmap.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <vector>

using anitest::Ico;
using icontest::BadCase;
using icontest::Black;
using icontest::Decode;
using icontest::Pixels;

namespace {

TEST(PngFrame, PngImagesAreAlphaImagesOfTheirOwnSize)
{
    Pixels argb = { 0xFFFF0000, 0x8000FF00, 0x000000FF, 0x40FFFFFF };
    // The directory says 48 x 48; the PNG's own header decides the size.
    auto image = Decode(Ico().Png(2, 2, argb).DirSize(48, 48).Bytes());
    EXPECT_TRUE(image->Png);
    EXPECT_TRUE(image->Alpha);
    EXPECT_EQ(image->BitCount, 32);
    EXPECT_EQ(image->Width, 2);
    EXPECT_EQ(image->Height, 2);
    // Colours are stored multiplied by their alpha: 0x8000FF00 becomes 0x80008000, as 0xFF * 0x80
    // / 0xFF is 0x80, and 0x40FFFFFF becomes 0x40404040.
    EXPECT_EQ(icontest::ColorsOf(*image), (Pixels { 0xFFFF0000, 0x80008000, 0x00000000, 0x40404040 }));
    // Alpha 0 leaves nothing of the colour behind.
    EXPECT_EQ(image->StraightArgb(), (Pixels { 0xFFFF0000, 0x8000FF00, 0x00000000, 0x40FFFFFF }));
}

TEST(PngFrame, PngWithoutAlphaChannelIsOpaque)
{
    // An RGB PNG (no alpha channel) written by the bitmap's own encoder.
    vcl::TBitmap bitmap(2, 1);
    bitmap.ScanLine(0)[0] = 0xFF112233;
    bitmap.ScanLine(0)[1] = 0xFF445566;
    std::string file = ::testing::TempDir() + "icon-rgb.png";
    bitmap.SaveToPngFile(file);
    auto png = anitest::ReadFileBytes(file);
    std::remove(file.c_str());
    auto image = Decode(Ico().Raw(png, 2, 1).Bytes());
    EXPECT_EQ(image->StraightArgb(), (Pixels { 0xFF112233, 0xFF445566 }));
}

std::vector<BadCase> PngBadCases()
{
    const Pixels two = Black(2, 2);
    auto png = Ico::EncodePng(2, 2, two);
    // The closing IEND chunk takes 12 bytes, so losing 20 also cuts into the chunk before it.
    auto cutPng = std::vector<uint8_t>(png.begin(), png.begin() + std::ptrdiff_t(png.size() - 20));
    auto garbledPng = png;
    // The signature and the IHDR chunk fill the first 33 bytes, so the size still reads correctly
    // and the damage falls in a later chunk.
    garbledPng[45] ^= 0xFF;
    return {
        { "PNG cut short", Ico().Raw(cutPng, 2, 2).Bytes(), "bad PNG" },
        { "PNG with a damaged chunk", Ico().Raw(garbledPng, 2, 2).Bytes(), "bad PNG" },
        { "PNG larger than the limit", Ico().Png(1025, 1, Pixels(1025, 0)).Bytes(),
            "PNG image of 1025 x 1 is larger than the limit of 1024 x 1024" },
    };
}

TEST(PngFrame, RefusesBadPngImagesSayingWhy)
{
    icontest::ExpectRefusals(PngBadCases());
}

} // namespace
