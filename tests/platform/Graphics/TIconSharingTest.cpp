// Icons loaded from memory: icons of equal bytes loaded through one pool share one image and
// one check, an icon that keeps its pixels only when drawn decodes them then, and the pool and
// its icons tell whoever holds equal bytes (the system's cursor loader) the image and the check.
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
    vcl::TIconPool pool;
    vcl::TIcon first, second, third, apart;
    const auto keep = vcl::TIconPixels::Keep;
    first.LoadFromMemory(a.data(), a.size(), vcl::TIconTypeField::AsStored, keep, &pool);
    second.LoadFromMemory(b.data(), b.size(), vcl::TIconTypeField::AsStored, keep, &pool);
    third.LoadFromMemory(other.data(), other.size(), vcl::TIconTypeField::AsStored, keep, &pool);
    apart.LoadFromMemory(b.data(), b.size());
    EXPECT_EQ(first.Handle(), second.Handle());
    EXPECT_NE(first.Handle(), third.Handle());
    EXPECT_NE(first.Handle(), apart.Handle()) << "an icon outside the pool shares nothing";
    EXPECT_TRUE(apart.Handle()->Colors == first.Handle()->Colors);
    EXPECT_EQ(pool.Count(), 2u);
    // The pool gives its image to whoever holds equal bytes, the icon its check, and nothing
    // to other bytes.
    EXPECT_EQ(pool.ImageOf(b.data(), b.size()).get(), first.Handle());
    vcl::TIconImageFacts facts;
    ASSERT_TRUE(first.CheckedFacts(b.data(), b.size(), facts));
    EXPECT_EQ(facts.Width, 64);
    EXPECT_FALSE(first.CheckedFacts(other.data(), other.size(), facts));
    EXPECT_FALSE(apart.CheckedFacts(b.data(), b.size(), facts)) << "it was loaded through no pool";
    // Read as an icon, bytes whose type field says "cursor" give the same pixels, and they
    // are handed to bytes that store either type; read as stored, only to the same type.
    std::vector<uint8_t> cursor = a;
    cursor[2] = 2;
    vcl::TIcon asIcon;
    asIcon.LoadFromMemory(cursor.data(), cursor.size(), vcl::TIconTypeField::LowByteAsIcon, keep, &pool);
    EXPECT_TRUE(asIcon.Handle()->Colors == first.Handle()->Colors);
    EXPECT_TRUE(asIcon.CheckedFacts(a.data(), a.size(), facts));
    EXPECT_TRUE(asIcon.CheckedFacts(cursor.data(), cursor.size(), facts));
    EXPECT_FALSE(first.CheckedFacts(cursor.data(), cursor.size(), facts));
    EXPECT_EQ(pool.ImageOf(cursor.data(), cursor.size()).get(), asIcon.Handle());
    std::vector<uint8_t> neither = a;
    neither[2] = 3;
    EXPECT_FALSE(asIcon.CheckedFacts(neither.data(), neither.size(), facts));
    EXPECT_EQ(pool.ImageOf(neither.data(), neither.size()), nullptr);
}

// The pixels of an icon loaded to be drawn later go at once, unless an icon of the same bytes
// holds them; drawing decodes them to what loading them at once gives, and keeps them.
TEST(TIconSharing, PixelsLeftUntilDrawnAreDecodedWhenDrawn)
{
    const std::vector<uint8_t> bytes = Flat(128, 0x80402010u);
    const std::unique_ptr<vcl::TIconImage> expected = vcl::DecodeIconImage(bytes.data(), bytes.size());
    vcl::TIconPool pool;
    vcl::TIcon later;
    later.LoadFromMemory(
        bytes.data(), bytes.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::WhenDrawn, &pool);
    EXPECT_FALSE(later.Empty());
    EXPECT_FALSE(later.HoldsPixels());
    EXPECT_EQ(later.Width(), 128);
    EXPECT_EQ(later.Height(), 128);
    EXPECT_EQ(pool.ImageOf(bytes.data(), bytes.size()), nullptr);
    vcl::TIconImageFacts facts;
    ASSERT_TRUE(later.CheckedFacts(bytes.data(), bytes.size(), facts));
    EXPECT_EQ(facts.Height, 128);
    vcl::TIcon again;
    again.LoadFromMemory(
        bytes.data(), bytes.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::WhenDrawn, &pool);
    EXPECT_FALSE(again.HoldsPixels());
    const vcl::TIconImage* drawn = later.Handle();
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(later.HoldsPixels());
    EXPECT_TRUE(drawn->Colors == expected->Colors);
    EXPECT_EQ(drawn->Alpha, expected->Alpha);
    EXPECT_EQ(again.Handle(), drawn) << "the image drawn is shared with its pool";
    EXPECT_EQ(pool.ImageOf(bytes.data(), bytes.size()).get(), drawn) << "and with whoever asks the pool";
    vcl::TIcon kept;
    kept.LoadFromMemory(
        bytes.data(), bytes.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::WhenDrawn, &pool);
    EXPECT_TRUE(kept.HoldsPixels()) << "another icon holds them already";
}

// Bytes that change after an icon was loaded from them: an icon whose pixels wait decodes them
// first, and icons loaded from the new bytes are not taken for the old ones.
TEST(TIconSharing, ForgettingTheBytesKeepsTheImage)
{
    std::vector<uint8_t> bytes = Flat(32, 0xFF00FF00u);
    vcl::TIconPool pool;
    vcl::TIcon later;
    later.LoadFromMemory(
        bytes.data(), bytes.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::WhenDrawn, &pool);
    later.ForgetBytes();
    EXPECT_TRUE(later.HoldsPixels());
    EXPECT_EQ(pool.Count(), 0u);
    vcl::TIconImageFacts facts;
    EXPECT_FALSE(later.CheckedFacts(bytes.data(), bytes.size(), facts));
    EXPECT_EQ(pool.ImageOf(bytes.data(), bytes.size()), nullptr);
    const std::vector<uint8_t> red = Flat(32, 0xFFFF0000u);
    ASSERT_EQ(red.size(), bytes.size());
    bytes = red;
    vcl::TIcon fresh;
    fresh.LoadFromMemory(
        bytes.data(), bytes.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::Keep, &pool);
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
        vcl::TIconPool pool;
        vcl::TIcon icon;
        icon.LoadFromMemory(good.data(), good.size(), vcl::TIconTypeField::AsStored, pixels, &pool);
        EXPECT_THROW(
            icon.LoadFromMemory(bad.data(), bad.size(), vcl::TIconTypeField::AsStored, pixels, &pool),
            vcl::EInvalidGraphic);
        EXPECT_EQ(icon.Width(), 16);
        EXPECT_EQ(icon.Handle()->Colors[0], 0xFF123456u);
        EXPECT_EQ(pool.Count(), 1u);
    }
}

// Many icons of equal bytes, loaded and freed in any order, cost the same each: each joins and
// leaves its entry at once (a pool that walked the others would take minutes here).
TEST(TIconSharing, ManyIconsOfEqualBytesComeAndGo)
{
    const std::vector<uint8_t> bytes = Flat(32, 0xFF445566u);
    vcl::TIconPool pool;
    std::vector<std::unique_ptr<vcl::TIcon>> icons;
    for (int i = 0; i < 200000; ++i) {
        icons.push_back(std::make_unique<vcl::TIcon>());
        icons.back()->LoadFromMemory(bytes.data(), bytes.size(), vcl::TIconTypeField::AsStored,
            i % 2 == 0 ? vcl::TIconPixels::Keep : vcl::TIconPixels::WhenDrawn, &pool);
    }
    EXPECT_EQ(pool.Count(), 1u);
    EXPECT_TRUE(icons[1]->HoldsPixels()) << "the others hold the pixels already";
    for (size_t i = 0; i < icons.size(); i += 2)
        icons[i].reset();
    EXPECT_EQ(icons[1]->Handle()->Colors[0], 0xFF445566u);
    icons.clear();
    EXPECT_EQ(pool.Count(), 0u);
}

// The bytes of an icon that has gone may change: the icons still there are found by their own,
// whichever came first.
TEST(TIconSharing, AnEntryIsFoundByTheBytesOfTheIconsStillThere)
{
    const std::vector<uint8_t> original = Flat(24, 0xFF224466u), other = Flat(24, 0xFF664422u);
    ASSERT_EQ(original.size(), other.size());
    vcl::TIconPool pool;
    const auto keep = vcl::TIconPixels::Keep;
    for (bool firstGoesFirst : { true, false }) {
        std::vector<uint8_t> a = original, b = original;
        auto first = std::make_unique<vcl::TIcon>();
        auto second = std::make_unique<vcl::TIcon>();
        first->LoadFromMemory(a.data(), a.size(), vcl::TIconTypeField::AsStored, keep, &pool);
        second->LoadFromMemory(b.data(), b.size(), vcl::TIconTypeField::AsStored, keep, &pool);
        std::unique_ptr<vcl::TIcon>& gone = firstGoesFirst ? first : second;
        std::vector<uint8_t>& goneBytes = firstGoesFirst ? a : b;
        const std::vector<uint8_t>& stayBytes = firstGoesFirst ? b : a;
        const vcl::TIconImage* image = (firstGoesFirst ? second : first)->Handle();
        gone.reset();
        goneBytes = other;
        vcl::TIcon third;
        third.LoadFromMemory(stayBytes.data(), stayBytes.size(), vcl::TIconTypeField::AsStored, keep, &pool);
        EXPECT_EQ(third.Handle(), image) << firstGoesFirst;
        EXPECT_EQ(pool.Count(), 1u) << firstGoesFirst;
    }
    EXPECT_EQ(pool.Count(), 0u);
}

// Icons that outlive their pool leave it as it goes, keeping their images (waiting pixels are
// decoded then); an icon loaded again from other bytes leaves the entry of its old ones.
TEST(TIconSharing, IconsOutliveTheirPool)
{
    const std::vector<uint8_t> green = Flat(16, 0xFF00FF00u), blue = Flat(16, 0xFF0000FFu);
    vcl::TIcon kept, waiting, moved;
    {
        vcl::TIconPool pool;
        kept.LoadFromMemory(
            green.data(), green.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::Keep, &pool);
        waiting.LoadFromMemory(
            blue.data(), blue.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::WhenDrawn, &pool);
        moved.LoadFromMemory(
            green.data(), green.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::Keep, &pool);
        EXPECT_EQ(pool.Count(), 2u);
        moved.LoadFromMemory(
            blue.data(), blue.size(), vcl::TIconTypeField::AsStored, vcl::TIconPixels::Keep, &pool);
        EXPECT_EQ(pool.Count(), 2u);
        EXPECT_EQ(moved.Handle()->Colors[0], 0xFF0000FFu);
        EXPECT_FALSE(waiting.HoldsPixels()) << "the pixels were not there to share when it was loaded";
    }
    EXPECT_TRUE(waiting.HoldsPixels());
    vcl::TIconImageFacts facts;
    EXPECT_FALSE(kept.CheckedFacts(green.data(), green.size(), facts));
    EXPECT_EQ(kept.Handle()->Colors[0], 0xFF00FF00u);
    EXPECT_EQ(waiting.Handle()->Colors[0], 0xFF0000FFu);
}

} // namespace
