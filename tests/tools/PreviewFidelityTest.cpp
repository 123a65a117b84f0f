// anicursor preview writes only what changes from one frame to the next, yet shows every step
// as it is: the GIF decoded with giflib and composited by its disposal methods, and the WebP
// decoded with libwebp's animation decoder, give at every moment the picture of the step that
// plays then, worked out here from the cursor as the package reads it.
#include "ANICursorList/TANICursor.h"
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Windows/CursorLoader.h"
#include "tests/support/TestPlatform.h"
#include "tests/tools/CliRun.h"

#include <gif_lib.h>
#include <webp/demux.h>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using anitest::Ani;
using anitest::Ico;

namespace {

class PreviewFidelity : public anitest::CliTest { };

// A picture shown for a time: 0xAARRGGBB pixels of the whole canvas.
struct Shown {
    std::vector<uint32_t> Argb;
    int64_t Duration = 0;
    // GIF only: whether the step's colours are exact (255 colours or fewer), so that a reduced
    // palette's colours are not compared.
    bool ExactColours = true;
};

enum class Format { Gif, Webp };

// What the preview must show, step by step: the frame's image as the cursor draws it, straight,
// at the top left of the largest frame's size; a GIF pixel opaque from half alpha up.
std::vector<Shown> ExpectedSteps(const std::vector<uint8_t>& bytes, Format format, int& width, int& height)
{
    ANICursorList::TANICursor cursor;
    anitest::SetData(cursor, bytes);
    cursor.SetFields();
    const std::vector<int32_t> rates = cursor.Rates();
    width = height = 1;
    for (int step = 0; step < cursor.GetStepCount(); ++step) {
        const vcl::TIconImage& image = *cursor.GetIcon(step)->Handle();
        width = std::max(width, image.Width);
        height = std::max(height, image.Height);
    }
    std::vector<Shown> steps;
    for (int step = 0; step < cursor.GetStepCount(); ++step) {
        const vcl::TIconImage& image = *cursor.GetIcon(step)->Handle();
        const std::vector<uint32_t> straight = image.StraightArgb();
        Shown shown { std::vector<uint32_t>(size_t(width) * size_t(height), 0), 0, true };
        std::set<uint32_t> colours;
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                uint32_t pixel = straight[size_t(y) * size_t(image.Width) + size_t(x)];
                if (format == Format::Gif) {
                    pixel = (pixel >> 24) < 128 ? 0 : 0xFF000000u | pixel;
                    if (pixel != 0)
                        colours.insert(pixel);
                }
                shown.Argb[size_t(y) * size_t(width) + size_t(x)] = pixel;
            }
        shown.ExactColours = colours.size() <= 255;
        const uint32_t ms
            = std::min<uint32_t>(vcl::JiffiesToMilliseconds(uint32_t(rates[size_t(step)])), 655350);
        shown.Duration = format == Format::Gif ? std::clamp<int64_t>((ms + 5) / 10, 1, 65535) * 10
                                               : std::max<int64_t>(ms, 1);
        steps.push_back(std::move(shown));
    }
    return steps;
}

// The GIF's frames composited onto a clear canvas by their disposal methods, each with its time.
std::vector<Shown> DecodedGif(const std::filesystem::path& path, int& width, int& height)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    std::vector<Shown> frames;
    if (gif == nullptr)
        return frames;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return frames;
    }
    width = gif->SWidth;
    height = gif->SHeight;
    std::vector<uint32_t> canvas(size_t(width) * size_t(height), 0), saved;
    int disposal = 0, left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        // What the frame before leaves behind.
        if (disposal == 2)
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    canvas[size_t(y) * size_t(width) + size_t(x)] = 0;
        if (disposal == 3)
            canvas = saved;
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control {};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& desc = image.ImageDesc;
        saved = canvas;
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[size_t(y) * size_t(desc.Width) + size_t(x)];
                const int cx = desc.Left + x, cy = desc.Top + y;
                if (index == control.TransparentColor || cx >= width || cy >= height)
                    continue;
                EXPECT_LT(index, map->ColorCount) << "frame " << i << " names a colour its table lacks";
                const GifColorType c = map->Colors[std::min(index, map->ColorCount - 1)];
                canvas[size_t(cy) * size_t(width) + size_t(cx)]
                    = 0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
            }
        disposal = control.DisposalMode;
        left = desc.Left;
        top = desc.Top;
        right = std::min(width, desc.Left + desc.Width);
        bottom = std::min(height, desc.Top + desc.Height);
        frames.push_back({ canvas, int64_t { control.DelayTime } * 10, true });
    }
    DGifCloseFile(gif, &error);
    return frames;
}

std::vector<Shown> DecodedWebp(const std::filesystem::path& path, int& width, int& height)
{
    std::vector<uint8_t> bytes = anitest::ReadFileBytes(path);
    WebPData data { bytes.data(), bytes.size() };
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    std::vector<Shown> frames;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr)
        return frames;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    width = int(info.canvas_width);
    height = int(info.canvas_height);
    uint8_t* rgba = nullptr;
    int timestamp = 0, before = 0;
    while (WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) {
        Shown frame { std::vector<uint32_t>(size_t(width) * size_t(height)), timestamp - before, true };
        for (size_t i = 0; i < frame.Argb.size(); ++i) {
            const uint8_t* p = rgba + 4 * i;
            frame.Argb[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
        before = timestamp;
        frames.push_back(std::move(frame));
    }
    WebPAnimDecoderDelete(decoder);
    return frames;
}

// Both animations run for the same time and show the same picture at every moment, whichever
// of their frames are merged or split.
void ExpectSameTimeline(const std::vector<Shown>& expected, std::vector<Shown> got)
{
    // libwebp writes an animation of one picture as a still image, without a time.
    if (got.size() == 1 && got[0].Duration == 0)
        for (const Shown& shown : expected)
            got[0].Duration += shown.Duration;
    int64_t expectedTotal = 0, gotTotal = 0;
    for (const Shown& shown : expected)
        expectedTotal += shown.Duration;
    for (const Shown& shown : got)
        gotTotal += shown.Duration;
    ASSERT_EQ(gotTotal, expectedTotal) << "the loop's time";
    size_t e = 0, g = 0;
    int64_t eLeft = expected.empty() ? 0 : expected[0].Duration, gLeft = got.empty() ? 0 : got[0].Duration;
    int64_t at = 0;
    while (e < expected.size() && g < got.size()) {
        const Shown& want = expected[e];
        const Shown& have = got[g];
        ASSERT_EQ(have.Argb.size(), want.Argb.size());
        for (size_t i = 0; i < want.Argb.size(); ++i) {
            const bool same = want.ExactColours ? have.Argb[i] == want.Argb[i]
                                                : (have.Argb[i] == 0) == (want.Argb[i] == 0);
            ASSERT_TRUE(same) << "at " << at << " ms (step " << e << ", frame " << g << "), pixel " << i
                              << ": " << std::hex << have.Argb[i] << " shown for " << want.Argb[i];
        }
        const int64_t step = std::min(eLeft, gLeft);
        at += step;
        eLeft -= step;
        gLeft -= step;
        if (eLeft == 0 && ++e < expected.size())
            eLeft = expected[e].Duration;
        if (gLeft == 0 && ++g < got.size())
            gLeft = got[g].Duration;
    }
}

void ExpectPreviewShowsEveryStep(const std::string& file, const std::filesystem::path& dir)
{
    const std::vector<uint8_t> bytes = anitest::ReadFileBytes(file);
    for (Format format : { Format::Gif, Format::Webp }) {
        SCOPED_TRACE(format == Format::Gif ? "GIF" : "WebP");
        const std::filesystem::path out = dir / (format == Format::Gif ? "preview.gif" : "preview.webp");
        auto result = anitest::RunAnicursor({ "preview", file, "-o", out.string() }, dir, 120, {});
        ASSERT_EQ(result.Exit, 0) << result.Err;
        int width = 0, height = 0, decodedWidth = 0, decodedHeight = 0;
        const std::vector<Shown> expected = ExpectedSteps(bytes, format, width, height);
        const std::vector<Shown> got = format == Format::Gif ? DecodedGif(out, decodedWidth, decodedHeight)
                                                             : DecodedWebp(out, decodedWidth, decodedHeight);
        ASSERT_FALSE(got.empty()) << "the file does not decode";
        ASSERT_EQ(decodedWidth, width);
        ASSERT_EQ(decodedHeight, height);
        ExpectSameTimeline(expected, got);
    }
}

std::vector<uint32_t> Filled(int side, uint32_t argb)
{
    return std::vector<uint32_t>(size_t(side) * size_t(side), argb);
}

TEST_F(PreviewFidelity, DeltasClearWhatTheNextStepClearsAndRepeatsMerge)
{
    // A dot that moves (its old place must clear), a frame shown twice in a row for longer
    // than one GIF frame can say and one shown twice for less (one longer frame), a frame that clears
    // everything, one of more colours than a palette holds, a smaller frame at the top left, and a step of a
    // delay longer than a GIF frame can say.
    std::vector<uint32_t> left = Filled(16, 0), right = Filled(16, 0), many(size_t { 16 } * 16);
    for (int y = 4; y < 8; ++y)
        for (int x = 2; x < 6; ++x) {
            left[size_t(y) * 16 + size_t(x)] = 0xFF2040C0;
            right[size_t(y) * 16 + size_t(x + 8)] = 0xFF2040C0;
        }
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = 0xFF000000u | uint32_t(i * 0x010305);
    many[17] = 0;
    std::string file = Write("moving.ani",
        Ani()
            .Anih(8, 6)
            .Rate({ 6, 30000, 30000, 1, 12, 60, 2, 3 })
            .Seq({ 0, 1, 1, 0, 2, 3, 4, 4 })
            .Icon(Ico().Bmp32(16, 16, left).Bytes())
            .Icon(Ico().Bmp32(16, 16, right).Bytes())
            .Icon(Ico().Bmp32(16, 16, Filled(16, 0)).Bytes())
            .Icon(Ico().Bmp32(16, 16, many).Bytes())
            .Icon(Ico().Bmp32(8, 8, Filled(8, 0x90FFFF00)).Bytes())
            .Bytes());
    ExpectPreviewShowsEveryStep(file, FDir.Path());
}

TEST_F(PreviewFidelity, EveryCorpusCursorPlaysAsItsSteps)
{
    ANI_REQUIRE_SHARED();
    std::vector<std::filesystem::path> files;
    for (const char* folder : { "ani", "themes" })
        for (const auto& entry :
            std::filesystem::recursive_directory_iterator(anitest::SharedDir() / "corpus" / folder))
            if (entry.is_regular_file() && entry.path().extension() == ".ani")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        ExpectPreviewShowsEveryStep(file.string(), FDir.Path());
    }
}

} // namespace
