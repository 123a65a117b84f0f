// The largest hostile input of each kind, given to the built anicursor: its peak memory (the
// child's maximum resident set) and time. The inputs are made here at run time: a 1 MB cursor
// of well-compressed 1024 x 1024 frames, the same frames as a 1 MB form of cursors, 1 MB forms
// of 42,000 components and of 5,800 lists of one small cursor each, 1 MB forms of deep lists
// and of a wide collection for totext, and the largest picture and window the commands draw.
#include "builders/AniBuilder.h"
#include "tests/support/HostileInputs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace hostile = anitest::hostile;
using Bytes = std::vector<uint8_t>;

// A decimal megabyte, 1,000,000 bytes; the budget cursor is sized in binary units instead.
constexpr size_t Megabyte = size_t { 1000 } * 1000;

// The directory for the inputs and for what the commands write, made on the first call and the
// same afterwards. The process id in its name keeps two runs at the same time apart.
const fs::path& Dir()
{
    static const fs::path dir = [] {
        fs::path path = fs::temp_directory_path() / ("anibench-hostile-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return dir;
}

// Writes one input and returns its path as the text that goes on a command line. A second call
// with the same name replaces the file.
std::string Put(const std::string& name, const Bytes& bytes)
{
    fs::path path = Dir() / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a child opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

// Runs anicursor with its output going nowhere; the peak resident set of the run in MB.
double RunAnicursor(const std::vector<std::string>& args, int& exitCode)
{
    std::vector<std::string> argv { ANI_BINARY_DIR "/tools/anicursor/anicursor" };
    argv.insert(argv.end(), args.begin(), args.end());
    // execv takes char pointers, so these point into the strings of argv; argv must not grow or be
    // changed from here on, or they would dangle.
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    // execv finds the end of the arguments by this null, the one extra place reserved above.
    pointers.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        // Redirected in the child only, so the benchmark's own report still prints. The open
        // descriptors pass through execv to the command. If execv fails, the child leaves with
        // 127, as a shell reports a command it cannot run.
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    int status = 0;
    // wait4 fills this with the usage of the one child it reaps; getrusage with RUSAGE_CHILDREN
    // would give the largest of all children so far, and a small run after a large one would show
    // the large one's peak.
    struct rusage usage { };
    ::wait4(pid, &status, 0, &usage);
    // A child ended by a signal has no exit code, so it gets 128 plus the signal's number, as in a
    // shell: signal 9 gives 137.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Linux gives ru_maxrss in units of 1024 bytes, so 204800 becomes 200.
    return double(usage.ru_maxrss) / 1024.0;
}

// Runs the command once per iteration and reports the wall time of each, the highest peak of them
// and the exit code of the last.
void Measure(benchmark::State& state, const std::vector<std::string>& args)
{
    double peak = 0;
    int exitCode = -1;
    for ([[maybe_unused]] auto iteration : state) {
        // The time taken covers the whole life of the child: fork, exec, the work and the wait for
        // its end.
        auto start = std::chrono::steady_clock::now();
        peak = std::max(peak, RunAnicursor(args, exitCode));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["peak_MB"] = peak;
    // Shown beside the time so that a command that refuses its input early is not taken for a fast
    // one.
    state.counters["exit"] = exitCode;
}

const std::string& BombFile()
{
    // Made once, at the first call. Callers name the file in the arguments of Measure, which are
    // evaluated before its clock starts, so making the input is not timed.
    static const std::string file = Put("bomb.ani", hostile::PngBomb(Megabyte));
    return file;
}
const std::string& BombForm()
{
    static const std::string file = Put("bomb.dfm", hostile::BombForm(Megabyte));
    return file;
}
// The largest cursor that is read: a file of 1 MiB less a byte whose frames decode to all its
// budget allows.
const std::string& BudgetFile()
{
    // 1,048,575 bytes, one below 1 MiB.
    static const std::string file = Put("budget.ani", hostile::BudgetCursor(size_t { 1024 } * 1024 - 1));
    return file;
}
const std::string& SmallCursor()
{
    // A single 32 x 32 frame of one opaque colour: with so little to read and decode, the cost of
    // the largest-size runs comes from the size they ask for.
    static const std::string file
        = Put("small.ani", anitest::Ani().Anih(1, 6, 1).Frame(32, 32, 0xFF336699u).Bytes());
    return file;
}

void BM_InfoOnA1MBPngBomb(benchmark::State& state)
{
    Measure(state, { "info", BombFile() });
}
void BM_RenderOfA1MBPngBomb(benchmark::State& state)
{
    Measure(state, { "render", BombFile(), "-o", (Dir() / "out.png").string() });
}
void BM_RegisterOfA1MBPngBomb(benchmark::State& state)
{
    Measure(state, { "register", BombFile() });
}
void BM_FormPackOfA1MBPngBomb(benchmark::State& state)
{
    // For pack the form to write comes first and the cursor after it. Each run writes to the same
    // out.dfm.
    Measure(state, { "form", "pack", (Dir() / "out.dfm").string(), BombFile() });
}
// A bomb whose frames each have bytes of their own: every one is decoded to be checked.
const std::string& DistinctBombFile()
{
    static const std::string file = Put("distinct.ani", hostile::DistinctPngBomb(Megabyte));
    return file;
}
void BM_InfoOnA1MBPngBombOfDistinctFrames(benchmark::State& state)
{
    Measure(state, { "info", DistinctBombFile() });
}
void BM_FormPackOfA1MBPngBombOfDistinctFrames(benchmark::State& state)
{
    Measure(state, { "form", "pack", (Dir() / "out.dfm").string(), DistinctBombFile() });
}
void BM_InfoOnA1MBCursorAtItsPixelBudget(benchmark::State& state)
{
    Measure(state, { "info", BudgetFile() });
}
void BM_RenderOfA1MBCursorAtItsPixelBudget(benchmark::State& state)
{
    Measure(state, { "render", BudgetFile(), "-o", (Dir() / "out.png").string() });
}
void BM_RegisterOfA1MBCursorAtItsPixelBudget(benchmark::State& state)
{
    Measure(state, { "register", BudgetFile() });
}
void BM_FormPackOfA1MBCursorAtItsPixelBudget(benchmark::State& state)
{
    Measure(state, { "form", "pack", (Dir() / "out.dfm").string(), BudgetFile() });
}
void BM_FormListOfA1MBFormOfPngBombs(benchmark::State& state)
{
    Measure(state, { "form", "list", BombForm() });
}
void BM_FormListOfA1MBFormOf42000Components(benchmark::State& state)
{
    // Local to this function because no other benchmark reads this form; like the shared inputs,
    // it is made once and before the clock starts.
    static const std::string file = Put("wide.dfm", hostile::WideForm(Megabyte));
    Measure(state, { "form", "list", file });
}
void BM_FormListOfA1MBFormOf5800Lists(benchmark::State& state)
{
    static const std::string file = Put("lists.dfm", hostile::ManyListsForm(Megabyte));
    Measure(state, { "form", "list", file });
}
void BM_FormToTextOfA1MBFormOfDeepLists(benchmark::State& state)
{
    static const std::string file = Put("deep.dfm", hostile::DeepListsForm(Megabyte));
    Measure(state, { "form", "totext", file });
}
void BM_FormToTextOfA1MBFormOfAWideCollection(benchmark::State& state)
{
    static const std::string file = Put("collection.dfm", hostile::WideCollectionForm(Megabyte));
    Measure(state, { "form", "totext", file });
}
void BM_RenderAtTheLargestSize(benchmark::State& state)
{
    // 4096 x 4096 is 16,777,216 pixels, so one picture at 4 bytes a pixel takes 64 MiB.
    Measure(state,
        { "render", SmallCursor(), "-o", (Dir() / "big.png").string(), "--width", "4096", "--height",
            "4096" });
}
void BM_PlayTimelineInTheLargestWindow(benchmark::State& state)
{
    Measure(state, { "play", SmallCursor(), "--timeline", "1000", "--width", "4096", "--height", "4096" });
}

} // namespace

// Manual time is needed because the work is done in another process, whose CPU time the library
// does not count as this one's. The fixed three iterations keep the library from repeating a slow
// command until its minimum time is reached.
BENCHMARK(BM_InfoOnA1MBPngBomb)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderOfA1MBPngBomb)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterOfA1MBPngBomb)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormPackOfA1MBPngBomb)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InfoOnA1MBPngBombOfDistinctFrames)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormPackOfA1MBPngBombOfDistinctFrames)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InfoOnA1MBCursorAtItsPixelBudget)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderOfA1MBCursorAtItsPixelBudget)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterOfA1MBCursorAtItsPixelBudget)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormPackOfA1MBCursorAtItsPixelBudget)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormListOfA1MBFormOfPngBombs)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormListOfA1MBFormOf42000Components)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormListOfA1MBFormOf5800Lists)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormToTextOfA1MBFormOfDeepLists)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormToTextOfA1MBFormOfAWideCollection)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAtTheLargestSize)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayTimelineInTheLargestWindow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Takes the library's own flags out of the arguments. With a filter, only the inputs of the
    // chosen benchmarks are made, since each is built on first use.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    // Must come after the last run, as the commands read and write here. The error_code overload
    // reports a failure in error instead of throwing, so a failed removal does not change the exit
    // code.
    fs::remove_all(Dir(), error);
    return 0;
}
