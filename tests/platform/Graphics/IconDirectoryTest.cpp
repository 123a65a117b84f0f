/*
 * Checks how the directory at the head of an icon file is read: which image is chosen, which
 * entries are refused and where the hotspot comes from. The files are built in memory; good ones
 * go through Decode or straight to the vcl functions, bad ones to ExpectRefusals together with the
 * message they should give. The choice goes by nearness to 32 x 32, then bit count, then order in
 * the directory, and is final even if the chosen image cannot be read.
 */
#include "tests/platform/Graphics/IconTestSupport.h"

#include "platform/Graphics/IconDirectory.h"

#include <gtest/gtest.h>

#include <vector>

using anitest::Ico;
using icontest::BadCase;
using icontest::Black;
using icontest::Decode;
using icontest::Pixels;

namespace {

struct SelectionCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    int Expected;
};

// A directory size of 0 stands for 256, which is 448 away from 32 x 32 against 128 for 96 x 96;
// taken as plain 0 it would be 64 away and win. Read as a bit depth, the hotspot value 99 would
// beat 24 and entry 0 would win. The last row's first entry has 32 bits, but its offset of 1 << 30
// puts them out of reach, so the 8-bit image wins the tie.
std::vector<SelectionCase> SelectionCases()
{
    Pixels png32(size_t { 32 } * 32, 0xFF000000);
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

TEST(IconDirectory, SelectsTheImageNearestTheStandardSize)
{
    for (const SelectionCase& c : SelectionCases()) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(vcl::SelectIconImage(c.Bytes.data(), c.Bytes.size()), c.Expected);
        EXPECT_EQ(Decode(c.Bytes)->Entry, c.Expected);
    }
}

TEST(IconDirectory, ChosenImageThatCannotBeReadIsAnError)
{
    // The nearest image lies beyond the data; the decoder does not fall back to another.
    auto bytes = Ico().Bmp24(48, 48, Black(48, 48)).Bmp24(32, 32, Black(32, 32)).Truncate(100).Bytes();
    EXPECT_THROW(Decode(bytes), vcl::EInvalidGraphic);
    // Asking for entry 0 by index still works, so damage to one image does not spoil the others.
    EXPECT_EQ(vcl::DecodeIconImage(bytes.data(), bytes.size(), 0)->Width, 48);
}

std::vector<uint8_t> Header(uint16_t reserved, uint16_t type, uint16_t count)
{
    return { uint8_t(reserved), uint8_t(reserved >> 8), uint8_t(type), uint8_t(type >> 8), uint8_t(count),
        uint8_t(count >> 8) };
}

// Two entries need 6 + 2 * 16 = 38 bytes. Offset 0xFFFFFFF0 plus size 0x20 wraps to 0x10 in 32
// bits, which would seem to lie inside the data, so the bounds check has to work without that
// wrap.
std::vector<BadCase> DirectoryBadCases()
{
    const Pixels two = Black(2, 2);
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
    };
}

TEST(IconDirectory, RefusesBadDirectoriesSayingWhy)
{
    icontest::ExpectRefusals(DirectoryBadCases());
}

TEST(IconDirectory, ImageIndexOutsideTheDirectory)
{
    auto bytes = Ico().Bmp24(2, 2, Black(2, 2)).Bytes();
    // With a count of 1 the sole valid index is 0, so 1 and -1 test the nearest values on either
    // side.
    EXPECT_EQ(vcl::IconImageCount(bytes.data(), bytes.size()), 1);
    EXPECT_THROW(vcl::DecodeIconImage(bytes.data(), bytes.size(), 1), vcl::EInvalidGraphic);
    EXPECT_THROW(vcl::DecodeIconImage(bytes.data(), bytes.size(), -1), vcl::EInvalidGraphic);
}

TEST(IconDirectory, HotspotComesFromCursorDirectories)
{
    // 5 and 7 differ, so swapped x and y would be noticed.
    auto cursor = Decode(Ico().Cursor(5, 7).Bmp24(8, 8, Pixels(64, 0)).Bytes());
    EXPECT_EQ(cursor->HotspotX, 5);
    EXPECT_EQ(cursor->HotspotY, 7);
    auto icon = Decode(Ico().Bmp24(8, 8, Pixels(64, 0)).Bytes());
    EXPECT_EQ(icon->HotspotX, 0);
    EXPECT_EQ(icon->HotspotY, 0);
}

} // namespace
