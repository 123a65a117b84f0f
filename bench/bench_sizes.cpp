// anicursor's export to Xcursor files with --sizes 24,32,48,64,96: read, every image decoded,
// every missing size resampled by each filter (and once with the shadow), written as one file
// per cursor; beside the export at the stored sizes only, which is what the sizes add to. Two
// sets: the corpus cursors, and the files of the corpus themes (a whole Windows set each, as
// export theme converts it).
#include "ANICursorList/TANICursor.h"
#include "platform/headless/HeadlessWidgetset.h"

#include "bench/BenchSupport.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/formats/CursorScaling.h"
#include "tools/anicursor/formats/XcursorFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Files are loaded once into memory under a set name, and both benchmarks take their bytes from
// there, so that reading the corpus from disk stays out of the measured time. Each iteration sends
// a whole set through one export routine, with scaling options or without them. Benchmarks are
// registered at run time, since a set exists only when some file of it was accepted. After the
// runs, main looks the times up again by the names built at registration, so the two spellings
// must agree.
struct TBenchCursor {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

// An entry appears when its first file is accepted, so a set found by iterating the map is never
// empty, and the divisions by its file count in main rest on that.
std::map<std::string, std::vector<TBenchCursor>>& Sets()
{
    static std::map<std::string, std::vector<TBenchCursor>> sets;
    return sets;
}

// The cursor files that the reader takes: .ani files, and .cur files as one-step cursors.
void AddFiles(const std::string& set, const std::filesystem::path& folder)
{
    // A folder that is not there adds no set; the directory iterator would throw on it.
    if (!std::filesystem::is_directory(folder))
        return;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string extension = entry.path().extension().string();
        // Lower-casing lets CURSOR.ANI match too. The cast to unsigned char is needed because
        // tolower is undefined for negative values.
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (entry.is_regular_file() && (extension == ".ani" || extension == ".cur"))
            paths.push_back(entry.path());
    }
    // Directory iteration has no set order; sorting gives each file the same index from run to
    // run.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        // Export dereferences the loaded cursor without a test, so files that give none must be
        // left out here.
        if (!anicursor::LoadCursorFile(path.string(), true).Cursor)
            continue;
        std::ifstream in(path, std::ios::binary);
        Sets()[set].push_back({ path.filename().string(),
            { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() } });
    }
}

const std::string& ExportFolder()
{
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "export").string();
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

anicursor::TScaleOptions Options(anicursor::TScaleFilter filter, bool shadow)
{
    anicursor::TScaleOptions options;
    options.Sizes = { 24, 32, 48, 64, 96 };
    options.Filter = filter;
    options.Shadow = shadow;
    return options;
}

// Every cursor of the set read, its images made, scaled when asked, and written.
void Export(const std::vector<TBenchCursor>& cursors, const anicursor::TScaleOptions* options)
{
    // The output name holds only the index, so every iteration, filter and set writes over
    // cursor0, cursor1 and so on, and the folder does not grow with the iterations.
    for (size_t i = 0; i < cursors.size(); ++i) {
        ANICursorList::TANICursor cursor;
        vcl::TMemoryStream stream;
        anicursor::TLoadedCursor loaded = [&] {
            stream.Write(cursors[i].Bytes.data(), static_cast<int64_t>(cursors[i].Bytes.size()));
            // Writing leaves the position at the end; the loader has to start from the first byte.
            stream.SetPosition(0);
            return anicursor::LoadCursorFile(stream, true);
        }();
        anicursor::TXcursorImages images = anicursor::XcursorImagesOf(*loaded.Cursor, loaded.Read);
        // Null options mean the stored sizes only, which is how BM_Stored calls this.
        if (options != nullptr)
            anicursor::ScaleXcursorImages(images, *options);
        anicursor::WriteXcursorFile(ExportFolder() + "/cursor" + std::to_string(i), images);
    }
}

// Called after the loop, when the iteration count is final. The bytes are those of the source
// files, not of the output: two files of 1,000 and 3,000 bytes over 10 iterations count as 40,000
// bytes and 20 items.
void Count(benchmark::State& state, const std::vector<TBenchCursor>& cursors)
{
    int64_t bytes = 0;
    for (const TBenchCursor& cursor : cursors)
        bytes += static_cast<int64_t>(cursor.Bytes.size());
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cursors.size()));
}

void BM_Stored(benchmark::State& state, const std::string& set)
{
    for ([[maybe_unused]] auto _ : state)
        Export(Sets()[set], nullptr);
    Count(state, Sets()[set]);
}

void BM_Sizes(benchmark::State& state, const std::string& set, anicursor::TScaleFilter filter, bool shadow)
{
    anicursor::TScaleOptions options = Options(filter, shadow);
    for ([[maybe_unused]] auto _ : state)
        Export(Sets()[set], &options);
    Count(state, Sets()[set]);
}

// Also part of the reported names: the library appends "/repeats:3" to them, and main builds the
// same suffix from this constant.
constexpr int Repetitions = 3;
// The names go into the benchmark names and main's lookups, so a filter added here is both
// measured and printed.
const std::pair<const char*, anicursor::TScaleFilter> Filters[]
    = { { "nearest", anicursor::TScaleFilter::Nearest }, { "bilinear", anicursor::TScaleFilter::Bilinear },
          { "mitchell", anicursor::TScaleFilter::Mitchell },
          { "lanczos3", anicursor::TScaleFilter::Lanczos3 }, { "auto", anicursor::TScaleFilter::Auto } };

void Register(const std::string& set)
{
    benchmark::RegisterBenchmark(("BM_Stored/" + set).c_str(), BM_Stored, set)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(Repetitions);
    for (const auto& [name, filter] : Filters)
        benchmark::RegisterBenchmark(("BM_Sizes/" + set + "/" + name).c_str(), BM_Sizes, set, filter, false)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(Repetitions);
    // The shadow run stands outside the table, so its name is repeated in main.
    benchmark::RegisterBenchmark(("BM_Sizes/" + set + "/lanczos3+shadow").c_str(), BM_Sizes, set,
        anicursor::TScaleFilter::Lanczos3, true)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(Repetitions);
}

} // namespace

int main(int argc, char** argv)
{
    if (!anibench::InitializeBenchmarks(argc, argv))
        return 1;
    anibench::TBenchTempDir temp;
    // Set before the first cursor is loaded, which AddFiles already does.
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    std::filesystem::path corpus = std::filesystem::path(ANI_SHARED_DIR) / "corpus";
    AddFiles("cursors", corpus / "ani");
    AddFiles("themes", corpus / "themes");
    // A missing corpus is not a failure: the program says where it looked and exits with 0.
    if (Sets().empty()) {
        std::fprintf(stderr, "no corpus files to measure (looked in %s)\n", corpus.c_str());
        return 0;
    }
    for (const auto& [set, cursors] : Sets()) {
        std::fprintf(stderr, "%s: %zu cursor files\n", set.c_str(), cursors.size());
        Register(set);
    }
    anibench::TTimesReporter reporter;
    anibench::RunBenchmarks(reporter);
    const std::string repeated = "/repeats:" + std::to_string(Repetitions);
    for (const auto& [set, cursors] : Sets()) {
        std::string storedName = "BM_Stored/";
        storedName += set;
        storedName += repeated;
        auto stored = reporter.Seconds(storedName);
        // Without the stored time there is nothing to compare with, so the whole set is passed
        // over, as when a filter on the command line left that benchmark out.
        if (!stored)
            continue;
        std::printf("%s, %zu files: stored sizes only %.1f ms (%.2f ms a file)\n", set.c_str(),
            cursors.size(), *stored * 1e3, *stored * 1e3 / static_cast<double>(cursors.size()));
        std::vector<std::string> names;
        for (const auto& entry : Filters)
            names.emplace_back(entry.first);
        names.emplace_back("lanczos3+shadow");
        // Sizes that were not run are skipped one by one. With 0.2 s stored and 0.9 s sized for 50
        // files, the line shows 900.0 ms, 4.50x and 18.00 ms a file. The sizes in the text are
        // typed out and must follow those in Options.
        for (const std::string& name : names)
            if (auto sized = reporter.Seconds(
                    std::string("BM_Sizes/").append(set).append("/").append(name).append(repeated)))
                std::printf(
                    "  --sizes 24,32,48,64,96 --filter %s: %.1f ms, %.2fx the stored export (%.2f ms a "
                    "file)\n",
                    name.c_str(), *sized * 1e3, *sized / *stored,
                    *sized * 1e3 / static_cast<double>(cursors.size()));
    }
    return 0;
}
