/*
 * Checks bitmaps through three ways in: direct pixel access, the canvas with its brush, and the
 * device context that takes blocks of pixels. All three work on the same pixel store, so the tests
 * draw one way and compare Pixels(), which holds the rows from top to bottom as 0xAARRGGBB. PNG
 * files go to the temporary directory of the test run.
 */
#include "platform/Classes.h"
#include "platform/Graphics/TBitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using vcl::TBitmap;

namespace {

std::string TempFile(const char* name)
{
    return ::testing::TempDir() + name;
}

TEST(TBitmap, NewAndEnlargedAreasAreWhiteAndKeptPixelsStay)
{
    TBitmap bitmap(2, 2);
    EXPECT_EQ(bitmap.Pixels(), std::vector<uint32_t>(4, 0xFFFFFFFF));
    bitmap.ScanLine(1)[1] = 0xFF010203;
    bitmap.SetSize(3, 3);
    EXPECT_EQ(bitmap.Pixel(1, 1), 0xFF010203u);
    EXPECT_EQ(bitmap.Pixel(2, 2), 0xFFFFFFFFu);
    bitmap.SetSize(1, 1);
    EXPECT_EQ(bitmap.Pixels(), std::vector<uint32_t>(1, 0xFFFFFFFF));
    // A negative width counts as 0, and a bitmap without width has no pixels even though the
    // height is 4.
    bitmap.SetSize(-5, 4);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_TRUE(bitmap.Pixels().empty());
}

TEST(TCanvas, FillRectUsesTheBrushAndClips)
{
    TBitmap bitmap(3, 2);
    vcl::TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetColor(vcl::RGB(0x10, 0x20, 0x30));
    // The rectangle is left, top, right, bottom with the last two exclusive. On a 3 by 2 bitmap
    // that leaves columns 1 and 2 of row 0.
    canvas->FillRect({ 1, -4, 10, 1 });
    EXPECT_EQ(bitmap.Pixels(),
        (std::vector<uint32_t> { 0xFFFFFFFF, 0xFF102030, 0xFF102030, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF }));

    canvas->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    // A new colour does not bring a clear brush back to painting, so the fill below leaves the
    // bitmap white.
    canvas->Brush()->SetColor(vcl::clBlack);
    canvas->FillRect({ 0, 0, 3, 2 });
    EXPECT_EQ(bitmap.Pixel(0, 0), 0xFFFFFFFFu);

    // A canvas of its own, with no bitmap behind it to draw on.
    vcl::TCanvas loose;
    EXPECT_THROW(loose.FillRect({ 0, 0, 1, 1 }), vcl::EInvalidOperation);
}

TEST(TBitmapDC, PutPixelsClipsAndKeepsPixelsOpaque)
{
    TBitmap bitmap(2, 2);
    const uint32_t block[] = { 0x00000001, 0x00000002, 0x00000003, 0x00000004 };
    // The 2 by 2 block starts one column left of the bitmap and on its last row. Only its second
    // pixel, 0x00000002, lands inside, at (0, 1), and gets an opaque alpha.
    bitmap.Canvas()->Handle()->PutPixels(-1, 1, 2, 2, block, 2);
    EXPECT_EQ(bitmap.Pixels(), (std::vector<uint32_t> { 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000002, 0xFFFFFFFF }));
    uint32_t back[4] = {};
    EXPECT_TRUE(bitmap.Canvas()->Handle()->GetPixels(0, 1, 2, 1, back, 2));
    EXPECT_EQ(back[0], 0xFF000002u);
    // Reading does not clip as writing does: columns 1 and 2 are asked for, the second does not
    // exist, and the call throws.
    EXPECT_THROW(bitmap.Canvas()->Handle()->GetPixels(1, 1, 2, 1, back, 2), vcl::EInvalidOperation);
}

TEST(TBitmap, PngRoundTrip)
{
    TBitmap bitmap(3, 2);
    // The colours differ in each channel and each row, so swapped channels or flipped rows would
    // show.
    const std::vector<uint32_t> pixels
        = { 0xFF000000, 0xFFFFFFFF, 0xFF123456, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.ScanLine(y)[x] = pixels[static_cast<size_t>(y) * 3 + static_cast<size_t>(x)];
    std::string file = TempFile("roundtrip.png");
    bitmap.SaveToPngFile(file);

    TBitmap loaded;
    loaded.LoadFromPngFile(file);
    std::remove(file.c_str());
    EXPECT_EQ(loaded.Width(), 3);
    EXPECT_EQ(loaded.Height(), 2);
    EXPECT_EQ(loaded.Pixels(), pixels);
}

TEST(TBitmap, PngFailuresSayWhyAndLeaveTheBitmap)
{
    TBitmap bitmap(1, 1);
    EXPECT_THROW(bitmap.LoadFromPngFile(TempFile("no-such-file.png")), vcl::EFOpenError);

    std::string garbage = TempFile("garbage.png");
    std::ofstream(garbage) << "not a png at all";
    // Written out instead of EXPECT_THROW, because the message is examined too.
    try {
        bitmap.LoadFromPngFile(garbage);
        ADD_FAILURE() << "loaded";
    } catch (const vcl::EInvalidGraphic& error) {
        EXPECT_NE(error.Message().find("no PNG signature"), std::string::npos) << error.Message();
    }
    std::remove(garbage.c_str());
    // The failed load left the bitmap at its old width.
    EXPECT_EQ(bitmap.Width(), 1);

    EXPECT_THROW(bitmap.SaveToPngFile(TempFile("no-such-dir/out.png")), vcl::EFCreateError);
    TBitmap empty;
    EXPECT_THROW(empty.SaveToPngFile(TempFile("empty.png")), vcl::EInvalidGraphic);
}

} // namespace
