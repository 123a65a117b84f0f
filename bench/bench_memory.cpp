// The heap that a cursor costs: each corpus file added to a cursor list (held: the list's
// cursor with its stored file and decoded frames), then registered with the screen (the
// registered cursor in the screen's table). The heap in use is read with mallinfo2 before and
// after. Printed against the floor of a held cursor, its file bytes plus its premultiplied
// pixels (4 bytes a pixel of every decoded frame); the goal is 1.10 or less, and registering
// adds no second decoded copy of the pixels.
#include "ANICursorList/TANICursorList.h"
#include "platform/Controls/TScreen.h"
#include "platform/headless/HeadlessWidgetset.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

int64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks) + int64_t(info.hblkhd);
}

struct TCursorCost {
    std::string File;
    int Frames = 0;
    int64_t FileBytes = 0;
    int64_t PixelBytes = 0;
    int64_t Held = 0;
    int64_t Registered = 0;
};

// One file through a list of its own: added while the list is updating (so that nothing is
// registered yet), then registered when the update ends.
bool Measure(const std::string& file, TCursorCost& cost)
{
    const int64_t before = HeapInUse();
    auto list = std::make_unique<ANICursorList::TANICursorList>(nullptr);
    list->BeginUpdate();
    list->Add(file);
    if (list->GetCount() != 1)
        return false;
    const int64_t held = HeapInUse();
    list->EndUpdate();
    const int64_t registered = HeapInUse();
    const ANICursorList::TANICursor& cursor = list->GetCursor(0);
    cost.File = std::filesystem::path(file).filename().string();
    cost.Frames = cursor.FrameCount();
    cost.FileBytes = cursor.DataSize();
    for (int k = 0; k < cursor.FrameCount(); ++k) {
        const vcl::TIcon* icon = cursor.Frame(k);
        cost.PixelBytes += int64_t(icon->Width()) * icon->Height() * 4;
    }
    cost.Held = held - before;
    cost.Registered = registered - held;
    // The screen's table takes the next file's cursor in a fresh place.
    vcl::Screen()->SetCursors(1, nullptr);
    return true;
}

std::vector<TCursorCost>& Costs()
{
    static std::vector<TCursorCost> costs;
    return costs;
}

void BM_HeldCursors(benchmark::State& state)
{
    std::vector<std::string> files = anibench::CorpusFiles();
    if (files.empty()) {
        state.SkipWithError("the shared corpus is not there");
        return;
    }
    for ([[maybe_unused]] auto _ : state) {
        Costs().clear();
        for (const std::string& file : files) {
            TCursorCost cost;
            if (Measure(file, cost))
                Costs().push_back(cost);
        }
    }
    TCursorCost total;
    for (const TCursorCost& cost : Costs()) {
        total.FileBytes += cost.FileBytes;
        total.PixelBytes += cost.PixelBytes;
        total.Held += cost.Held;
        total.Registered += cost.Registered;
    }
    state.counters["cursors"] = double(Costs().size());
    state.counters["held/(file+pixels)"] = double(total.Held) / double(total.FileBytes + total.PixelBytes);
    state.counters["registered/pixels"] = double(total.Registered) / double(total.PixelBytes);
}

BENCHMARK(BM_HeldCursors)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!anibench::InitializeBenchmarks(argc, argv))
        return 1;
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    anibench::TTimesReporter reporter;
    anibench::RunBenchmarks(reporter);
    TCursorCost total;
    double worst = 0;
    for (const TCursorCost& cost : Costs()) {
        total.FileBytes += cost.FileBytes;
        total.PixelBytes += cost.PixelBytes;
        total.Held += cost.Held;
        total.Registered += cost.Registered;
        worst = std::max(worst, double(cost.Held) / double(cost.FileBytes + cost.PixelBytes));
    }
    std::vector<TCursorCost> sorted = Costs();
    std::sort(sorted.begin(), sorted.end(), [](const TCursorCost& a, const TCursorCost& b) {
        return double(a.Held) / double(a.FileBytes + a.PixelBytes)
            > double(b.Held) / double(b.FileBytes + b.PixelBytes);
    });
    for (size_t i = 0; i < std::min<size_t>(sorted.size(), 5); ++i)
        std::printf("  %.3fx %s: %d frames, %lld bytes of file, %lld of pixels, %lld held\n",
            double(sorted[i].Held) / double(sorted[i].FileBytes + sorted[i].PixelBytes),
            sorted[i].File.c_str(), sorted[i].Frames, static_cast<long long>(sorted[i].FileBytes),
            static_cast<long long>(sorted[i].PixelBytes), static_cast<long long>(sorted[i].Held));
    if (!Costs().empty()) {
        const double floor = double(total.FileBytes + total.PixelBytes);
        std::printf("%zu cursors: %lld bytes of files, %lld bytes of premultiplied pixels\n", Costs().size(),
            static_cast<long long>(total.FileBytes), static_cast<long long>(total.PixelBytes));
        std::printf("held in a list: %lld bytes of heap, %.3fx (file + pixels), the worst cursor %.3fx "
                    "(goal 1.10x or less)\n",
            static_cast<long long>(total.Held), double(total.Held) / floor, worst);
        std::printf("registered with the screen: %lld bytes more, %.3fx the pixels (a second decoded copy "
                    "would be 1.0x or more)\n",
            static_cast<long long>(total.Registered), double(total.Registered) / double(total.PixelBytes));
    }
    vcl::FreeScreen();
    return 0;
}
