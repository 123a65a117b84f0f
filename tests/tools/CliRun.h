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
#include <spawn.h>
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
    // Whether the run was ended for taking longer than it may (see RunAnicursor).
    bool TimedOut = false;
};

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The outputs go through files in scratch, a folder the caller owns. A run that has not ended
// after wallSeconds (one that waits on something that never comes) is killed and reported as
// TimedOut.
inline CliResult RunAnicursor(
    const std::vector<std::string>& args, const std::filesystem::path& scratch, int wallSeconds = 120)
{
    std::filesystem::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    std::vector<std::string> argv { AnicursorPath() };
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot run " + AnicursorPath());
    int status = 0;
    struct rusage usage { };
    CliResult result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wallSeconds);
    for (;;) {
        pid_t ended = wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid || (ended < 0 && errno != EINTR))
            break;
        if (!result.TimedOut && std::chrono::steady_clock::now() > deadline) {
            result.TimedOut = true;
            kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    result.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.Out = ReadText(out);
    result.Err = ReadText(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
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
    CliResult Run(const std::vector<std::string>& args, int wallSeconds = 120)
    {
        return RunAnicursor(args, FDir.Path(), wallSeconds);
    }

    ScopedTempDir FDir;
};

} // namespace anitest
