#pragma once

// Each command of anicursor lives in its own source file and registers itself here.

#include <string>
#include <vector>

namespace anicursor {

// Exit codes: 0 success, 1 an input was refused (reason on stderr), 2 wrong usage.
constexpr int ExitOk = 0;
constexpr int ExitRefused = 1;
constexpr int ExitUsage = 2;

struct Command {
    const char* Name;
    const char* Usage; // one line: "info [--json] FILE..."
    const char* Summary; // what it does, for --help
    int (*Run)(const std::vector<std::string>& args);
};

const std::vector<Command>& Commands();

struct CommandRegistrar {
    // Registration runs before main, where nothing could catch an error: running out of memory
    // there ends the program.
    explicit CommandRegistrar(const Command& command) noexcept;
};

} // namespace anicursor
