// anicursor preview and sheet on cursors of as many steps as a header may name and of rates of
// years: each command ends at once with exit 0 or 1 and a message, within a few seconds and a
// few hundred MB, and a refused picture leaves nothing behind.
#include "builders/AniBuilder.h"
#include "tests/support/StepBombs.h"
#include "tests/support/TestPlatform.h"
#include "tests/tools/CliRun.h"

#include <chrono>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <webp/demux.h>

namespace {

namespace fs = std::filesystem;
using anitest::hostile::MostSteps;

struct TBoundedRun {
    anitest::CliResult Result;
    double Seconds = 0;
    long MaxRssMb = 0;
};

// The sanitizers' runtime takes memory of its own and cannot start under a limit of address
// space; their build measures the same runs against a bound twice as wide.
#if defined(__SANITIZE_ADDRESS__)
constexpr long RssBoundMb = 800;
constexpr double SecondsBound = 30;
constexpr rlim_t AddressSpace = 0;
#else
constexpr long RssBoundMb = 400;
constexpr double SecondsBound = 8;
// A backstop, so that a command that takes gigabytes fails here instead of filling the machine.
constexpr rlim_t AddressSpace = rlim_t { 3 } * 1024 * 1024 * 1024;
#endif

// The images of a GIF, counted by walking its blocks: giflib's reader takes minutes over tens
// of thousands of them under the sanitizers. -1 where the blocks do not end in the trailer.
int GifImages(const std::vector<uint8_t>& gif)
{
    size_t at = 13;
    if (gif.size() < at)
        return -1;
    if ((gif[10] & 0x80) != 0)
        at += size_t { 3 } << ((gif[10] & 7) + 1);
    auto skipSubBlocks = [&]() {
        while (at < gif.size() && gif[at] != 0)
            at += size_t { gif[at] } + 1;
        ++at;
    };
    int images = 0;
    while (at < gif.size()) {
        uint8_t block = gif[at++];
        if (block == 0x3B)
            return images;
        if (block == 0x21) {
            ++at;
            skipSubBlocks();
        } else if (block == 0x2C && at + 9 <= gif.size()) {
            uint8_t flags = gif[at + 8];
            at += 9;
            if ((flags & 0x80) != 0)
                at += size_t { 3 } << ((flags & 7) + 1);
            ++at;
            skipSubBlocks();
            ++images;
        } else {
            return -1;
        }
    }
    return -1;
}

class PreviewSheetBomb : public anitest::CliTest {
protected:
    // Runs anicursor under the backstop limits, giving its time and its largest resident memory.
    TBoundedRun RunBounded(const std::vector<std::string>& args)
    {
        anitest::CliResult result = Run(args, 600, { .AddressSpace = AddressSpace, .CpuSeconds = 120 });
        return { result, result.WallSeconds, result.MaxRssMb };
    }

    // The run ends within the bounds with the exit given; a refusal says why and writes nothing.
    void ExpectBounded(
        const std::vector<std::string>& args, int exit, const std::string& message, const std::string& output)
    {
        std::string what;
        for (const std::string& arg : args)
            what += " " + arg.substr(arg.find_last_of('/') + 1);
        TBoundedRun run = RunBounded(args);
        EXPECT_EQ(run.Result.Exit, exit) << what << ": " << run.Result.Err;
        EXPECT_LT(run.Seconds, SecondsBound) << what;
        EXPECT_LT(run.MaxRssMb, RssBoundMb) << what;
        EXPECT_NE(run.Result.Err.find(message), std::string::npos) << what << ": " << run.Result.Err;
        EXPECT_EQ(fs::exists(Path(output)), exit == 0) << what;
        // Nothing half-made beside the output: only the cursors and what was written.
        for (const auto& entry : fs::directory_iterator(FDir.Path())) {
            std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.ends_with(".ani") || name == output) << what << " left " << name;
        }
        fs::remove(Path(output));
    }
};

// The cursor of 65,535 steps that took the commands to 22 GB at --size 1024, and to 16.5 GB
// and 79 s at the frame's own 256 x 256: refused before a step is drawn, saying what the
// picture would hold and how much it may.
TEST_F(PreviewSheetBomb, ManyStepsOfLargeFramesAreRefusedAtOnce)
{
    std::string large = Write("large.ani", anitest::hostile::StepBomb(MostSteps, 256));
    std::string small = Write("small.ani", anitest::hostile::StepBomb(MostSteps, 32, 3));
    EXPECT_LT(fs::file_size(large), 600u * 1000);
    const std::string preview = "the preview would be 65535 steps of ";
    const std::string sheet = "the sheet would be too large: 65535 steps of at least ";
    struct TCase {
        std::vector<std::string> Args;
        std::string Output;
        std::string Message;
    };
    const std::vector<TCase> cases = {
        { { "preview", large, "-o", Path("p.gif") }, "p.gif",
            preview + "256 x 256 pixels, 4294901760 pixels" },
        { { "preview", large, "-o", Path("p.webp") }, "p.webp", preview + "256 x 256 pixels" },
        { { "preview", small, "-o", Path("p.gif"), "--size", "1024" }, "p.gif", preview + "1024 x 1024" },
        { { "preview", small, "-o", Path("p.webp"), "--size", "1024", "--brush", "336699" }, "p.webp",
            preview + "1024 x 1024" },
        { { "sheet", large, "-o", Path("s.png") }, "s.png", sheet },
        { { "sheet", small, "-o", Path("s.png"), "--size", "1024" }, "s.png", sheet },
        { { "sheet", small, "-o", Path("s.png"), "--size", "1", "--columns", "256" }, "s.png",
            "more than the 67108864 that a sheet may hold" },
    };
    for (const TCase& c : cases)
        ExpectBounded(c.Args, 1, c.Message, c.Output);
    // Fewer steps, whose frames make the cells large.
    std::string fewer = Write("fewer.ani", anitest::hostile::StepBomb(1000, 256, 2));
    ExpectBounded({ "sheet", fewer, "-o", Path("s.png") }, 1,
        "the sheet would be too large: 1000 steps in 1876 x 44616 pixels, more than the 67108864 that a "
        "sheet may hold; use a smaller --size",
        "s.png");
}

// As many steps as a header may name, of frames small enough to fit the caps, are written
// whole within the same bounds: every step a frame of the GIF.
TEST_F(PreviewSheetBomb, ManyStepsOfSmallFramesAreWrittenWithinBounds)
{
    std::string tiny = Write("tiny.ani", anitest::hostile::StepBomb(MostSteps, 16, 2));
    std::string still = Write("still.ani", anitest::hostile::StepBomb(MostSteps, 16));
    ExpectBounded({ "preview", tiny, "-o", Path("p.gif") }, 0, "", "p.gif");
    ExpectBounded(
        { "preview", tiny, "-o", Path("p.gif"), "--size", "8", "--brush", "FF0000" }, 0, "", "p.gif");
    ExpectBounded({ "preview", still, "-o", Path("p.gif") }, 0, "", "p.gif");
    ExpectBounded({ "preview", still, "-o", Path("p.webp") }, 0, "", "p.webp");
    // libwebp takes time in the square of its frames: a WebP holds fewer changes of frame.
    ExpectBounded({ "preview", tiny, "-o", Path("p.webp") }, 1,
        "the preview would change its frame 65535 times, more than the 16384 frames that a WebP preview may "
        "hold; a GIF can hold them",
        "p.webp");
    std::string some = Write("some.ani", anitest::hostile::StepBomb(2000, 64, 3));
    ExpectBounded({ "sheet", some, "-o", Path("s.png") }, 0, "", "s.png");
    ExpectBounded({ "preview", some, "-o", Path("p.webp"), "--size", "100" }, 0, "", "p.webp");

    ASSERT_EQ(Run({ "preview", tiny, "-o", Path("p.gif") }).Exit, 0);
    std::vector<uint8_t> gif = anitest::ReadFileBytes(FDir / "p.gif");
    ASSERT_GT(gif.size(), 10u);
    EXPECT_EQ(gif[6] | (gif[7] << 8), 16) << "the width";
    EXPECT_EQ(GifImages(gif), MostSteps);
}

// Rates of some 2^31 jiffies: every delay is held to the longest a GIF frame can say, in GIF
// and WebP alike; a WebP whose steps together would last longer than its encoder can count is
// refused, saying so, where the GIF of the same cursor is written.
TEST_F(PreviewSheetBomb, RatesOfYearsAreBoundedAlikeInGifAndWebp)
{
    std::string many = Write("many.ani", anitest::hostile::RateBomb(MostSteps));
    std::string three = Write("three.ani", anitest::hostile::RateBomb(3, 2));
    ExpectBounded({ "preview", many, "-o", Path("p.webp") }, 1,
        "longer than the 2147483647 ms that a WebP animation can time", "p.webp");
    ExpectBounded({ "preview", many, "-o", Path("p.gif") }, 0, "", "p.gif");
    ExpectBounded({ "sheet", three, "-o", Path("s.png") }, 0, "", "s.png");

    ASSERT_EQ(Run({ "preview", three, "-o", Path("p.gif") }).Exit, 0);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(Path("p.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 3);
    for (int i = 0; i < 3; ++i) {
        GraphicsControlBlock control;
        DGifSavedExtensionToGCB(gif, i, &control);
        EXPECT_EQ(control.DelayTime, 65535) << i;
    }
    DGifCloseFile(gif, &error);

    ASSERT_EQ(Run({ "preview", three, "-o", Path("p.webp") }).Exit, 0);
    std::vector<uint8_t> bytes = anitest::ReadFileBytes(FDir / "p.webp");
    WebPData data { bytes.data(), bytes.size() };
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    ASSERT_NE(decoder, nullptr);
    uint8_t* rgba = nullptr;
    int timestamp = 0;
    std::vector<int> ends;
    while (WebPAnimDecoderGetNext(decoder, &rgba, &timestamp))
        ends.push_back(timestamp);
    EXPECT_EQ(ends, (std::vector<int> { 655350, 2 * 655350, 3 * 655350 }));
    WebPAnimDecoderDelete(decoder);
}

} // namespace
