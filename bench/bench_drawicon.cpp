// DrawIconEx of a 32 x 32 alpha frame over a brush into a bitmap, at its own size and enlarged,
// against pixman doing the same work: a solid fill, then a nearest-neighbour scaled
// premultiplied OVER. The ratios (pixman time / ours) are printed after the runs.
#include "bench/BenchSupport.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/Graphics/TIcon.h"
#include "platform/Windows/Windows.h"
#include "tests/support/IcoBuilder.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int FrameSize = 32;
constexpr uint32_t BrushRgb = 0x3366CC;

// A cursor-like frame: an opaque disc with an anti-aliased rim and a soft shadow, the rest
// transparent, as 32-bit BMP with alpha inside a one-image ICO file.
std::vector<uint8_t> FrameFile()
{
    std::vector<uint32_t> argb(size_t(FrameSize) * FrameSize);
    for (int y = 0; y < FrameSize; ++y)
        for (int x = 0; x < FrameSize; ++x) {
            double d = std::hypot(x - 15.5, y - 15.5);
            double coverage = std::clamp(12.0 - d, 0.0, 1.0);
            double shadow = std::clamp((15.0 - std::hypot(x - 17.5, y - 17.5)) / 4.0, 0.0, 1.0) * 0.4;
            auto a = uint32_t(std::lround(255 * std::max(coverage, shadow)));
            uint32_t rgb = coverage > 0 ? (uint32_t(x * 8) << 16) | (uint32_t(y * 8) << 8) | 0x80 : 0;
            argb[size_t(y) * FrameSize + size_t(x)] = (a << 24) | rgb;
        }
    return anitest::Ico().Bmp32(FrameSize, FrameSize, argb).Bytes();
}

const vcl::TIconImage& Frame()
{
    static const std::unique_ptr<vcl::TIconImage> frame = [] {
        std::vector<uint8_t> file = FrameFile();
        return vcl::DecodeIconImage(file.data(), file.size());
    }();
    return *frame;
}

// Every draw computes its picture afresh; the brush changes from draw to draw all the same,
// so that nothing a draw might keep could serve the next one.
void BM_DrawIconEx(benchmark::State& state)
{
    const int size = int(state.range(0));
    vcl::TBitmap bitmap(size, size);
    vcl::TBrush brushes[2];
    brushes[0].SetColor(vcl::RGB(BrushRgb >> 16, (BrushRgb >> 8) & 0xFF, BrushRgb & 0xFF));
    brushes[1].SetColor(vcl::clWhite);
    const vcl::TIconImage& frame = Frame();
    int turn = 0;
    for ([[maybe_unused]] auto _ : state) {
        vcl::DrawIconEx(
            bitmap.Canvas()->Handle(), 0, 0, &frame, size, size, 0, brushes[turn].Handle(), vcl::DI_NORMAL);
        turn ^= 1;
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}

void BM_Pixman(benchmark::State& state)
{
    const int size = int(state.range(0));
    const vcl::TIconImage& frame = Frame();
    std::vector<uint32_t> source(frame.Colors);
    std::vector<uint32_t> target(size_t(size) * size_t(size));
    pixman_image_t* src
        = pixman_image_create_bits(PIXMAN_a8r8g8b8, FrameSize, FrameSize, source.data(), FrameSize * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, size, size, target.data(), size * 4);
    pixman_transform_t scale;
    pixman_transform_init_scale(
        &scale, pixman_int_to_fixed(FrameSize) / size, pixman_int_to_fixed(FrameSize) / size);
    pixman_image_set_transform(src, &scale);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    const pixman_color_t brush = { uint16_t((BrushRgb >> 16) * 257), uint16_t(((BrushRgb >> 8) & 0xFF) * 257),
        uint16_t((BrushRgb & 0xFF) * 257), 0xFFFF };
    const pixman_rectangle16_t all = { 0, 0, uint16_t(size), uint16_t(size) };
    for ([[maybe_unused]] auto _ : state) {
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, dst, &brush, 1, &all);
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, size, size);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

BENCHMARK(BM_DrawIconEx)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_Pixman)->Arg(32)->Arg(64)->Arg(128);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    anibench::TTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (int size : { 32, 64, 128 }) {
        std::string n = "/" + std::to_string(size);
        auto mine = reporter.Seconds("BM_DrawIconEx" + n), peer = reporter.Seconds("BM_Pixman" + n);
        if (mine && peer)
            std::printf("DrawIconEx %dx%d: pixman fill + nearest OVER takes %.2fx our time\n", size, size,
                *peer / *mine);
    }
    return 0;
}
