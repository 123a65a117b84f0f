#pragma once

// What the benchmark programs share: a reporter that prints as the console does and keeps the
// seconds per iteration of every benchmark, so that a program can print its ratios to a peer.

#include <benchmark/benchmark.h>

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
            std::string name = run.benchmark_name();
            if (run.run_type == Run::RT_Iteration) {
                FSum[name] += seconds;
                FSeconds[name] = FSum[name] / ++FCount[name];
            } else if (run.aggregate_name == "mean") {
                name = name.substr(0, name.size() - std::string("_mean").size());
                if (FCount[name] == 0)
                    FSeconds[name] = seconds;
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

private:
    std::map<std::string, double> FSeconds;
    std::map<std::string, double> FSum;
    std::map<std::string, int> FCount;
};

} // namespace anibench
