// The Windows cursor set's setup-file reader on arbitrary bytes, over a folder of some of the
// usual file names. What it gives must keep to the folder and to its limits however the file
// fans out: each role once, only files of the folder, so many skips listed and no more.
#include "fuzz/FuzzOutcome.h"
#include "tools/anicursor/formats/WindowsTheme.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The folder reader reads no larger setup file.
    if (size > anicursor::MaxSetupFileBytes)
        return fuzz::Refused();
    static const std::vector<std::string> files
        = { "arrow.cur", "Help.CUR", "wait.ani", "Busy.ani", "text.cur", "hand.cur", "install.inf" };
    anicursor::TWindowsTheme theme
        = anicursor::ReadWindowsSetup("install.inf", std::string(data, data + size), files);
    std::set<anicursor::TCursorRole> roles;
    for (const anicursor::TThemeCursor& cursor : theme.Cursors) {
        if (!roles.insert(cursor.Role).second)
            std::abort();
        bool inFolder = false;
        for (const std::string& file : files)
            inFolder = inFolder || file == cursor.File;
        if (!inFolder)
            std::abort();
    }
    // The listed skips and the line that counts the rest.
    if (theme.Skipped.size() > anicursor::MaxSkippedLines + 1)
        std::abort();
    return theme.Cursors.empty() ? fuzz::Refused() : fuzz::Accepted();
}
