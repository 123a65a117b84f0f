// Reading and decoding animated cursors: the package's reader (TANICursor.SetFields, which
// decodes every frame) against gdk-pixbuf's ANI loader, on the corpus files that both accept;
// and, in the same run, anicursor's export to Xcursor files (read, every image of every frame
// decoded once, premultiplied, every size and step written as one Xcursor file per cursor)
// against reading alone and against reading and decoding every image of every frame, which an
// export cannot do without. The export writes into an empty folder, as a first conversion
// does, and over the files of a previous export, which the file system makes dearer: a file
// renamed over another has its data written out at once.
// gdk-pixbuf aborts on some files, so a child process tries each file first.
#include "ANICursorList/TANICursor.h"
#include "platform/headless/HeadlessWidgetset.h"

#include "bench/BenchSupport.h"
#include "bench/PixbufWalk.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/formats/XcursorFile.h"

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct CorpusFile {
    std::string Name;
    std::vector<uint8_t> Bytes;
    int Steps = 0;
};

std::vector<CorpusFile>& Corpus()
{
    static std::vector<CorpusFile> files;
    return files;
}

int64_t CorpusBytes()
{
    int64_t total = 0;
    for (const CorpusFile& file : Corpus())
        total += static_cast<int64_t>(file.Bytes.size());
    return total;
}

// Reads the file with the package's reader, as the cursor list does: the stream is sized to
// the file, filled, then read. The step count, or -1 when the reader refuses the file.
int ReadWithPackage(const std::vector<uint8_t>& bytes)
{
    ANICursorList::TANICursor cursor;
    cursor.LoadData(bytes.data(), static_cast<int64_t>(bytes.size()));
    try {
        cursor.SetFields();
    } catch (const vcl::Exception&) {
        return -1;
    }
    return cursor.GetStepCount();
}

// Loads the file with gdk-pixbuf and walks its animation through every step, so that each
// frame is decoded and handed out; false when gdk-pixbuf refuses the file.
bool ReadWithGdkPixbuf(const std::vector<uint8_t>& bytes, int steps)
{
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("ani", &error);
    if (loader == nullptr) {
        g_clear_error(&error);
        return false;
    }
    bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error)
        && gdk_pixbuf_loader_close(loader, &error);
    g_clear_error(&error);
    GdkPixbufAnimation* animation = ok ? gdk_pixbuf_loader_get_animation(loader) : nullptr;
    if (animation == nullptr) {
        if (!ok)
            gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
        return false;
    }
    WalkAnimation(animation, steps);
    g_object_unref(loader);
    return true;
}

// Whether gdk-pixbuf loads the file without dying, tried in a child process.
bool GdkPixbufSurvives(const std::vector<uint8_t>& bytes, int steps)
{
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        alarm(20);
        _exit(ReadWithGdkPixbuf(bytes, steps) ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) { }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void LoadCorpus()
{
    const std::vector<std::string> paths = anibench::CorpusFiles();
    int refusedByUs = 0, refusedByGdk = 0;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        CorpusFile file { std::filesystem::path(path).filename().string(),
            { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() }, 0 };
        file.Steps = ReadWithPackage(file.Bytes);
        if (file.Steps < 0) {
            ++refusedByUs;
            continue;
        }
        if (!GdkPixbufSurvives(file.Bytes, file.Steps)) {
            ++refusedByGdk;
            continue;
        }
        Corpus().push_back(std::move(file));
    }
    std::fprintf(stderr,
        "corpus: %zu files, %zu measured (%d refused by gdk-pixbuf, %d by our reader), %lld bytes\n",
        paths.size(), Corpus().size(), refusedByGdk, refusedByUs, static_cast<long long>(CorpusBytes()));
}

void BM_TANICursor(benchmark::State& state)
{
    for ([[maybe_unused]] auto _ : state) {
        for (const CorpusFile& file : Corpus())
            benchmark::DoNotOptimize(ReadWithPackage(file.Bytes));
    }
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Corpus().size()));
}

// A folder of its own for the files the export writes, removed at the end.
std::string& ExportFolder()
{
    static std::string folder;
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "anibench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder for the exported files");
        folder = pattern;
    }
    return folder;
}

// Reading and decoding every image of every frame, as export png and info do: the decoding
// that an export to Xcursor files needs whatever it writes.
void BM_ReadEveryImage(benchmark::State& state)
{
    for ([[maybe_unused]] auto _ : state) {
        for (const CorpusFile& file : Corpus()) {
            ANICursorList::TANICursor cursor;
            cursor.LoadData(file.Bytes.data(), static_cast<int64_t>(file.Bytes.size()));
            ANICursorList::TANIReadReport read;
            cursor.SetFields(&read);
            benchmark::DoNotOptimize(anicursor::ReadFrameImages(cursor, read));
        }
    }
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Corpus().size()));
}

// The floor: the same bytes copied once, file by file, into a buffer made before the runs.
void BM_MemoryCopy(benchmark::State& state)
{
    size_t largest = 0;
    for (const CorpusFile& file : Corpus())
        largest = std::max(largest, file.Bytes.size());
    std::vector<uint8_t> target(largest);
    for ([[maybe_unused]] auto _ : state) {
        for (const CorpusFile& file : Corpus()) {
            std::memcpy(target.data(), file.Bytes.data(), file.Bytes.size());
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
}

void ExportCorpus()
{
    for (size_t i = 0; i < Corpus().size(); ++i) {
        const CorpusFile& file = Corpus()[i];
        ANICursorList::TANICursor cursor;
        cursor.LoadData(file.Bytes.data(), static_cast<int64_t>(file.Bytes.size()));
        ANICursorList::TANIReadReport read;
        cursor.SetFields(&read);
        anicursor::WriteXcursorFile(
            ExportFolder() + "/cursor" + std::to_string(i), anicursor::XcursorImagesOf(cursor, read));
    }
}

// The export's images made, every picture premultiplied, but no file written: what the export
// does beyond reading and decoding before the file system's share.
void BM_XcursorImagesInMemory(benchmark::State& state)
{
    for ([[maybe_unused]] auto _ : state) {
        for (const CorpusFile& file : Corpus()) {
            ANICursorList::TANICursor cursor;
            cursor.LoadData(file.Bytes.data(), static_cast<int64_t>(file.Bytes.size()));
            ANICursorList::TANIReadReport read;
            cursor.SetFields(&read);
            anicursor::TXcursorImages images = anicursor::XcursorImagesOf(cursor, read);
            benchmark::DoNotOptimize(anicursor::XcursorFileSize(images));
        }
    }
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Corpus().size()));
}

void RemoveExportedFiles()
{
    for (const auto& entry : std::filesystem::directory_iterator(ExportFolder()))
        std::filesystem::remove(entry.path());
}

// Into an empty folder: the files of the iteration before are removed outside the timing.
void BM_ExportXcursor(benchmark::State& state)
{
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        RemoveExportedFiles();
        state.ResumeTiming();
        ExportCorpus();
    }
    RemoveExportedFiles();
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Corpus().size()));
}

// Over the files that the iteration before wrote.
void BM_ExportXcursorReplacing(benchmark::State& state)
{
    ExportCorpus();
    for ([[maybe_unused]] auto _ : state)
        ExportCorpus();
    RemoveExportedFiles();
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Corpus().size()));
}

void BM_GdkPixbuf(benchmark::State& state)
{
    for ([[maybe_unused]] auto _ : state) {
        for (const CorpusFile& file : Corpus())
            benchmark::DoNotOptimize(ReadWithGdkPixbuf(file.Bytes, file.Steps));
    }
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Corpus().size()));
}

// Repeated, their mean taken: a single pass over the corpus is often slowed by the page
// faults of memory that the allocator has just handed back to the system.
constexpr int Repetitions = 5;
BENCHMARK(BM_TANICursor)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions);
BENCHMARK(BM_GdkPixbuf)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions);
BENCHMARK(BM_ReadEveryImage)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions);
BENCHMARK(BM_XcursorImagesInMemory)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions);
BENCHMARK(BM_ExportXcursor)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions);
BENCHMARK(BM_ExportXcursorReplacing)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions);
BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions);

} // namespace

int main(int argc, char** argv)
{
    if (!anibench::InitializeBenchmarks(argc, argv))
        return 1;
    // No message boxes are shown here: the headless backend records them, echoing nothing.
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    LoadCorpus();
    if (Corpus().empty()) {
        std::fprintf(stderr, "no corpus files to measure (looked in %s/corpus/ani)\n", ANI_SHARED_DIR);
        return 0;
    }
    const std::string repeated = "/repeats:" + std::to_string(Repetitions);
    anibench::TTimesReporter reporter;
    anibench::RunBenchmarks(reporter);
    auto ours = reporter.Seconds("BM_TANICursor" + repeated),
         theirs = reporter.Seconds("BM_GdkPixbuf" + repeated),
         copy = reporter.Seconds("BM_MemoryCopy" + repeated);
    if (ours && theirs) {
        double bytes = static_cast<double>(CorpusBytes()), files = static_cast<double>(Corpus().size());
        std::printf(
            "TANICursor: %.1f MB/s, %.0f cursors/s; gdk-pixbuf: %.1f MB/s, %.0f cursors/s; ratio %.2fx\n",
            bytes / *ours / 1e6, files / *ours, bytes / *theirs / 1e6, files / *theirs, *theirs / *ours);
    }
    if (ours && copy)
        std::printf("TANICursor reads and decodes at %.3f of the speed of a memory copy of the same bytes "
                    "(%.1f MB/s against %.1f MB/s)\n",
            *copy / *ours, CorpusBytes() / *ours / 1e6, CorpusBytes() / *copy / 1e6);
    double files = static_cast<double>(Corpus().size());
    auto everyImage = reporter.Seconds("BM_ReadEveryImage" + repeated);
    if (ours && everyImage)
        std::printf("reading and decoding every image: %.0f cursors/s, %.2fx the time of reading\n",
            files / *everyImage, *everyImage / *ours);
    for (const char* name : { "BM_XcursorImagesInMemory", "BM_ExportXcursor", "BM_ExportXcursorReplacing" }) {
        auto exported = reporter.Seconds(name + repeated);
        if (!exported || !ours)
            continue;
        // Export decodes every image of every frame, so its floor is reading and decoding them all;
        // the component's own read decodes one image a frame.
        std::printf("%s: %.0f cursors/s; %.2fx the time of the component's read (%.0f cursors/s)", name,
            files / *exported, *exported / *ours, files / *ours);
        if (everyImage)
            std::printf(", %.2fx that of reading and decoding every image (goal: 1.5x or less)",
                *exported / *everyImage);
        std::printf("\n");
    }
    // The least of the repetitions, in processor time: on a shared machine the other programs'
    // share of the processor and of the disk is left out as well as it can be.
    if (auto floor = reporter.Spread("BM_ReadEveryImage" + repeated)) {
        std::printf("least of %d runs, processor time, against reading and decoding every image (%.2f ms: "
                    "each file read by the package's reader and every image of every frame decoded):\n",
            Repetitions, floor->Least * 1e3);
        const std::pair<const char*, const char*> sides[] = {
            { "BM_XcursorImagesInMemory", "the export's images made, premultiplied, no file written" },
            { "BM_ExportXcursor",
                "export xcursor into an empty folder: each file written whole beside its name "
                "and renamed into place, links at the name refused" },
            { "BM_ExportXcursorReplacing",
                "the same over the files of the export before: the file system writes a file "
                "renamed over another out at once and frees the old one" },
        };
        for (const auto& [name, what] : sides)
            if (auto side = reporter.Spread(name + repeated))
                std::printf("  %s (%s): %.2f ms, %.2fx (goal: 1.5x or less)\n", name, what, side->Least * 1e3,
                    side->Least / floor->Least);
    }
    if (!ExportFolder().empty())
        std::filesystem::remove_all(ExportFolder());
    return 0;
}
