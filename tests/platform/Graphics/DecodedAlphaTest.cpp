// An alpha image decoded as stored holds the file's own values, whatever the layout; decoded for
// drawing, the same pixels come out premultiplied as before.
#include "builders/IcoBuilder.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/TIcon.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct StoredCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
};

TEST(DecodedAlpha, AsStoredKeepsTheFileValuesOfEveryAlphaImage)
{
    // Faint colours that premultiplying would move, colours under alpha 0, and a row of
    // every other level.
    std::vector<uint32_t> argb
        = { 0x286B7F9B, 0x01FF8040, 0x00123456, 0xFF000000, 0x7F808182, 0xFE102030, 0x03FFFFFF, 0x80FF00FF };
    // The same pixels as BI_BITFIELDS with the standard masks, which the decoder reads another way.
    const StoredCase cases[] = {
        { "32-bit bitmap", anitest::Ico().Bmp32(4, 2, argb).Bytes() },
        { "32-bit bitfields", anitest::Ico().Bmp32(4, 2, argb).Bitfields(0xFF0000, 0xFF00, 0xFF).Bytes() },
        { "PNG", anitest::Ico().Png(4, 2, argb).Bytes() },
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const vcl::TIconDirectory directory = vcl::ReadIconDirectory(c.Bytes.data(), c.Bytes.size());
        const vcl::TDecodedIcon stored = vcl::DecodeIconEntry(
            directory, c.Bytes.data(), c.Bytes.size(), 0, vcl::TDecodedAlpha::AsStored);
        EXPECT_TRUE(stored.Alpha);
        EXPECT_FALSE(stored.Premultiplied);
        EXPECT_EQ(std::vector<uint32_t>(stored.Pixels.begin(), stored.Pixels.end()), argb);

        // Drawing still gets every channel as (c * a + 127) / 255.
        const auto drawn = vcl::DecodeIconImage(c.Bytes.data(), c.Bytes.size(), 0);
        for (size_t i = 0; i < argb.size(); ++i) {
            const uint32_t a = argb[i] >> 24;
            auto channel
                = [&](int shift) { return ((((argb[i] >> shift) & 0xFF) * a + 127) / 255) << shift; };
            const uint32_t premultiplied
                = a == 255 ? argb[i] : (a << 24) | channel(16) | channel(8) | channel(0);
            EXPECT_EQ(drawn->Colors[i], premultiplied) << "pixel " << i;
        }
    }
}

} // namespace
