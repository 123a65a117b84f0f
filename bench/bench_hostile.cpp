// The largest hostile input of each kind, given to the built anicursor: its peak memory (the
// child's maximum resident set) and time. The inputs are made here at run time: a 1 MB cursor
// of well-compressed 1024 x 1024 frames, the same frames as a 1 MB form of cursors, a 1 MB
// form of 40,000 components, 1 MB forms of deep lists and of a wide collection for totext,
// and the largest picture and window the commands draw.
#include "tests/support/AniBuilder.h"
#include "tests/support/IcoBuilder.h"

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
using Bytes = std::vector<uint8_t>;

const fs::path& Dir()
{
    static const fs::path dir = [] {
        fs::path path = fs::temp_directory_path() / ("anibench-hostile-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return dir;
}

std::string Put(const std::string& name, const Bytes& bytes)
{
    fs::path path = Dir() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

void Append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}
Bytes Str(const std::string& text)
{
    Bytes bytes(text.size() + 1);
    bytes[0] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 1);
    return bytes;
}
Bytes Int32(uint32_t value)
{
    return { 0x04, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
}

const Bytes& GreyFrame()
{
    static const Bytes image
        = anitest::Ico().Png(1024, 1024, std::vector<uint32_t>(size_t(1024) * 1024, 0xFF808080u)).Bytes();
    return image;
}

Bytes Bomb(size_t bytes)
{
    int frames = int(bytes / (GreyFrame().size() + 8));
    anitest::Ani ani;
    ani.Anih(frames, 6, frames).List("fram");
    for (int i = 0; i < frames; ++i)
        ani.Icon(GreyFrame());
    return ani.End().Bytes();
}

// Form1: TForm1 owning ANICursorList1 whose "Cursors" hold the files.
Bytes CursorForm(const std::vector<Bytes>& files)
{
    Bytes form { 'T', 'P', 'F', '0' };
    Append(form, Str("TForm1"));
    Append(form, Str("Form1"));
    form.push_back(0);
    Append(form, Str("TANICursorList"));
    Append(form, Str("ANICursorList1"));
    Append(form, Str("Cursors"));
    form.push_back(0x01);
    for (const Bytes& file : files) {
        Append(form, Int32(uint32_t(file.size())));
        Append(form, file);
    }
    form.insert(form.end(), { 0, 0, 0, 0, 0 });
    return form;
}

Bytes WideForm(size_t bytes)
{
    Bytes form { 'T', 'P', 'F', '0' };
    Append(form, Str("TForm1"));
    Append(form, Str("Form1"));
    form.push_back(0);
    for (int i = 0; form.size() < bytes; ++i) {
        Append(form, Str("TANICursorList"));
        Append(form, Str("L" + std::to_string(i)));
        form.insert(form.end(), { 0, 0 });
    }
    form.insert(form.end(), { 0, 0 });
    return form;
}

Bytes TextBomb(size_t bytes, bool collection)
{
    Bytes form { 'T', 'P', 'F', '0' };
    Append(form, Str("TForm1"));
    Append(form, Str("Form1"));
    Append(form, Str("Deep"));
    int depth = collection ? 40 : 190;
    form.insert(form.end(), size_t(depth), 0x01);
    if (collection) {
        form.push_back(0x0E);
        while (form.size() < bytes)
            form.insert(form.end(), { 0x01, 0x00 });
        form.push_back(0);
    } else {
        form.insert(form.end(), bytes - form.size(), 0x08);
    }
    form.insert(form.end(), size_t(depth), 0x00);
    form.insert(form.end(), { 0, 0 });
    return form;
}

// Runs anicursor with its output going nowhere; the peak resident set of the run in MB.
double RunAnicursor(const std::vector<std::string>& args, int& exitCode)
{
    std::vector<std::string> argv { ANI_BINARY_DIR "/tools/anicursor/anicursor" };
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage { };
    ::wait4(pid, &status, 0, &usage);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return double(usage.ru_maxrss) / 1024.0;
}

void Measure(benchmark::State& state, const std::vector<std::string>& args)
{
    double peak = 0;
    int exitCode = -1;
    for ([[maybe_unused]] auto iteration : state) {
        auto start = std::chrono::steady_clock::now();
        peak = std::max(peak, RunAnicursor(args, exitCode));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["peak_MB"] = peak;
    state.counters["exit"] = exitCode;
}

const std::string& BombFile()
{
    static const std::string file = Put("bomb.ani", Bomb(size_t { 1000 } * 1000));
    return file;
}
const std::string& BombForm()
{
    static const std::string file = [] {
        std::vector<Bytes> files(
            size_t(size_t { 1000 } * 1000 / (GreyFrame().size() + 64)), Bomb(GreyFrame().size() + 64));
        return Put("bomb.dfm", CursorForm(files));
    }();
    return file;
}
const std::string& SmallCursor()
{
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
    Measure(state, { "form", "pack", (Dir() / "out.dfm").string(), BombFile() });
}
void BM_FormListOfA1MBFormOfPngBombs(benchmark::State& state)
{
    Measure(state, { "form", "list", BombForm() });
}
void BM_FormListOfA1MBFormOf40000Components(benchmark::State& state)
{
    static const std::string file = Put("wide.dfm", WideForm(size_t { 1000 } * 1000));
    Measure(state, { "form", "list", file });
}
void BM_FormToTextOfA1MBFormOfDeepLists(benchmark::State& state)
{
    static const std::string file = Put("deep.dfm", TextBomb(size_t { 1000 } * 1000, false));
    Measure(state, { "form", "totext", file });
}
void BM_FormToTextOfA1MBFormOfAWideCollection(benchmark::State& state)
{
    static const std::string file = Put("collection.dfm", TextBomb(size_t { 1000 } * 1000, true));
    Measure(state, { "form", "totext", file });
}
void BM_RenderAtTheLargestSize(benchmark::State& state)
{
    Measure(state,
        { "render", SmallCursor(), "-o", (Dir() / "big.png").string(), "--width", "4096", "--height",
            "4096" });
}
void BM_PlayTimelineInTheLargestWindow(benchmark::State& state)
{
    Measure(state, { "play", SmallCursor(), "--timeline", "1000", "--width", "4096", "--height", "4096" });
}

} // namespace

BENCHMARK(BM_InfoOnA1MBPngBomb)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderOfA1MBPngBomb)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterOfA1MBPngBomb)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormPackOfA1MBPngBomb)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormListOfA1MBFormOfPngBombs)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormListOfA1MBFormOf40000Components)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormToTextOfA1MBFormOfDeepLists)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormToTextOfA1MBFormOfAWideCollection)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAtTheLargestSize)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayTimelineInTheLargestWindow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(Dir(), error);
    return 0;
}
