// Start-up of `anicursor info` on one small cursor against a small gdk-pixbuf program that reads
// the same file (bench/peers/pixbuf_info.c): the wall time from spawning to exit and the peak
// resident memory of each, from many runs of each program taken in turn.
#include "builders/AniBuilder.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct TRun {
    double Seconds;
    long PeakKiB;
};

std::filesystem::path CursorFile()
{
    static const std::filesystem::path path = [] {
        auto file = std::filesystem::temp_directory_path()
            / ("bench_startup_" + std::to_string(::getpid()) + ".ani");
        // gdk-pixbuf wants the header before the texts.
        auto bytes = anitest::Ani()
                         .Anih(2, 10)
                         .Info("Busy", "Bench")
                         .List("fram")
                         .Frame(32, 32, 0xFF3366CC)
                         .Frame(32, 32, 0xFFCC6633)
                         .End()
                         .Bytes();
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }();
    return path;
}

// Runs the program once with its output to /dev/null; false when it did not exit with 0.
bool RunOnce(const std::vector<std::string>& args, TRun& run)
{
    std::vector<std::string> argv = args;
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    struct rusage usage { };
    if (::wait4(pid, &status, 0, &usage) != pid)
        return false;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.PeakKiB = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::map<std::string, std::vector<TRun>>& Runs()
{
    static std::map<std::string, std::vector<TRun>> runs;
    return runs;
}

// Both programs, one after the other in every iteration, so that what else the machine does
// weighs on both alike; the time of the iteration is anicursor's.
void BM_InfoAgainstPixbuf(benchmark::State& state)
{
    const std::vector<std::string> ours { ANI_BINARY_DIR "/tools/anicursor/anicursor", "info",
        CursorFile().string() };
    const std::vector<std::string> peer { ANI_BINARY_DIR "/bench/pixbuf_info", CursorFile().string() };
    for ([[maybe_unused]] auto _ : state) {
        TRun a {}, p {};
        if (!RunOnce(ours, a) || !RunOnce(peer, p)) {
            state.SkipWithError("cannot run anicursor info or pixbuf_info on the cursor");
            return;
        }
        state.SetIterationTime(a.Seconds);
        Runs()["anicursor"].push_back(a);
        Runs()["pixbuf"].push_back(p);
    }
}

BENCHMARK(BM_InfoAgainstPixbuf)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

template <typename T> T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct TSummary {
    double MedianMs, LowMs, HighMs;
    double PeakMiB;
};

TSummary Summarise(const std::vector<TRun>& runs)
{
    std::vector<double> ms;
    std::vector<long> peak;
    for (const TRun& run : runs) {
        ms.push_back(run.Seconds * 1e3);
        peak.push_back(run.PeakKiB);
    }
    std::sort(ms.begin(), ms.end());
    // The spread: the 10th and 90th percentiles.
    return { Median(ms), ms[ms.size() / 10], ms[ms.size() * 9 / 10], Median(peak) / 1024.0 };
}

} // namespace

int main(int argc, char** argv)
{
    if (!anibench::InitializeBenchmarks(argc, argv))
        return 1;
    anibench::TTimesReporter reporter;
    anibench::RunBenchmarks(reporter);
    std::filesystem::remove(CursorFile());
    auto ours = Runs().find("anicursor"), peer = Runs().find("pixbuf");
    if (ours == Runs().end() || peer == Runs().end() || ours->second.empty() || peer->second.empty())
        return 0;
    TSummary a = Summarise(ours->second), p = Summarise(peer->second);
    std::printf(
        "anicursor info: %.2f ms (%.2f-%.2f), peak %.1f MiB; gdk-pixbuf: %.2f ms (%.2f-%.2f), peak %.1f "
        "MiB\n",
        a.MedianMs, a.LowMs, a.HighMs, a.PeakMiB, p.MedianMs, p.LowMs, p.HighMs, p.PeakMiB);
    std::printf("start-up %.2fx the gdk-pixbuf program's, peak memory %.2fx (goal 1.5x or less for each)\n",
        a.MedianMs / p.MedianMs, a.PeakMiB / p.PeakMiB);
    return 0;
}
