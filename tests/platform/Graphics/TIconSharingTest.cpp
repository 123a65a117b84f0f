// Icons loaded from memory: icons of equal bytes share one image and one check, an icon that
// keeps its pixels only when drawn decodes them then, and the system's cursor loader finds the
// image an icon holds.
#include "builders/IcoBuilder.h"
#include "platform/Classes.h"
#include "platform/Graphics/TIcon.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using anitest::Ico;

namespace {

std::vector<uint8_t> Flat(int side, uint32_t argb)
{
    return Ico().Png(side, side, std::vector<uint32_t>(size_t(side) * side, argb)).Bytes();
}

TEST(TIconSharing, IconsOfEqualBytesShareOneImage)
{
    // Equal bytes in two buffers of their own.
    const std::vector<uint8_t> a = Flat(64, 0xFF336699u), other = Flat(64, 0xFF996633u);
    const std::vector<uint8_t> b(a.begin(), a.end());
    vcl::TIcon first, second, third;
    first.LoadFromMemory(a.data(), a.size());
    second.LoadFromMemory(b.data(), b.size());
    third.LoadFromMemory(other.data(), other.size());
    EXPECT_EQ(first.Handle(), second.Handle());
    EXPECT_NE(first.Handle(), third.Handle());
    EXPECT_EQ(vcl::SharedIconImage(b.data(), b.size()).get(), first.Handle());
    // Read as an icon, bytes whose type field says "cursor" give the same pixels.
    std::vector<uint8_t> cursor = a;
    cursor[2] = 2;
    vcl::TIcon asIcon;
    asIcon.LoadFromMemory(cursor.data(), cursor.size(), vcl::TIconTypeField::LowByteAsIcon);
    EXPECT_TRUE(asIcon.Handle()->Colors == first.Handle()->Colors);
}

// The pixels of an icon loaded to be drawn later go at once, unless an icon of the same bytes
// holds them; drawing decodes them to what loading them at once gives, and keeps them.
TEST(TIconSharing, PixelsLeftUntilDrawnAreDecodedWhenDrawn)
{
    const std::vector<uint8_t> bytes = Flat(128, 0x80402010u);
    const std::unique_ptr<vcl::TIconImage> expected = vcl::DecodeIconImage(bytes.data(), bytes.size());
    vcl::TIcon later;
    later.LoadFromMemory(
        bytes.data(), bytes.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::WhenDrawn);
    EXPECT_FALSE(later.Empty());
    EXPECT_FALSE(later.HoldsPixels());
    EXPECT_EQ(later.Width(), 128);
    EXPECT_EQ(later.Height(), 128);
    EXPECT_EQ(vcl::SharedIconImage(bytes.data(), bytes.size()), nullptr);
    vcl::TIcon again;
    again.LoadFromMemory(
        bytes.data(), bytes.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::WhenDrawn);
    EXPECT_FALSE(again.HoldsPixels());
    const vcl::TIconImage* drawn = later.Handle();
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(later.HoldsPixels());
    EXPECT_TRUE(drawn->Colors == expected->Colors);
    EXPECT_EQ(drawn->Alpha, expected->Alpha);
    EXPECT_EQ(again.Handle(), drawn) << "the image drawn is shared with its group";
    vcl::TIcon kept;
    kept.LoadFromMemory(
        bytes.data(), bytes.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::WhenDrawn);
    EXPECT_TRUE(kept.HoldsPixels()) << "another icon holds them already";
}

// Bytes that change after an icon was loaded from them: an icon whose pixels wait decodes them
// first, and icons loaded from the new bytes are not taken for the old ones.
TEST(TIconSharing, ForgettingTheBytesKeepsTheImage)
{
    std::vector<uint8_t> bytes = Flat(32, 0xFF00FF00u);
    vcl::TIcon later;
    later.LoadFromMemory(
        bytes.data(), bytes.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::WhenDrawn);
    later.ForgetBytes();
    EXPECT_TRUE(later.HoldsPixels());
    const std::vector<uint8_t> red = Flat(32, 0xFFFF0000u);
    ASSERT_EQ(red.size(), bytes.size());
    bytes = red;
    vcl::TIcon fresh;
    fresh.LoadFromMemory(bytes.data(), bytes.size());
    EXPECT_EQ(later.Handle()->Colors[0], 0xFF00FF00u);
    EXPECT_EQ(fresh.Handle()->Colors[0], 0xFFFF0000u);
}

// A bad image fails its load whichever way its pixels are kept, and leaves the icon as it was.
TEST(TIconSharing, ABadImageFailsEitherWay)
{
    const std::vector<uint8_t> good = Flat(16, 0xFF123456u);
    std::vector<uint8_t> bad = good;
    bad.resize(bad.size() - 20);
    for (vcl::TIconPixels pixels : { vcl::TIconPixels::Keep, vcl::TIconPixels::WhenDrawn }) {
        vcl::TIcon icon;
        icon.LoadFromMemory(good.data(), good.size());
        EXPECT_THROW(icon.LoadFromMemory(bad.data(), bad.size(), vcl::TIconTypeField::AsStored, pixels),
            vcl::EInvalidGraphic);
        EXPECT_EQ(icon.Width(), 16);
        EXPECT_EQ(icon.Handle()->Colors[0], 0xFF123456u);
    }
}

// Many icons of equal bytes, loaded and freed in any order, cost the same each: each joins and
// leaves its group at once (a table that walked the others would take minutes here).
TEST(TIconSharing, ManyIconsOfEqualBytesComeAndGo)
{
    const std::vector<uint8_t> bytes = Flat(32, 0xFF445566u);
    std::vector<std::unique_ptr<vcl::TIcon>> icons;
    for (int i = 0; i < 200000; ++i) {
        icons.push_back(std::make_unique<vcl::TIcon>());
        icons.back()->LoadFromMemory(bytes.data(), bytes.size(), vcl::TIconTypeField::AsStored,
            i % 2 == 0 ? vcl::TIconPixels::Keep : vcl::TIconPixels::WhenDrawn);
    }
    for (size_t i = 0; i < icons.size(); i += 2)
        icons[i].reset();
    EXPECT_EQ(icons[1]->Handle()->Colors[0], 0xFF445566u);
    icons.clear();
    EXPECT_EQ(vcl::SharedIconImage(bytes.data(), bytes.size()), nullptr);
}

} // namespace
