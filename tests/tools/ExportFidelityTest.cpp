// anicursor export png keeps the values that the file stores: the written PNGs read back with
// libpng equal the file's own bytes (the raw BGRA of a 32-bit bitmap, the decoded embedded PNG),
// decoded here without the package's decoders.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "tests/support/RiffFrames.h"
#include "tests/support/TestPlatform.h"
#include "tests/tools/CliRun.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

using anitest::Ani;
using anitest::Ico;

namespace {

class ExportFidelity : public anitest::CliTest { };

struct Pixels {
    int Width = 0;
    int Height = 0;
    // 0xAARRGGBB, rows top-down.
    std::vector<uint32_t> Argb;
};

struct PngSource {
    const uint8_t* Data;
    size_t Size;
    size_t At;
};

// Any PNG as 8-bit RGBA with libpng's own transforms: palettes and grey expanded, tRNS made
// alpha, 16 bits scaled to 8, a missing alpha filled opaque.
std::optional<Pixels> ReadPngWithLibpng(const uint8_t* data, size_t size)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngSource source { data, size, 0 };
    Pixels out;
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &source, [](png_structp p, png_bytep into, size_t count) {
        auto* from = static_cast<PngSource*>(png_get_io_ptr(p));
        if (from->Size - from->At < count)
            png_error(p, "cut short");
        std::memcpy(into, from->Data + from->At, count);
        from->At += count;
    });
    png_read_info(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.Width = static_cast<int>(png_get_image_width(png, info));
    out.Height = static_cast<int>(png_get_image_height(png, info));
    rgba.resize(size_t(out.Width) * size_t(out.Height) * 4);
    rows.resize(size_t(out.Height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = rgba.data() + y * size_t(out.Width) * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    out.Argb.resize(size_t(out.Width) * size_t(out.Height));
    for (size_t i = 0; i < out.Argb.size(); ++i) {
        const uint8_t* p = rgba.data() + 4 * i;
        out.Argb[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    return out;
}

std::optional<Pixels> ReadPngFile(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes = anitest::ReadFileBytes(path);
    return ReadPngWithLibpng(bytes.data(), bytes.size());
}

uint32_t U16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

uint32_t U32(const uint8_t* p)
{
    return U16(p) | (U16(p + 2) << 16);
}

// One image of an ICO/CUR directory whose stored values can be read without a decoder: a PNG,
// or a 32-bit BI_RGB bitmap with some alpha byte set. Its pixels, and the size and bit count
// that the export names its file by.
struct StoredImage {
    int Index = 0;
    int BitCount = 0;
    // Empty when the image is of another kind, or its bytes do not lie inside the frame.
    std::optional<Pixels> Stored;
    bool Known = false;
};

std::vector<StoredImage> StoredImages(const std::vector<uint8_t>& frame)
{
    std::vector<StoredImage> images;
    if (frame.size() < 6)
        return images;
    const size_t count = U16(frame.data() + 4);
    for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= frame.size(); ++i) {
        const uint8_t* entry = frame.data() + 6 + 16 * i;
        StoredImage image;
        image.Index = int(i);
        const uint64_t size = U32(entry + 8), offset = U32(entry + 12);
        if (offset + size > frame.size() || size < 40) {
            images.push_back(image);
            continue;
        }
        const uint8_t* bytes = frame.data() + offset;
        static const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
        if (std::memcmp(bytes, signature, 8) == 0) {
            image.BitCount = 32;
            image.Stored = ReadPngWithLibpng(bytes, size);
            image.Known = image.Stored.has_value();
            images.push_back(image);
            continue;
        }
        const int width = int(U32(bytes + 4)), height = int(int32_t(U32(bytes + 8)) / 2);
        image.BitCount = int(U16(bytes + 14));
        const uint32_t header = U32(bytes), compression = U32(bytes + 16);
        const uint64_t stride = uint64_t(width) * 4;
        if (image.BitCount != 32 || compression != 0 || width <= 0 || height <= 0
            || header + stride * uint64_t(height) > size) {
            images.push_back(image);
            continue;
        }
        Pixels pixels { width, height, std::vector<uint32_t>(size_t(width) * size_t(height)) };
        bool anyAlpha = false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows bottom-up, each pixel blue, green, red, alpha.
                const uint8_t* p = bytes + header + uint64_t(height - 1 - y) * stride + size_t(x) * 4;
                const uint32_t argb
                    = (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                pixels.Argb[size_t(y) * size_t(width) + size_t(x)] = argb;
                anyAlpha = anyAlpha || p[3] != 0;
            }
        if (anyAlpha) {
            image.Stored = std::move(pixels);
            image.Known = true;
        }
        images.push_back(image);
    }
    return images;
}

// The name that export png gives the image, as its index lists it.
std::string ExportedName(
    size_t frame, size_t frames, const Pixels& pixels, int bitCount, int index, std::set<std::string>& used)
{
    const int digits = frames > 100 ? int(std::to_string(frames - 1).size()) : 2;
    char name[96];
    std::snprintf(name, sizeof name, "frame%0*zu-%03dx%03d-%02dbpp", digits, frame, pixels.Width,
        pixels.Height, bitCount);
    std::string result = name;
    if (!used.insert(result).second)
        result += "-" + std::to_string(index);
    return result + ".png";
}

void ExpectSamePixels(const Pixels& got, const Pixels& stored)
{
    ASSERT_EQ(got.Width, stored.Width);
    ASSERT_EQ(got.Height, stored.Height);
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < got.Argb.size(); ++i)
        if (got.Argb[i] != stored.Argb[i] && differing++ == 0)
            first = i;
    EXPECT_EQ(differing, 0u) << "first at pixel " << first << ": " << std::hex << got.Argb[first]
                             << " written for " << stored.Argb[first] << " stored";
}

TEST_F(ExportFidelity, PngsHoldTheStraightValuesThatTheFileStores)
{
    // Faint pixels whose colours premultiplying and back would move, colours under alpha 0,
    // and every level of alpha with colours that differ from channel to channel.
    std::vector<uint32_t> bmp(size_t { 16 } * 16), png(size_t { 16 } * 16);
    const uint32_t fixed[] = { 0x28 << 24 | 0x6B7F9B, 0x01FF8040, 0x02010203, 0x00FF00FF, 0x00123456,
        0xFF000000, 0x7F808182, 0xFE102030, 0x03FFFFFF };
    for (size_t i = 0; i < bmp.size(); ++i) {
        bmp[i] = i < std::size(fixed) ? fixed[i]
                                      : (uint32_t(i) << 24) | (uint32_t(i * 37 % 256) << 16)
                | uint32_t(i * 11 % 251) << 8 | uint32_t(255 - i);
        png[i] = bmp[bmp.size() - 1 - i];
    }
    std::string file = Write("faint.ani",
        Ani().Anih(1, 6).Icon(Ico().Cursor(1, 1).Bmp32(16, 16, bmp).Png(16, 16, png).Bytes()).Bytes());
    auto result = Run({ "export", "png", file, "-o", Path("out") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    auto fromBmp = ReadPngFile(FDir / "out" / "frame00-016x016-32bpp.png");
    auto fromPng = ReadPngFile(FDir / "out" / "frame00-016x016-32bpp-1.png");
    ASSERT_TRUE(fromBmp && fromPng);
    EXPECT_EQ(fromBmp->Argb[0], 0x286B7F9Bu) << "(107,127,155,40) as stored, not (108,128,153,40)";
    ExpectSamePixels(*fromBmp, { 16, 16, bmp });
    ExpectSamePixels(*fromPng, { 16, 16, png });
}

TEST_F(ExportFidelity, MaskedImagesKeepTheirColoursAndMask)
{
    // An 8-bit image: opaque palette colours where the mask is 0, clear where it is 1 over
    // black, opaque black where it would invert.
    std::vector<uint32_t> indexes = { 0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2 };
    std::vector<uint32_t> palette = { 0x000000, 0x6B7F9B, 0x010203, 0xFFFFFF };
    std::vector<uint8_t> mask = { 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1 };
    std::string file = Write(
        "masked.ani", Ani().Anih(1, 6).Icon(Ico().Bmp8(4, 4, indexes, palette, mask).Bytes()).Bytes());
    auto result = Run({ "export", "png", file, "-o", Path("out") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    auto got = ReadPngFile(FDir / "out" / "frame00-004x004-08bpp.png");
    ASSERT_TRUE(got);
    Pixels expected { 4, 4, {} };
    for (size_t i = 0; i < indexes.size(); ++i) {
        const uint32_t color = palette[indexes[i]];
        expected.Argb.push_back(mask[i] == 0 ? 0xFF000000u | color : color == 0 ? 0u : 0xFF000000u);
    }
    ExpectSamePixels(*got, expected);
}

TEST_F(ExportFidelity, EveryCorpusPngEqualsTheStoredImage)
{
    ANI_REQUIRE_SHARED();
    std::vector<std::filesystem::path> files;
    for (const char* folder : { "ani", "themes" })
        for (const auto& entry :
            std::filesystem::recursive_directory_iterator(anitest::SharedDir() / "corpus" / folder))
            if (entry.is_regular_file() && entry.path().extension() == ".ani")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    size_t compared = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::filesystem::path out = FDir / "png";
        std::filesystem::remove_all(out);
        auto result = Run({ "export", "png", file.string(), "-o", out.string() });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        const std::vector<std::vector<uint8_t>> frames
            = anitest::RiffIconFrames(anitest::ReadFileBytes(file));
        for (size_t k = 0; k < frames.size(); ++k) {
            std::set<std::string> used;
            for (const StoredImage& image : StoredImages(frames[k])) {
                if (!image.Known) {
                    // Named after its own size, which only a decoder tells: the name is taken.
                    used.insert("?" + std::to_string(image.Index));
                    continue;
                }
                std::string name
                    = ExportedName(k, frames.size(), *image.Stored, image.BitCount, image.Index, used);
                SCOPED_TRACE(name);
                auto got = ReadPngFile(out / name);
                ASSERT_TRUE(got) << "not written or unreadable";
                ExpectSamePixels(*got, *image.Stored);
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 100u) << "the corpus holds hundreds of 32-bit and PNG images";
}

} // namespace
