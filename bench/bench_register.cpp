// RegisterCursors for 10 and 100 cursors of the shared corpus (cycled), against the least that
// registration must do with the same bytes, measured whole and in its two parts: the bare
// temporary-file I/O (write each file to a new temporary file, read it back, delete it) and the
// decoding (the cursor loader on the bytes in memory, the handle destroyed again). The ratios
// of registration to the baseline and to each part are printed after the runs; the goal is
// 1.5x the baseline or less.
#include "ANICursorList/TANICursorList.h"
#include "platform/Controls/TScreen.h"
#include "platform/Windows/CursorLoader.h"
#include "platform/Windows/Windows.h"
#include "platform/headless/HeadlessWidgetset.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using anibench::TempDir;

std::unique_ptr<ANICursorList::TANICursorList> ListOf(int count)
{
    auto list = std::make_unique<ANICursorList::TANICursorList>(nullptr);
    auto files = anibench::CorpusFiles();
    if (files.empty())
        return list;
    list->BeginUpdate();
    for (size_t i = 0; list->GetCount() < count && i < files.size() * 2 + static_cast<size_t>(count); ++i)
        list->Add(files[i % files.size()]);
    list->EndUpdate();
    return list;
}

// The list of the benchmark's size, or null with the benchmark skipped.
std::unique_ptr<ANICursorList::TANICursorList> ListFor(benchmark::State& state)
{
    TempDir();
    auto list = ListOf(static_cast<int>(state.range(0)));
    if (list->GetCount() != state.range(0)) {
        state.SkipWithError("the shared corpus is not there");
        return nullptr;
    }
    return list;
}

void BM_RegisterCursors(benchmark::State& state)
{
    auto list = ListFor(state);
    if (!list)
        return;
    for ([[maybe_unused]] auto _ : state)
        list->RegisterCursors();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void WriteReadDelete(
    const std::string& name, const ANICursorList::TANICursor& cursor, std::vector<uint8_t>& back)
{
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, cursor.DataBytes(), static_cast<size_t>(cursor.DataSize())) < 0)
        std::abort();
    ::close(fd);
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    back.resize(static_cast<size_t>(cursor.DataSize()));
    if (fd < 0 || ::read(fd, back.data(), back.size()) != static_cast<ssize_t>(back.size()))
        std::abort();
    ::close(fd);
    ::unlink(name.c_str());
}

// A file that the loader refuses costs its attempt, as it does in the registration.
void Decode(const uint8_t* bytes, size_t size)
{
    vcl::DestroyCursor(vcl::LoadCursorFromMemory(bytes, size));
}

void BM_Baseline(benchmark::State& state)
{
    auto list = ListFor(state);
    if (!list)
        return;
    const std::string name = TempDir().Path() + "/baseline.tmp";
    std::vector<uint8_t> back;
    for ([[maybe_unused]] auto _ : state) {
        for (int i = 0; i < list->GetCount(); ++i) {
            WriteReadDelete(name, list->GetCursor(i), back);
            Decode(back.data(), back.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TempFileIO(benchmark::State& state)
{
    auto list = ListFor(state);
    if (!list)
        return;
    const std::string name = TempDir().Path() + "/baseline.tmp";
    std::vector<uint8_t> back;
    for ([[maybe_unused]] auto _ : state) {
        for (int i = 0; i < list->GetCount(); ++i)
            WriteReadDelete(name, list->GetCursor(i), back);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Decode(benchmark::State& state)
{
    auto list = ListFor(state);
    if (!list)
        return;
    for ([[maybe_unused]] auto _ : state) {
        for (int i = 0; i < list->GetCount(); ++i) {
            const ANICursorList::TANICursor& cursor = list->GetCursor(i);
            Decode(cursor.DataBytes(), static_cast<size_t>(cursor.DataSize()));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_RegisterCursors)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TempFileIO)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!anibench::InitializeBenchmarks(argc, argv))
        return 1;
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    anibench::TTimesReporter reporter;
    anibench::RunBenchmarks(reporter);
    for (int count : { 10, 100 }) {
        std::string n = "/" + std::to_string(count);
        auto ours = reporter.Seconds("BM_RegisterCursors" + n);
        auto base = reporter.Seconds("BM_Baseline" + n);
        auto io = reporter.Seconds("BM_TempFileIO" + n);
        auto decode = reporter.Seconds("BM_Decode" + n);
        if (ours && base)
            std::printf("RegisterCursors of %d cursors: %.2fx the baseline (goal 1.5x or less)\n", count,
                *ours / *base);
        if (base && io && decode)
            std::printf(
                "  baseline %.2f ms: temporary-file I/O %.2f ms (%.0f%%), decoding %.2f ms (%.0f%%)\n",
                *base * 1e3, *io * 1e3, 100 * *io / *base, *decode * 1e3, 100 * *decode / *base);
        if (ours && io && decode)
            std::printf("  RegisterCursors: %.2fx the bare temporary-file I/O, %.2fx the decoding, %.2fx "
                        "their sum\n",
                *ours / *io, *ours / *decode, *ours / (*io + *decode));
    }
    vcl::FreeScreen();
    return 0;
}
