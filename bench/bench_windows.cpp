// anicursor export windows over a whole Xcursor theme: every cursor file read, made into its
// Windows cursor and written, in the process and as the command runs it (process start included);
// beside it, in the same run, libXcursor reading the same files, which any conversion does at
// least, and our own reading of them alone.
#include "bench/BenchSupport.h"
#include "tools/anicursor/OutputFile.h"
#include "tools/anicursor/formats/WindowsCursorFile.h"
#include "tools/anicursor/formats/XcursorRead.h"

#include <X11/Xcursor/Xcursor.h>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Repetitions = 5;

// The theme measured: the largest of Debian's that is installed.
const std::string& ThemeFolder()
{
    // Looked up once, on the first call, and kept, so main and the benchmarks all work on the same
    // folder. The names are tried in this order and the first that has a cursors subfolder is
    // taken: with breeze_cursors and DMZ-White installed but no Adwaita, it is breeze_cursors.
    static const std::string folder = [] {
        for (const char* theme : { "Adwaita", "breeze_cursors", "DMZ-White" }) {
            std::string path = std::string("/usr/share/icons/") + theme;
            if (std::filesystem::is_directory(path + "/cursors"))
                return path;
        }
        // None of the three is installed. ThemeFiles is then empty too, and main ends before it
        // runs a benchmark.
        return std::string();
    }();
    return folder;
}

// The theme's cursor files, its links left out (they name the same files again).
const std::vector<std::string>& ThemeFiles()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> list;
        // With an empty folder name the path below would be /cursors, and directory_iterator
        // throws for a folder that does not exist.
        if (ThemeFolder().empty())
            return list;
        // is_regular_file follows links, so a link to a cursor file passes it; the is_symlink test
        // is what keeps each file from being measured once per name.
        for (const auto& entry : std::filesystem::directory_iterator(ThemeFolder() + "/cursors"))
            if (entry.is_regular_file() && !entry.is_symlink())
                list.push_back(entry.path().string());
        // A folder is listed in no set order; sorting gives every benchmark the same sequence of
        // files.
        std::sort(list.begin(), list.end());
        return list;
    }();
    return files;
}

std::string OutputFolder()
{
    // create_directories accepts a folder that is already there, so each repetition may call this
    // again.
    std::string folder = anibench::TempDir().Path() + "/windows";
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_LibXcursorRead(benchmark::State& state)
{
    // One iteration is the whole theme, so the times are per theme and not per file.
    for ([[maybe_unused]] auto _ : state)
        for (const std::string& file : ThemeFiles()) {
            // Loads the images of every size in the file, not just one size. The caller owns the
            // result, so freeing it is part of the time measured.
            XcursorImages* images = XcursorFilenameLoadAllImages(file.c_str());
            benchmark::DoNotOptimize(images);
            XcursorImagesDestroy(images);
        }
    // Counts files, not passes: 20 iterations over 30 files are 600 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ThemeFiles().size()));
}

void BM_XcursorRead(benchmark::State& state)
{
    for ([[maybe_unused]] auto _ : state)
        for (const std::string& file : ThemeFiles())
            benchmark::DoNotOptimize(anicursor::ReadXcursorFile(file));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ThemeFiles().size()));
}

void BM_ExportWindows(benchmark::State& state)
{
    std::string folder = OutputFolder();
    for ([[maybe_unused]] auto _ : state)
        for (const std::string& file : ThemeFiles()) {
            // The output keeps the whole X name and adds the extension the converted cursor asks
            // for. Each pass writes the same names, so from the second pass on the files are
            // already there.
            anicursor::TWindowsCursor cursor = anicursor::WindowsCursorOf(anicursor::ReadXcursorFile(file));
            anicursor::WriteOutputFile(
                folder + "/" + std::filesystem::path(file).filename().string() + cursor.Extension(),
                cursor.Bytes, anicursor::TLinkPolicy::Replace);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ThemeFiles().size()));
}

// The command itself on the whole theme: a Windows set of every role and its install.inf.
void BM_ExportWindowsThemeCommand(benchmark::State& state)
{
    std::string program = ANI_BINARY_DIR "/tools/anicursor/anicursor";
    std::string output = anibench::TempDir().Path() + "/set";
    for ([[maybe_unused]] auto _ : state) {
        std::vector<std::string> args { program, "export", "windows-theme", ThemeFolder(), "-o", output };
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which must stay unchanged until posix_spawn
        // returns. The extra place is for the null pointer that ends the list.
        argv.reserve(args.size() + 1);
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Opened in the child only: its output and errors are dropped there, and this process
        // keeps its own descriptors for the report.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int status = 0;
        // The tests run in order and stop at the first failure: waitpid is reached only with a pid
        // that was really started, and status is looked at only once that child has been waited
        // for. The wait also puts the child's whole run inside the timed iteration.
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0
            || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("anicursor export windows-theme failed");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
}

// Wall time is used because the command benchmark works in a child process, whose processor time
// is not this process's own; the others use it too, so that the figures compare.
BENCHMARK(BM_LibXcursorRead)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions)->UseRealTime();
BENCHMARK(BM_XcursorRead)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions)->UseRealTime();
BENCHMARK(BM_ExportWindows)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions)->UseRealTime();
BENCHMARK(BM_ExportWindowsThemeCommand)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!anibench::InitializeBenchmarks(argc, argv))
        return 1;
    // The first call lists the theme here, before any benchmark, so the listing is in no measured
    // time. Having no theme is not a failure: the exit code is 0.
    if (ThemeFiles().empty()) {
        std::fprintf(stderr,
            "no X cursor theme to measure (looked for Adwaita, breeze_cursors, DMZ-White in "
            "/usr/share/icons)\n");
        return 0;
    }
    anibench::TTimesReporter reporter;
    anibench::RunBenchmarks(reporter);
    // The names must be those of the registered functions. A result may be empty, so each line
    // below is printed only when the figures it needs are there.
    auto peer = reporter.Seconds("BM_LibXcursorRead"), read = reporter.Seconds("BM_XcursorRead"),
         exported = reporter.Seconds("BM_ExportWindows"),
         command = reporter.Seconds("BM_ExportWindowsThemeCommand");
    double files = static_cast<double>(ThemeFiles().size());
    std::printf("%s: %.0f cursor files\n", ThemeFolder().c_str(), files);
    // Ours divided by libXcursor's: 6 ms against 4 ms prints 1.50x, so a figure above one means
    // ours is slower.
    if (peer && read)
        std::printf(
            "reading: ours %.2f ms, libXcursor %.2f ms (%.2fx)\n", *read * 1e3, *peer * 1e3, *read / *peer);
    if (peer && exported)
        std::printf(
            "export windows of every file (read, convert, write): %.2f ms, %.2fx libXcursor's reading "
            "alone\n",
            *exported * 1e3, *exported / *peer);
    if (command)
        std::printf("anicursor export windows-theme (process start, every role, install.inf): %.2f ms\n",
            *command * 1e3);
    return 0;
}
