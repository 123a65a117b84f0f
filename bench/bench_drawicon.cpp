// DrawIconEx of an alpha frame over a brush into a bitmap, for every pair of frame size and
// target size, shrinking and enlarging, against pixman doing the same work: a solid fill, then
// a nearest-neighbour scaled premultiplied OVER. The ratios (pixman's time / ours) are printed
// after the runs as a grid, with the heap allocations that our draws made.
#include "bench/BenchSupport.h"
#include "builders/IcoBuilder.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/Graphics/TIcon.h"
#include "platform/Windows/Windows.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Every operator new of the program is counted, so that a draw that allocates shows.
std::atomic<long long> Allocations { 0 };

} // namespace

// GCC takes free() of what the replaced operator new returns for a mismatch; here they pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr int FrameSizes[] = { 1, 8, 16, 32, 48, 64, 128, 256 };
constexpr int TargetSizes[] = { 1, 8, 16, 32, 64, 128, 256, 512 };
constexpr uint32_t BrushRgb = 0x3366CC;

// A cursor-like frame: an opaque disc with an anti-aliased rim and a soft shadow, the rest
// transparent, as 32-bit BMP with alpha inside a one-image ICO file; the same picture at
// every size.
std::vector<uint8_t> FrameFile(int size)
{
    const double unit = size / 32.0;
    std::vector<uint32_t> argb(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double u = (x + 0.5) / unit - 0.5, v = (y + 0.5) / unit - 0.5;
            double d = std::hypot(u - 15.5, v - 15.5);
            double coverage = std::clamp((12.0 - d) * unit, 0.0, 1.0);
            double shadow = std::clamp((15.0 - std::hypot(u - 17.5, v - 17.5)) / 4.0, 0.0, 1.0) * 0.4;
            auto a = uint32_t(std::lround(255 * std::max(coverage, shadow)));
            uint32_t rgb = coverage > 0 ? (uint32_t(u * 8) << 16) | (uint32_t(v * 8) << 8) | 0x80 : 0;
            argb[size_t(y) * size_t(size) + size_t(x)] = (a << 24) | rgb;
        }
    return anitest::Ico().Bmp32(size, size, argb).Bytes();
}

const vcl::TIconImage& Frame(int size)
{
    static std::map<int, std::unique_ptr<vcl::TIconImage>> frames;
    auto& frame = frames[size];
    if (!frame) {
        std::vector<uint8_t> file = FrameFile(size);
        frame = vcl::DecodeIconImage(file.data(), file.size());
    }
    return *frame;
}

std::map<std::string, double>& AllocationsPerDraw()
{
    static std::map<std::string, double> counts;
    return counts;
}

std::string Name(const char* what, int frame, int target)
{
    return std::string(what) + "/" + std::to_string(frame) + "/" + std::to_string(target);
}

// Every draw computes its picture afresh; the brush changes from draw to draw all the same,
// so that nothing a draw might keep could serve the next one.
void BM_DrawIconEx(benchmark::State& state)
{
    const int frameSize = int(state.range(0)), size = int(state.range(1));
    vcl::TBitmap bitmap(size, size);
    vcl::TBrush brushes[2];
    brushes[0].SetColor(vcl::RGB(BrushRgb >> 16, (BrushRgb >> 8) & 0xFF, BrushRgb & 0xFF));
    brushes[1].SetColor(vcl::clWhite);
    const vcl::TIconImage& frame = Frame(frameSize);
    vcl::HDC dc = bitmap.Canvas()->Handle();
    int turn = 0;
    const long long before = Allocations.load();
    for ([[maybe_unused]] auto _ : state) {
        vcl::DrawIconEx(dc, 0, 0, &frame, size, size, 0, brushes[turn].Handle(), vcl::DI_NORMAL);
        turn ^= 1;
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
        benchmark::ClobberMemory();
    }
    AllocationsPerDraw()[Name("BM_DrawIconEx", frameSize, size)]
        = double(Allocations.load() - before) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * size * size);
}

void BM_Pixman(benchmark::State& state)
{
    const int frameSize = int(state.range(0)), size = int(state.range(1));
    const vcl::TIconImage& frame = Frame(frameSize);
    std::vector<uint32_t> source(frame.Colors.begin(), frame.Colors.end());
    std::vector<uint32_t> target(size_t(size) * size_t(size));
    pixman_image_t* src
        = pixman_image_create_bits(PIXMAN_a8r8g8b8, frameSize, frameSize, source.data(), frameSize * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, size, size, target.data(), size * 4);
    pixman_transform_t scale;
    const pixman_fixed_t ratio = pixman_double_to_fixed(double(frameSize) / size);
    pixman_transform_init_scale(&scale, ratio, ratio);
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

// Each pair of sizes is measured over several repetitions, ours and pixman's interleaved in a
// random order, so that both sides see the same load; the medians are compared.
constexpr int Repetitions = 7;

void Sizes(benchmark::internal::Benchmark* bench)
{
    for (int frame : FrameSizes)
        for (int target : TargetSizes)
            bench->Args({ frame, target });
    bench->Repetitions(Repetitions)->MinTime(0.05);
}

BENCHMARK(BM_DrawIconEx)->Apply(Sizes);
BENCHMARK(BM_Pixman)->Apply(Sizes);

} // namespace

int main(int argc, char** argv)
{
    // Interleaved unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    if (!anibench::InitializeBenchmarks(count, args.data()))
        return 1;
    anibench::TTimesReporter reporter;
    anibench::RunBenchmarks(reporter);
    const std::string repeated = "/min_time:0.050/repeats:" + std::to_string(Repetitions);
    auto grid = [&](const char* title, auto ratio) {
        std::printf("\n%s\n%8s", title, "");
        for (int target : TargetSizes)
            std::printf("%8d", target);
        double least = 0;
        for (int frame : FrameSizes) {
            std::printf("\n%8d", frame);
            for (int target : TargetSizes) {
                auto mine = reporter.Spread(Name("BM_DrawIconEx", frame, target) + repeated),
                     peer = reporter.Spread(Name("BM_Pixman", frame, target) + repeated);
                if (mine && peer) {
                    const double r = ratio(*mine, *peer);
                    std::printf("%7.2fx", r);
                    least = least == 0 ? r : std::min(least, r);
                } else {
                    std::printf("%8s", "-");
                }
            }
        }
        std::printf("\nleast %.2fx\n", least);
    };
    using TSpread = anibench::TTimesReporter::TSpread;
    grid("DrawIconEx against pixman (fill + nearest OVER), pixman's median time / ours; frame size down, "
         "target size across (goal: 2x or more)",
        [](const TSpread& mine, const TSpread& peer) { return peer.Median / mine.Median; });
    grid("The spread: pixman's fastest repetition / our slowest",
        [](const TSpread& mine, const TSpread& peer) { return peer.Least / mine.Most; });
    double allocations = 0;
    for (const auto& [name, count] : AllocationsPerDraw())
        allocations = std::max(allocations, count);
    std::printf("heap allocations per draw, at most: %g\n", allocations);
    return 0;
}
