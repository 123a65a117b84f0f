#pragma once

// What the benchmark programs share: the lines their mains start and run with; a reporter that
// prints as the console does and keeps the seconds per iteration of every benchmark, so that a
// program can print its ratios to a peer; the corpus files; a temporary directory of the
// program's own.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace anibench {

class TTimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.iterations <= 0 || run.error_occurred)
                continue;
            double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // Known by its name and arguments, without what MinTime or UseRealTime add to it.
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            if (run.run_type == Run::RT_Iteration) {
                FRuns[name].push_back(
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
                FSum[name] += seconds;
                FSeconds[name] = FSum[name] / ++FCount[name];
            } else if (run.aggregate_name == "mean") {
                if (FCount[name] == 0)
                    FSeconds[name] = seconds;
            }
            std::string full = run.benchmark_name();
            if (run.run_type == Run::RT_Iteration && full != name) {
                FSeconds[full] = FSeconds[name];
                FRuns[full] = FRuns[name];
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds per iteration of a benchmark (the mean of its repetitions), when it ran.
    std::optional<double> Seconds(const std::string& name) const
    {
        auto found = FSeconds.find(name);
        if (found == FSeconds.end() || found->second <= 0)
            return std::nullopt;
        return found->second;
    }

    // Seconds per iteration of one benchmark over another's, when both ran.
    std::optional<double> Ratio(const std::string& slower, const std::string& faster) const
    {
        auto a = Seconds(slower), b = Seconds(faster);
        if (!a || !b)
            return std::nullopt;
        return *a / *b;
    }

    // The median, least and most CPU seconds per iteration of a benchmark's repetitions, when it
    // ran: on a loaded machine the time that other programs take the processor away is left out.
    struct TSpread {
        double Median = 0, Least = 0, Most = 0;
    };
    std::optional<TSpread> Spread(const std::string& name) const
    {
        auto found = FRuns.find(name);
        if (found == FRuns.end() || found->second.empty())
            return std::nullopt;
        std::vector<double> runs = found->second;
        std::sort(runs.begin(), runs.end());
        const size_t n = runs.size();
        return TSpread { n % 2 == 1 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2, runs.front(),
            runs.back() };
    }

private:
    std::map<std::string, std::vector<double>> FRuns;
    std::map<std::string, double> FSeconds;
    std::map<std::string, double> FSum;
    std::map<std::string, int> FCount;
};

// The start of a benchmark program's main: the library takes its options from the command line;
// false, once it has said which, when arguments that are not its own are left (main then ends
// with 1).
inline bool InitializeBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

// Runs the benchmarks that the command line picked, reporting to reporter, and shuts the library
// down; the reporter keeps the times.
inline void RunBenchmarks(TTimesReporter& reporter)
{
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

// The .ani files of the shared corpus, sorted; none when the corpus is not there.
inline std::vector<std::string> CorpusFiles()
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

// A directory of the program's own that the platform's temporary files go to (TMPDIR), removed
// when the program ends.
class TBenchTempDir {
public:
    TBenchTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        FPath = pattern;
        ::setenv("TMPDIR", FPath.c_str(), 1);
    }
    ~TBenchTempDir() { std::filesystem::remove_all(FPath); }
    TBenchTempDir(const TBenchTempDir&) = delete;
    TBenchTempDir& operator=(const TBenchTempDir&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

inline TBenchTempDir& TempDir()
{
    static TBenchTempDir dir;
    return dir;
}

} // namespace anibench
