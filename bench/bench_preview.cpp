// anicursor's preview and sheet, in memory: each frame drawn once and the steps streamed to the
// GIF and WebP encoders, measured in the same run against holding a picture of every step and
// encoding them together, as the commands did before. The cursors: two of the corpus (many
// steps of small frames, few of large ones) and one of 4,096 steps of two frames.
#include "bench/BenchSupport.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tests/support/StepBombs.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/StepPictures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A cursor read and decoded once, before the runs, so that the timed loops pay for planning,
// drawing and encoding but not for reading. The unique_ptr makes it move-only.
struct TBenchCursor {
    std::string Name;
    std::unique_ptr<ANICursorList::TANICursor> Cursor;
    std::vector<vcl::TIconImageSet> Frames;
};

// A file that cannot be opened gives an empty vector, not an exception.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TBenchCursor Read(const std::string& name, const std::vector<uint8_t>& bytes)
{
    TBenchCursor cursor { name, std::make_unique<ANICursorList::TANICursor>(), {} };
    cursor.Cursor->LoadData(bytes.data(), static_cast<int64_t>(bytes.size()));
    ANICursorList::TANIReadReport read;
    // The order matters: SetFields parses what LoadData was given and fills the report that
    // ReadFrameImages needs next.
    cursor.Cursor->SetFields(&read);
    cursor.Frames = anicursor::ReadFrameImages(*cursor.Cursor, read);
    return cursor;
}

// The benchmarks keep pointers to the elements, so nothing may be added once main has begun
// registering: a reallocation would leave those pointers dangling.
std::vector<TBenchCursor>& Cursors()
{
    static std::vector<TBenchCursor> cursors;
    return cursors;
}

void LoadCursors()
{
    for (const std::string& path : anibench::CorpusFiles()) {
        std::string name = std::filesystem::path(path).filename().string();
        if (name == "background.ani" || name == "test__rgbrgb.ani")
            Cursors().push_back(Read(name, FileBytes(path)));
    }
    // Added whatever the corpus holds, so the list is never empty. With 4,096 steps over two
    // frames it sets the two ways furthest apart: EveryStepHeld draws and keeps 4,096 pictures of
    // just two frames.
    Cursors().push_back(Read("4096-steps.ani", anitest::hostile::StepBomb(4096, 32, 2)));
}

// The former way: a picture of every step, placed on the largest, then the whole list encoded.
std::vector<uint8_t> EveryStepHeld(const TBenchCursor& cursor, anicursor::TPreviewFormat format)
{
    std::vector<anicursor::TAnimationFrame> animation;
    int width = 1, height = 1;
    for (const anicursor::TCursorStep& step : anicursor::CursorSteps(*cursor.Cursor)) {
        // Drawn anew for each step, even when an earlier step showed the same frame; at() throws
        // if a step names a frame that was not read.
        anicursor::TPicture picture
            = anicursor::FramePicture(cursor.Frames.at(static_cast<size_t>(step.Frame)), 0);
        width = std::max(width, picture.Width);
        height = std::max(height, picture.Height);
        animation.push_back({ std::move(picture), anicursor::SystemMilliseconds(step.Jiffies) });
    }
    // A second pass, because the largest width and height are known only after the last step has
    // been drawn.
    for (anicursor::TAnimationFrame& frame : animation) {
        if (frame.Picture.Width == width && frame.Picture.Height == height)
            continue;
        // Zero pixels are fully transparent, so a smaller picture, placed at the top left, gets a
        // clear margin on its right and bottom.
        anicursor::TPicture placed { width, height,
            std::vector<uint32_t>(static_cast<size_t>(width) * height, 0) };
        // Copied row by row, as the two widths differ: for a picture 32 wide placed on one 48
        // wide, row 2 is read from index 64 and written at index 96.
        for (int y = 0; y < frame.Picture.Height; ++y)
            std::copy_n(frame.Picture.Argb.begin() + static_cast<ptrdiff_t>(y) * frame.Picture.Width,
                frame.Picture.Width, placed.Argb.begin() + static_cast<ptrdiff_t>(y) * width);
        frame.Picture = std::move(placed);
    }
    return format == anicursor::TPreviewFormat::Gif ? anicursor::EncodeGif(animation)
                                                    : anicursor::EncodeWebp(animation);
}

void BM_Preview(benchmark::State& state, const TBenchCursor* cursor, anicursor::TPreviewFormat format)
{
    // The plan is made inside the loop, so its cost counts towards the streamed time.
    for ([[maybe_unused]] auto _ : state) {
        anicursor::TPreviewPlan plan
            = anicursor::PlanPreview(*cursor->Cursor, cursor->Frames, 0, std::nullopt, format);
        benchmark::DoNotOptimize(anicursor::MakePreview(plan, cursor->Frames));
    }
}

void BM_PreviewEveryStepHeld(
    benchmark::State& state, const TBenchCursor* cursor, anicursor::TPreviewFormat format)
{
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(EveryStepHeld(*cursor, format));
}

// Times the planning, drawing and PNG encoding of the sheet together; it has no counterpart that
// holds every step.
void BM_Sheet(benchmark::State& state, const TBenchCursor* cursor)
{
    for ([[maybe_unused]] auto _ : state) {
        anicursor::TSheetPlan plan = anicursor::PlanSheet(*cursor->Cursor, cursor->Frames, 0, 0);
        benchmark::DoNotOptimize(anicursor::EncodePngRgba(anicursor::DrawSheet(plan, cursor->Frames)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    LoadCursors();
    // Three is the two corpus cursors plus the made one.
    if (Cursors().size() < 3)
        std::printf("the shared corpus is absent or lacks its cursors: only the made cursor is measured\n");
    struct TFormat {
        const char* Name;
        anicursor::TPreviewFormat Format;
    };
    const TFormat formats[]
        = { { "Gif", anicursor::TPreviewFormat::Gif }, { "Webp", anicursor::TPreviewFormat::Webp } };
    // Registered at run time, since the names and arguments depend on which cursors were loaded.
    for (const TBenchCursor& cursor : Cursors()) {
        for (const TFormat& format : formats) {
            benchmark::RegisterBenchmark(
                ("BM_Preview" + std::string(format.Name) + "/" + cursor.Name).c_str(), BM_Preview, &cursor,
                format.Format)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(
                ("BM_Preview" + std::string(format.Name) + "EveryStepHeld/" + cursor.Name).c_str(),
                BM_PreviewEveryStepHeld, &cursor, format.Format)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("BM_Sheet/" + cursor.Name).c_str(), BM_Sheet, &cursor)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    anibench::TTimesReporter reporter;
    anibench::RunBenchmarks(reporter);
    for (const TBenchCursor& cursor : Cursors())
        for (const TFormat& format : formats) {
            // The name must be spelled exactly as it was registered, for example
            // BM_PreviewGif/4096-steps.ani, or the time is not found.
            auto streamed = reporter.Seconds("BM_Preview" + std::string(format.Name) + "/" + cursor.Name);
            auto held
                = reporter.Seconds("BM_Preview" + std::string(format.Name) + "EveryStepHeld/" + cursor.Name);
            // Either time can be missing, as when a command-line filter leaves its benchmark out.
            // The times are in seconds: 0.012 streamed and 0.048 held print as 12.00 ms, 48.00 ms
            // and 0.25x, so a ratio below 1 means that streaming is faster.
            if (streamed && held)
                std::printf("%s %s: %.2f ms streamed, %.2f ms with every step held: %.2fx the time\n",
                    cursor.Name.c_str(), format.Name, *streamed * 1e3, *held * 1e3, *streamed / *held);
        }
    return 0;
}
