// Runs a fuzz entry over files and folders given on the command line, so that the fuzzers'
// inputs double as regression tests in builds without libFuzzer. It says what it exercised
// (the inputs read, those the reader accepted and those it refused, the slowest and the peak
// memory) and fails when it read no input, when a name given is no file or folder it can read,
// or when the memory passes -rss_limit_mb=N as libFuzzer's own limit would. A folder given as
// -shared=FOLDER is the shared test data: where it is absent it is skipped, saying so, except
// in CI (CI=true), where its absence fails the run.
#include "fuzz/FuzzOutcome.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// As libFuzzer does, called once before the first input when the entry defines it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

struct TRun {
    std::string Program;
    long RssLimitMb = 0;
    size_t Read = 0;
    size_t Accepted = 0;
    size_t Refused = 0;
    double Slowest = 0;
    std::string SlowestInput;
};

[[noreturn]] void Fail(const TRun& run, const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", run.Program.c_str(), why.c_str());
    std::exit(1);
}

bool InCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// The largest resident set of the run so far, in MB.
double PeakRssMb()
{
    struct rusage usage { };
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void RunFile(TRun& run, const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(run, "cannot read " + path.string() + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        Fail(run, "cannot read " + path.string());
    fuzz::LastOutcome = fuzz::TOutcome::Accepted;
    auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++run.Read;
    const bool accepted = fuzz::LastOutcome == fuzz::TOutcome::Accepted;
    ++(accepted ? run.Accepted : run.Refused);
    std::printf("%s %8.3f s  %s\n", accepted ? "accepted" : "refused ", took, path.c_str());
    if (took > run.Slowest) {
        run.Slowest = took;
        run.SlowestInput = path.string();
    }
    if (run.RssLimitMb > 0 && PeakRssMb() > static_cast<double>(run.RssLimitMb))
        Fail(run,
            "the memory passed " + std::to_string(run.RssLimitMb) + " MB (" + std::to_string(PeakRssMb())
                + " MB) on " + path.string());
}

void RunPath(TRun& run, const fs::path& root)
{
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        if (!fs::is_regular_file(root, error))
            Fail(run, root.string() + " is no file or folder to read");
        RunFile(run, root);
        return;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        RunFile(run, file);
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    TRun run;
    run.Program = fs::path(argv[0]).filename().string();
    const std::string rssOption = "-rss_limit_mb=", sharedOption = "-shared=";
    std::vector<fs::path> roots;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind(rssOption, 0) == 0) {
            char* end = nullptr;
            run.RssLimitMb = std::strtol(arg.c_str() + rssOption.size(), &end, 10);
            if (*end != '\0' || run.RssLimitMb < 0)
                Fail(run, "not a number of MB: " + arg);
        } else if (arg.rfind(sharedOption, 0) == 0) {
            fs::path shared = arg.substr(sharedOption.size());
            std::error_code error;
            if (fs::exists(shared, error))
                roots.push_back(shared);
            else if (InCi())
                Fail(run, "shared test data not found: " + shared.string() + ", and CI=true");
            else
                std::fprintf(stderr, "%s: shared test data not found: %s; its inputs are skipped\n",
                    run.Program.c_str(), shared.c_str());
        } else if (arg.size() > 1 && arg[0] == '-') {
            Fail(run, "unknown option " + arg + " (-rss_limit_mb=N and -shared=FOLDER are known)");
        } else {
            roots.emplace_back(arg);
        }
    }
    for (const fs::path& root : roots)
        RunPath(run, root);
    if (run.Read == 0)
        Fail(run, "no input read: a run over nothing exercises nothing");
    std::printf("%s: %zu inputs read, %zu accepted, %zu refused; slowest %.3f s (%s); peak memory %.0f MB\n",
        run.Program.c_str(), run.Read, run.Accepted, run.Refused, run.Slowest, run.SlowestInput.c_str(),
        PeakRssMb());
    return 0;
}
