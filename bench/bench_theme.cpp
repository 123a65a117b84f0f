// Windows cursor sets made into Xcursor themes: anicursor's export theme, run in this process on
// each theme of the shared corpus (the work beyond starting the program: reading the setup file
// and every cursor, decoding every image, writing the theme's files and links into an empty
// folder), beside the reading of the same files alone (the set's folder and setup file read,
// each cursor file's bytes read into memory), beside reading them as the component does (each
// file read and decoded by the package's reader, an image a frame), and beside decoding every
// image of every frame, which the conversion cannot do without.
#include "ANICursorList/TANICursor.h"
#include "platform/Classes/TStream.h"
#include "platform/headless/HeadlessWidgetset.h"

#include "bench/BenchSupport.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/commands/ExportCommand.h"
#include "tools/anicursor/formats/WindowsTheme.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string>& Themes()
{
    static std::vector<std::string> themes;
    return themes;
}

std::string& OutputFolder()
{
    static std::string folder;
    return folder;
}

// What the command prints goes nowhere while it is timed.
class TQuietStdout {
public:
    TQuietStdout()
    {
        std::fflush(stdout);
        FSaved = ::dup(STDOUT_FILENO);
        int none = ::open("/dev/null", O_WRONLY);
        ::dup2(none, STDOUT_FILENO);
        ::close(none);
    }
    ~TQuietStdout()
    {
        std::fflush(stdout);
        ::dup2(FSaved, STDOUT_FILENO);
        ::close(FSaved);
    }
    TQuietStdout(const TQuietStdout&) = delete;
    TQuietStdout& operator=(const TQuietStdout&) = delete;

private:
    int FSaved = -1;
};

const std::string& ThemeOf(const benchmark::State& state)
{
    return Themes()[static_cast<size_t>(state.range(0))];
}

void BM_ExportTheme(benchmark::State& state)
{
    const std::string& theme = ThemeOf(state);
    const std::string out = OutputFolder() + "/theme";
    TQuietStdout quiet;
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(out);
        state.ResumeTiming();
        if (anicursor::ExportTheme({ theme, "-o", out }) != 0)
            state.SkipWithError("export theme refused the theme");
    }
    std::filesystem::remove_all(out);
    state.SetLabel(std::filesystem::path(theme).filename().string());
}

// The set's folder and setup file read, and the bytes of each of its cursor files.
void BM_ReadThemeFiles(benchmark::State& state)
{
    const std::string& folder = ThemeOf(state);
    for ([[maybe_unused]] auto _ : state) {
        anicursor::TWindowsTheme theme = anicursor::ReadWindowsTheme(folder);
        int64_t bytes = 0;
        for (const anicursor::TThemeCursor& cursor : theme.Cursors) {
            std::unique_ptr<vcl::TStream> file = anicursor::OpenThemeFile(theme, cursor.File);
            std::vector<uint8_t> data(static_cast<size_t>(file->Size()));
            file->ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
            bytes += static_cast<int64_t>(data.size());
            benchmark::DoNotOptimize(data.data());
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetLabel(std::filesystem::path(folder).filename().string());
}

// The same files each read and decoded by the package's reader, as the command loads them.
void BM_LoadThemeCursors(benchmark::State& state)
{
    const std::string& folder = ThemeOf(state);
    for ([[maybe_unused]] auto _ : state) {
        anicursor::TWindowsTheme theme = anicursor::ReadWindowsTheme(folder);
        for (const anicursor::TThemeCursor& cursor : theme.Cursors) {
            std::unique_ptr<vcl::TStream> file = anicursor::OpenThemeFile(theme, cursor.File);
            anicursor::TLoadedCursor loaded = anicursor::LoadCursorFile(*file, true);
            benchmark::DoNotOptimize(loaded.Cursor.get());
        }
    }
    state.SetLabel(std::filesystem::path(folder).filename().string());
}

// The same cursors with every image of every frame decoded, as an export needs them: the floor
// of what the conversion must do before it writes a byte.
void BM_DecodeEveryThemeImage(benchmark::State& state)
{
    const std::string& folder = ThemeOf(state);
    for ([[maybe_unused]] auto _ : state) {
        anicursor::TWindowsTheme theme = anicursor::ReadWindowsTheme(folder);
        for (const anicursor::TThemeCursor& cursor : theme.Cursors) {
            std::unique_ptr<vcl::TStream> file = anicursor::OpenThemeFile(theme, cursor.File);
            anicursor::TLoadedCursor loaded = anicursor::LoadCursorFile(*file, true);
            if (loaded.Cursor)
                benchmark::DoNotOptimize(anicursor::ReadFrameImages(*loaded.Cursor, loaded.Read));
        }
    }
    state.SetLabel(std::filesystem::path(folder).filename().string());
}

void ThemeArguments(benchmark::internal::Benchmark* benchmark)
{
    for (size_t i = 0; i < Themes().size(); ++i)
        benchmark->Arg(static_cast<int64_t>(i));
    benchmark->Unit(benchmark::kMillisecond)->Repetitions(5);
}

} // namespace

int main(int argc, char** argv)
{
    if (!anibench::InitializeBenchmarks(argc, argv))
        return 1;
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    const std::filesystem::path corpus = std::filesystem::path(ANI_SHARED_DIR) / "corpus" / "themes";
    if (std::filesystem::is_directory(corpus))
        for (const auto& entry : std::filesystem::directory_iterator(corpus))
            if (entry.is_directory())
                Themes().push_back(entry.path().string());
    std::sort(Themes().begin(), Themes().end());
    if (Themes().empty()) {
        std::fprintf(stderr, "no corpus themes to measure (looked in %s)\n", corpus.c_str());
        return 0;
    }
    anibench::TBenchTempDir temporary;
    OutputFolder() = std::filesystem::temp_directory_path().string();
    benchmark::RegisterBenchmark("BM_ExportTheme", BM_ExportTheme)->Apply(ThemeArguments);
    benchmark::RegisterBenchmark("BM_ReadThemeFiles", BM_ReadThemeFiles)->Apply(ThemeArguments);
    benchmark::RegisterBenchmark("BM_LoadThemeCursors", BM_LoadThemeCursors)->Apply(ThemeArguments);
    benchmark::RegisterBenchmark("BM_DecodeEveryThemeImage", BM_DecodeEveryThemeImage)->Apply(ThemeArguments);
    anibench::TTimesReporter reporter;
    anibench::RunBenchmarks(reporter);
    for (size_t i = 0; i < Themes().size(); ++i) {
        const std::string arg = "/" + std::to_string(i);
        auto exported = reporter.Seconds("BM_ExportTheme" + arg),
             read = reporter.Seconds("BM_ReadThemeFiles" + arg),
             loaded = reporter.Seconds("BM_LoadThemeCursors" + arg),
             decoded = reporter.Seconds("BM_DecodeEveryThemeImage" + arg);
        if (!exported)
            continue;
        std::printf("%s: export theme %.2f ms", std::filesystem::path(Themes()[i]).filename().c_str(),
            *exported * 1e3);
        if (read)
            std::printf(", reading its files %.2f ms (%.1fx)", *read * 1e3, *exported / *read);
        if (loaded)
            std::printf(", reading and decoding them %.2f ms (%.1fx)", *loaded * 1e3, *exported / *loaded);
        if (decoded)
            std::printf(", decoding every image %.2f ms (%.2fx)", *decoded * 1e3, *exported / *decoded);
        std::printf(" (goal: a few ms a theme)\n");
        auto least = reporter.Spread("BM_ExportTheme" + arg);
        auto floor = reporter.Spread("BM_DecodeEveryThemeImage" + arg);
        if (least && floor)
            std::printf("  least of the runs, processor time: export theme %.2f ms, decoding every image "
                        "%.2f ms (%.2fx)\n",
                least->Least * 1e3, floor->Least * 1e3, least->Least / floor->Least);
    }
    std::printf("export theme: in this process, as `anicursor export theme SET -o DIR` does it after "
                "starting: the setup file and every cursor read, every image decoded, each cursor's "
                "Xcursor file and its other names' links made in a new private folder beside DIR "
                "(files straight in it, links with symlinkat), put in DIR's place whole; DIR absent "
                "before each run. Reading its files: the setup file read and each cursor file's bytes "
                "read into memory. Decoding every image: each cursor read by the package's reader and "
                "every image of every frame decoded, which the conversion cannot do without.\n");
    return 0;
}
