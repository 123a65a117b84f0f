// RegisterCursors for 10 and 100 cursors of the shared corpus (cycled), against the least that
// registration must do with the same bytes: write each to a new temporary file, read it back,
// delete it and decode it once. The ratios (registration time / that baseline) are printed
// after the runs; the goal is 1.5 or less.
#include "ANICursorList/TANICursorList.h"
#include "platform/Controls/TScreen.h"
#include "platform/Windows/CursorLoader.h"
#include "platform/Windows/Windows.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    std::filesystem::path corpus = std::filesystem::path(ANI_SHARED_DIR) / "corpus" / "ani";
    if (!std::filesystem::is_directory(corpus))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus))
        if (entry.is_regular_file() && entry.path().extension() == ".ani")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The temporary files of both measurements go to a directory of the benchmark's own.
class TBenchTempDir {
public:
    TBenchTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-register-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        FPath = pattern;
        ::setenv("TMPDIR", FPath.c_str(), 1);
    }
    ~TBenchTempDir() { std::filesystem::remove_all(FPath); }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

TBenchTempDir& TempDir()
{
    static TBenchTempDir dir;
    return dir;
}

std::unique_ptr<ANICursorList::TANICursorList> ListOf(int count)
{
    auto list = std::make_unique<ANICursorList::TANICursorList>(nullptr);
    auto files = CorpusFiles();
    if (files.empty())
        return list;
    list->BeginUpdate();
    for (size_t i = 0; list->GetCount() < count && i < files.size() * 2 + static_cast<size_t>(count); ++i)
        list->Add(files[i % files.size()]);
    list->EndUpdate();
    return list;
}

void BM_RegisterCursors(benchmark::State& state)
{
    TempDir();
    auto list = ListOf(static_cast<int>(state.range(0)));
    if (list->GetCount() != state.range(0)) {
        state.SkipWithError("the shared corpus is not there");
        return;
    }
    for (auto _ : state)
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

void BM_Baseline(benchmark::State& state)
{
    const std::string name = TempDir().Path() + "/baseline.tmp";
    auto list = ListOf(static_cast<int>(state.range(0)));
    if (list->GetCount() != state.range(0)) {
        state.SkipWithError("the shared corpus is not there");
        return;
    }
    std::vector<uint8_t> back;
    for (auto _ : state) {
        for (int i = 0; i < list->GetCount(); ++i) {
            WriteReadDelete(name, list->GetCursor(i), back);
            vcl::DestroyCursor(vcl::LoadCursorFromMemory(back.data(), back.size()));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_RegisterCursors)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    anibench::TTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (int count : { 10, 100 }) {
        std::string n = std::to_string(count);
        auto ours = reporter.Seconds("BM_RegisterCursors/" + n);
        auto base = reporter.Seconds("BM_Baseline/" + n);
        if (ours && base)
            std::printf("RegisterCursors of %d cursors: %.2fx the baseline (goal 1.5x or less)\n", count,
                *ours / *base);
    }
    vcl::FreeScreen();
    return 0;
}
