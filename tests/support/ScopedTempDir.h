#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace anitest {

// A fresh directory of its own for one test, removed with everything in it at the end. With
// UseAsTmpDir the platform's temporary files go there too (TMPDIR), until the end.
class ScopedTempDir {
public:
    ScopedTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "anitest-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary directory from " + pattern);
        FPath = pattern;
    }
    ~ScopedTempDir()
    {
        if (FUsedAsTmpDir) {
            if (FPreviousTmpDir)
                ::setenv("TMPDIR", FPreviousTmpDir->c_str(), 1);
            else
                ::unsetenv("TMPDIR");
        }
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::filesystem::path operator/(const std::string& name) const { return FPath / name; }

    void UseAsTmpDir()
    {
        if (!FUsedAsTmpDir) {
            if (const char* previous = std::getenv("TMPDIR"))
                FPreviousTmpDir = previous;
            FUsedAsTmpDir = true;
        }
        ::setenv("TMPDIR", FPath.c_str(), 1);
    }

    // The names of the entries in the directory, sorted.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(FPath))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path FPath;
    bool FUsedAsTmpDir = false;
    std::optional<std::string> FPreviousTmpDir;
};

} // namespace anitest
