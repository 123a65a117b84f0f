// `register` on many cursors of highly compressed frames, each of its own bytes: the system's
// loader keeps their bytes, not their pixels, so every one registers within the few hundred MB
// that any input of a megabyte may take.
#include "builders/AniBuilder.h"
#include "tests/support/HostileInputs.h"
#include "tests/tools/CliRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class RegisterBounds : public anitest::CliTest {
protected:
    // Runs anicursor with its address space limited to limit bytes (none under the sanitizers,
    // whose shadow takes terabytes), its output in the result.
    anitest::CliResult RunLimited(const std::vector<std::string>& args, rlim_t limit)
    {
#if defined(__SANITIZE_ADDRESS__)
        limit = 0;
#endif
        return Run(args, 120, { .AddressSpace = limit });
    }
};

} // namespace

// About 150 one-frame cursors, a megabyte together, whose grey 1024 x 1024 PNG frames differ in
// a directory field that decoding does not read: 650 MB of pixels if the loader kept them. Each
// registers as the cursor it is, under a limit of 200 MB.
TEST_F(RegisterBounds, DistinctPngBombCursorsAllRegisterWithinBounds)
{
    const anitest::Bytes& grey = anitest::hostile::GreyFrame();
    const int count = static_cast<int>(size_t { 1024 } * 1024 / (grey.size() + 64));
    std::vector<std::string> args { "register" };
    for (int i = 0; i < count; ++i) {
        anitest::Bytes frame = grey;
        frame[10] = static_cast<uint8_t>(i);
        frame[11] = static_cast<uint8_t>(i >> 8);
        args.push_back(Write("c" + std::to_string(i) + ".ani",
            anitest::Ani().Anih(1, 6, 1).List("fram").Icon(frame).End().Bytes()));
    }
    anitest::CliResult result = RunLimited(args, rlim_t { 200 } * 1024 * 1024);
    EXPECT_EQ(result.Exit, 0) << result.Err;
    std::istringstream lines(result.Out);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        EXPECT_EQ(line,
            std::to_string(number) + " frames=1 steps=1 size=1024x1024 hotspot=512,512 rates=6 file=\""
                + Path("c" + std::to_string(number - 1) + ".ani") + "\"");
    }
    EXPECT_EQ(number, count);
    EXPECT_LT(result.CpuSeconds, 120.0);
    std::printf("[ register ] %d cursors: %.2f s of processor time\n", count, result.CpuSeconds);
}
