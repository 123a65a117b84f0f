#pragma once

// Runs the built anicursor program with arguments and gives back its exit status and what it
// wrote to stdout and stderr.

#include "tests/support/ScopedTempDir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace anitest {

inline std::string AnicursorPath()
{
    return ANI_BINARY_DIR "/tools/anicursor/anicursor";
}

struct CliResult {
    int Exit = -1;
    std::string Out;
    std::string Err;
    // The processor time the run took (user and system), from the child's resource usage.
    double CpuSeconds = 0;
    // The time from start to end, and the most memory the program held at once.
    double WallSeconds = 0;
    long MaxRssMb = 0;
    // Whether the run was ended for taking longer than it may (see RunAnicursor).
    bool TimedOut = false;
};

// What a run is held to; 0 (or empty) for no limit.
struct RunLimits {
    // Bytes of address space, seconds of processor time, bytes of any file the program writes.
    rlim_t AddressSpace = 0;
    rlim_t CpuSeconds = 0;
    rlim_t FileSize = 0;
    // A file that standard output goes to, opened for writing only (never created, removed or
    // read back: /dev/full, say) instead of a file in the scratch folder.
    std::string StdoutPath {};
};

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The outputs go through files in scratch, a folder the caller owns. A run that has not ended
// after wallSeconds (one that waits on something that never comes) is killed and reported as
// TimedOut. The child sets its limits itself between fork and exec, which posix_spawn cannot.
inline CliResult RunAnicursor(const std::vector<std::string>& args, const std::filesystem::path& scratch,
    double wallSeconds = 120, const RunLimits& limits = {})
{
    const std::string out = (scratch / "stdout.txt").string(), err = (scratch / "stderr.txt").string();
    const bool ownStdout = limits.StdoutPath.empty();
    const std::string& outPath = ownStdout ? out : limits.StdoutPath;
    std::vector<std::string> argv { AnicursorPath() };
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot run " + AnicursorPath());
    if (pid == 0) {
        int outFd = ::open(outPath.c_str(), O_WRONLY | (ownStdout ? O_CREAT | O_TRUNC : 0), 0644);
        int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0)
            ::_exit(126);
        auto limit = [](int resource, rlim_t value) {
            if (value == 0)
                return;
            struct rlimit bound {
                value, value
            };
            ::setrlimit(resource, &bound);
        };
        limit(RLIMIT_AS, limits.AddressSpace);
        limit(RLIMIT_CPU, limits.CpuSeconds);
        limit(RLIMIT_FSIZE, limits.FileSize);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage { };
    CliResult result;
    auto deadline = start + std::chrono::duration<double>(wallSeconds);
    for (;;) {
        pid_t ended = ::wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid || (ended < 0 && errno != EINTR))
            break;
        if (!result.TimedOut && std::chrono::steady_clock::now() > deadline) {
            result.TimedOut = true;
            ::kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    result.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    result.MaxRssMb = usage.ru_maxrss / 1024;
    result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (ownStdout)
        result.Out = ReadText(out);
    result.Err = ReadText(err);
    std::error_code error;
    std::filesystem::remove(out, error);
    std::filesystem::remove(err, error);
    return result;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The common ground of the command tests: a directory of the test's own, files written into
// it, and the program run with that directory as its scratch.
class CliTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return (FDir / name).string(); }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        WriteBytes(Path(name), bytes);
        return Path(name);
    }
    CliResult Run(
        const std::vector<std::string>& args, double wallSeconds = 120, const RunLimits& limits = {})
    {
        return RunAnicursor(args, FDir.Path(), wallSeconds, limits);
    }

    ScopedTempDir FDir;
};

} // namespace anitest
