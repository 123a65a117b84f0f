// Every test starts on a fresh headless backend (or, in the Qt test programs, a fresh Qt one)
// so that recorded message boxes, windows, timers and screen cursors never leak between tests.
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {

class FreshPlatform : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { anitest::ResetPlatform(); }
    void OnTestEnd(const testing::TestInfo&) override { anitest::ResetPlatform(); }
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as CTest does at build time) must not need a display.
    if (!GTEST_FLAG_GET(list_tests))
        anitest::StartPlatform(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshPlatform);
    return RUN_ALL_TESTS();
}
