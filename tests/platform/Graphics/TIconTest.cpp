#include "tests/platform/Graphics/IconTestSupport.h"

#include "platform/Classes.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/Windows/Windows.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <vector>

using anitest::Ico;
using icontest::BadCase;
using icontest::Black;
using icontest::Decode;
using icontest::Pixels;

namespace {

void ExpectLoadsFromPositionToEnd(vcl::TStream& stream)
{
    stream.SetPosition(3);
    vcl::TIcon icon;
    EXPECT_TRUE(icon.Empty());
    EXPECT_EQ(icon.Width(), 0);
    icon.LoadFromStream(&stream);
    EXPECT_EQ(icon.Width(), 3);
    EXPECT_EQ(icon.Height(), 4);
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
    stream.SetPosition(0);
    icon.LoadFromStream(&stream);
    vcl::HICON before = icon.Handle();

    vcl::TMemoryStream bad;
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
TEST(TIcon, FuzzInputsDecodeOrFailCleanly)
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
            EXPECT_TRUE(vcl::DrawIconEx(
                bitmap.Canvas()->Handle(), -3, 2, image.get(), 45, 0, 0, brush.Handle(), vcl::DI_NORMAL));
        } catch (const vcl::EInvalidGraphic&) {
        }
        ++count;
    }
    EXPECT_GT(count, 0);
}

} // namespace
