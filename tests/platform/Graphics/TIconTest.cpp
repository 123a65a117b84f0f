/*
 * Tests loading icons from streams, the state an icon keeps after a failed load, and the row spans
 * stored with a decoded image. The stream tests share one check that runs on a memory stream and
 * on a file stream. The fuzz inputs are decoded and drawn, with a count of how many were refused.
 * The span test computes the expected spans from the decoded pixels by a plain, slow method and
 * compares them with the stored ones.
 */
#include "tests/platform/Graphics/IconTestSupport.h"

#include "platform/Classes.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/Windows/Windows.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Expects a stream of three foreign bytes followed by a 3 x 4 cursor with its hotspot at x = 1. A
// load that began at the start of the stream would meet the foreign bytes, and one that stopped
// early would leave the position before the end.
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
            // The inner block closes the writing stream, so the file is complete before it is
            // opened for reading.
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
    // The handle is compared later as a pointer, so even an equal icon put in its place would be
    // noticed.
    vcl::HICON before = icon.Handle();

    vcl::TMemoryStream bad;
    // Ten bytes hold the 6-byte icon header and only 4 of the 16 bytes of the first directory
    // entry.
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
            // The icon starts 3 pixels left of the bitmap and, 45 wide, ends at column 42 of 40,
            // so drawing has to clip on both sides.
            EXPECT_TRUE(vcl::DrawIconEx(
                bitmap.Canvas()->Handle(), -3, 2, image.get(), 45, 0, 0, brush.Handle(), vcl::DI_NORMAL));
            ++decoded;
        } catch (const vcl::EInvalidGraphic&) {
            // Only EInvalidGraphic counts as a refusal; an exception of another type leaves the
            // loop and fails the test.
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

namespace {

// A row's spans as TIconImage describes them, found pixel by pixel.
vcl::TIconImage::TRowSpan SpansOfRow(const uint32_t* row, int width)
{
    // Spans are measured in groups of eight pixels, and the last group may be short: width 9 gives
    // two groups, the second holding one pixel.
    const int groups = (width + 7) / 8;
    auto groupEnd = [width](int g) { return std::min(width, g * 8 + 8); };
    auto anySet = [&](int g) {
        for (int x = g * 8; x < groupEnd(g); ++x)
            if (row[x] != 0)
                return true;
        return false;
    };
    auto allOpaque = [&](int g) {
        for (int x = g * 8; x < groupEnd(g); ++x)
            if ((row[x] >> 24) != 0xFF)
                return false;
        return true;
    };
    int first = 0, last = groups;
    while (first < groups && !anySet(first))
        ++first;
    // A row without a set pixel has spans that are all zero.
    if (first == groups)
        return {};
    // This stops without a bounds check because group first is known to hold a set pixel.
    while (!anySet(last - 1))
        --last;
    // Looks for the opaque run with the most pixels. The comparison is strict, so the earliest of
    // equally long runs wins.
    int bestFirst = first, bestEnd = first, bestPixels = 0;
    for (int g = first; g < last; ++g) {
        int end = g;
        while (end < last && allOpaque(end))
            ++end;
        // Length is counted in pixels, not groups, so a short last group adds only what it has: at
        // width 20, groups 1 and 2 make 20 - 8 = 12.
        if (end > g && groupEnd(end - 1) - g * 8 > bestPixels) {
            bestFirst = g;
            bestEnd = end;
            bestPixels = groupEnd(end - 1) - g * 8;
        }
        // Group end is either past the last one or not fully opaque, so the loop's own increment
        // may step over it.
        g = std::max(g, end);
    }
    // Fewer than 8 pixels can only be a short last group standing alone. It isn't kept as an
    // opaque span; the span becomes empty at the first set group.
    if (bestPixels < 8)
        bestFirst = bestEnd = first;
    // A group index one past the end is held to the width: at width 9, group 2 would give column
    // 16 and gives 9.
    auto column = [width](int g) { return uint16_t(std::min(g * 8, width)); };
    return { column(first), column(last), column(bestFirst), column(bestEnd) };
}

} // namespace

// The spans kept for drawing, for rows of every kind of width (a short last group, rows of more
// than 64 groups) with runs of transparent, opaque and translucent pixels, in an image drawn
// by its alpha and in one drawn by its mask.
TEST(TIcon, RowSpansFollowThePixels)
{
    // A fixed seed yields the same pixels on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int width : { 1, 7, 8, 9, 31, 32, 40, 64, 100, 504, 512, 513, 520, 600, 1024 }) {
        const int height = 12;
        Pixels argb(size_t(width) * height);
        std::vector<uint8_t> mask(argb.size());
        for (int y = 0; y < height; ++y) {
            // Runs of one kind of pixel, of lengths that move across the groups' edges; the first
            // rows all transparent, all opaque, and opaque but for one pixel.
            size_t x = 0;
            while (x < size_t(width)) {
                const uint32_t kind = y == 0 ? 0 : y == 1 ? 1 : next() % 3;
                const size_t run = y < 3 ? size_t(width) : 1 + next() % 40;
                for (size_t end = std::min(size_t(width), x + run); x < end; ++x) {
                    const size_t at = size_t(y) * size_t(width) + x;
                    const uint32_t color = next() & 0x00FFFFFFu;
                    argb[at] = kind == 0 ? 0
                        : kind == 1      ? 0xFF000000u | color
                                         : 0x80000000u | (color & 0x7F7F7Fu);
                    mask[at] = kind == 0 ? 1 : 0;
                }
            }
            if (y == 2)
                argb[size_t(y) * size_t(width) + size_t(width) / 2] = 0x10000000u;
        }
        Pixels colors(argb.size());
        // Without alpha in any pixel, the second file shows its transparency through the mask
        // alone.
        for (size_t i = 0; i < argb.size(); ++i)
            colors[i] = argb[i] & 0x00FFFFFFu;
        for (const auto& bytes :
            { Ico().Bmp32(width, height, argb).Bytes(), Ico().Bmp32(width, height, colors, mask).Bytes() }) {
            const auto image = Decode(bytes);
            ASSERT_EQ(image->Width, width);
            for (int y = 0; y < height; ++y) {
                SCOPED_TRACE("width " + std::to_string(width) + ", row " + std::to_string(y)
                    + (image->Alpha ? ", alpha" : ", masked"));
                // The expected spans come from the decoded colours, not from the input, so this
                // tests that spans and stored pixels agree, whatever the decoder made of the
                // input.
                const auto expected = SpansOfRow(image->Colors.data() + size_t(y) * size_t(width), width);
                const auto span = image->Span(size_t(y));
                EXPECT_EQ(span.First, expected.First);
                EXPECT_EQ(span.End, expected.End);
                EXPECT_EQ(span.OpaqueFirst, expected.OpaqueFirst);
                EXPECT_EQ(span.OpaqueEnd, expected.OpaqueEnd);
            }
        }
    }
}
