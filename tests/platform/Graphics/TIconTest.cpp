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
// draws, or fails with EInvalidGraphic. The test says how many it read, decoded and refused;
// the inputs are part of the sources, so a run that finds none fails.
TEST(TIcon, FuzzInputsDecodeOrFailCleanly)
{
    const std::filesystem::path inputs
        = std::filesystem::path(ANI_SOURCE_DIR) / "fuzz" / "inputs" / "fuzz_ico";
    ASSERT_TRUE(std::filesystem::is_directory(inputs)) << "no fuzz inputs in " << inputs;
    int read = 0, decoded = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(inputs)) {
        SCOPED_TRACE(entry.path().string());
        std::vector<uint8_t> bytes = anitest::ReadFileBytes(entry.path());
        ++read;
        try {
            auto image = Decode(bytes);
            EXPECT_EQ(image->Colors.size(), size_t(image->Width) * size_t(image->Height));
            vcl::TBitmap bitmap(40, 40);
            vcl::TBrush brush;
            EXPECT_TRUE(vcl::DrawIconEx(
                bitmap.Canvas()->Handle(), -3, 2, image.get(), 45, 0, 0, brush.Handle(), vcl::DI_NORMAL));
            ++decoded;
        } catch (const vcl::EInvalidGraphic&) {
            ++refused;
        }
    }
    std::printf("fuzz_ico inputs: %d read, %d decoded, %d refused\n", read, decoded, refused);
    RecordProperty("inputs_read", read);
    RecordProperty("inputs_decoded", decoded);
    RecordProperty("inputs_refused", refused);
    EXPECT_GT(read, 0) << "no input in " << inputs;
}

} // namespace
