/*
 * Finds and reads the shared test data and gives checked access to the headless backend. Absent
 * data shows as an empty path or list, not an error, so the caller decides whether to skip or
 * fail.
 */
#include "tests/support/TestPlatform.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace anitest {

std::filesystem::path SharedDir()
{
    std::filesystem::path dir(ANI_SHARED_DIR);
    return std::filesystem::is_directory(dir / "corpus") ? dir : std::filesystem::path();
}

std::vector<std::filesystem::path> CorpusFiles()
{
    std::vector<std::filesystem::path> files;
    auto shared = SharedDir();
    if (shared.empty())
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(shared / "corpus" / "ani"))
        if (entry.is_regular_file() && entry.path().extension() == ".ani")
            files.push_back(entry.path());
    // Directory iteration has no defined order; sorting makes every run go through the files
    // alike.
    std::sort(files.begin(), files.end());
    return files;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

vcl::THeadlessWidgetset& Headless()
{
    // The qualifier matters: a plain Headless() would call this function again without end.
    vcl::THeadlessWidgetset* headless = vcl::Headless();
    if (headless == nullptr)
        throw std::runtime_error("the active backend is not the headless one");
    return *headless;
}

std::vector<int> ShownCursorNumbers()
{
    std::vector<int> numbers;
    for (const auto& shown : Headless().ShownCursors())
        numbers.push_back(shown.Number);
    return numbers;
}

} // namespace anitest
