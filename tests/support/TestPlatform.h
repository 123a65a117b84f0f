#pragma once

#include "platform/headless/HeadlessWidgetset.h"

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

} // namespace anitest

// Skips the running test, saying why, when the shared test data is not there.
#define ANI_REQUIRE_SHARED()                                                                                 \
    do {                                                                                                     \
        if (anitest::SharedDir().empty())                                                                    \
            GTEST_SKIP() << "shared test data not found beside the checkout (" ANI_SHARED_DIR ")";           \
    } while (0)
