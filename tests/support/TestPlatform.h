#pragma once

#include "platform/headless/HeadlessWidgetset.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace anitest {

// Called once before the tests run (the Qt programs make their QApplication here).
void StartPlatform(int argc, char** argv);
// Installs a fresh backend and resets the platform's global objects.
void ResetPlatform();

// The headless backend of the running test; fails the test when another is active.
vcl::THeadlessWidgetset& Headless();
// The numbers of the screen cursors the headless backend was asked to show, in order.
std::vector<int> ShownCursorNumbers();

// The shared test data beside the checkout, or an empty path when it is absent.
std::filesystem::path SharedDir();
// Every .ani file of the shared corpus, sorted; empty when the corpus is absent.
std::vector<std::filesystem::path> CorpusFiles();
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
// True when the tests run in CI (CI=true), where missing shared data fails a test.
inline bool InCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

} // namespace anitest

// Skips the test where the shared data is absent, except in CI (CI=true), where its absence
// fails the test: a run there must not pass by skipping the corpus and reference tests.
#define ANI_REQUIRE_SHARED()                                                                                 \
    do {                                                                                                     \
        if (anitest::SharedDir().empty()) {                                                                  \
            if (anitest::InCi())                                                                             \
                FAIL() << "shared test data not found beside the checkout (" ANI_SHARED_DIR                  \
                          "), and CI=true";                                                                  \
            GTEST_SKIP() << "shared test data not found beside the checkout (" ANI_SHARED_DIR ")";           \
        }                                                                                                    \
    } while (0)
