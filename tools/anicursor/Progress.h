#pragma once

// A progress line on stderr for work over many files, shown only when stderr is a terminal
// so that logs and pipes get nothing but the messages.

#include "tools/anicursor/CliSupport.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace anicursor {

class TProgress {
public:
    TProgress(std::string what, size_t total)
        : FWhat(std::move(what))
        , FTotal(total)
        , FShown(total > 1 && ::isatty(STDERR_FILENO) == 1)
    {
    }
    ~TProgress() { Clear(); }
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    void Step(const std::string& name)
    {
        ++FDone;
        FName = PrintableText(name);
        Show();
    }
    // The line of the current step again, after a Clear.
    void Show()
    {
        if (FShown)
            std::fprintf(stderr, "\r\033[K%s %zu/%zu %s", FWhat.c_str(), FDone, FTotal, FName.c_str());
    }
    // Before a message, so that it starts on a clean line.
    void Clear()
    {
        if (FShown)
            std::fprintf(stderr, "\r\033[K");
    }

private:
    std::string FWhat;
    size_t FTotal;
    size_t FDone = 0;
    std::string FName;
    bool FShown;
};

} // namespace anicursor
