// anicursor render: the picture it writes, its refusals and wrong usage, and its pictures of
// the corpus against the reference renderings made with the Windows API.
#include "ANICursorList/TANICursor.h"
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestPlatform.h"
#include "tests/tools/CliRun.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

using anitest::Ani;

namespace {

// Colours are 0xAARRGGBB with full alpha, the form the builders take here and Pixel gives back, so
// the two compare directly.
constexpr uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00;

// Reads each written PNG back through vcl::TBitmap, so the tests judge decoded pixels and do not
// depend on how the PNG was compressed.
class RenderCommand : public anitest::CliTest {
protected:
    // Two steps: a 4 x 2 red frame whose last pixel is transparent, then a 3 x 3 green one.
    std::string TwoSteps()
    {
        // Pixels run row by row from the top, so index 7 is x = 3, y = 1 of the 4 x 2 frame, its
        // bottom right corner. Its alpha of zero lets the brush through, and that is where the
        // tests look for the background colour.
        std::vector<uint32_t> red(8, Red);
        red[7] = 0;
        return Write("two.ani",
            Ani().Anih(2, 5).Icon(anitest::Ico().Bmp32(4, 2, red).Bytes()).Frame(3, 3, Green).Bytes());
    }

    std::unique_ptr<vcl::TBitmap> Picture(const std::string& name)
    {
        auto bitmap = std::make_unique<vcl::TBitmap>();
        bitmap->LoadFromPngFile((FDir / name).string());
        return bitmap;
    }
};

TEST_F(RenderCommand, DrawsTheStepAtItsOwnSizeOnWhiteByDefault)
{
    std::string file = TwoSteps();
    auto result = Run({ "render", file, "-o", (FDir / "out.png").string() });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    auto picture = Picture("out.png");
    ASSERT_EQ(picture->Width(), 4);
    ASSERT_EQ(picture->Height(), 2);
    EXPECT_EQ(picture->Pixel(0, 0), Red);
    // The transparent pixel: without --brush it comes out as opaque white, not as a transparent
    // pixel of the PNG.
    EXPECT_EQ(picture->Pixel(3, 1), 0xFFFFFFFFu);
    EXPECT_EQ(result.Out, "");
}

TEST_F(RenderCommand, TakesStepSizeAndBrush)
{
    // One row per option rule, on the same two-step file. A size of -1 keeps the step's own
    // measure, so 8 by -1 on the 4 x 2 step gives 8 x 2. A step out of range goes to the nearest
    // end: 99 shows the green last step, -4 the red first one. The brush is RRGGBB with or without
    // '#'.
    std::string file = TwoSteps();
    struct Case {
        std::vector<std::string> Options;
        int Width, Height;
        uint32_t TopLeft, BottomRight;
    } cases[] = {
        { { "--brush", "3366CC" }, 4, 2, Red, 0xFF3366CC },
        { { "--width", "8", "--height", "-1" }, 8, 2, Red, 0xFFFFFFFF },
        { { "--width", "-1", "--height", "6", "--brush", "#000000" }, 4, 6, Red, 0xFF000000 },
        { { "--step", "1" }, 3, 3, Green, Green },
        { { "--step", "99", "--width", "6", "--height", "6" }, 6, 6, Green, Green },
        { { "--step", "-4" }, 4, 2, Red, 0xFFFFFFFF },
    };
    for (const Case& c : cases) {
        std::vector<std::string> args { "render", file, "-o", (FDir / "out.png").string() };
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        SCOPED_TRACE(testing::PrintToString(c.Options));
        auto result = Run(args);
        // Fatal on purpose: out.png is shared by the cases, so after a failed run the picture of
        // the case before would be read as this one's.
        ASSERT_EQ(result.Exit, 0) << result.Err;
        auto picture = Picture("out.png");
        ASSERT_EQ(picture->Width(), c.Width);
        ASSERT_EQ(picture->Height(), c.Height);
        EXPECT_EQ(picture->Pixel(0, 0), c.TopLeft);
        // The bottom right corner shows the brush for the red step, also when stretched, and green
        // for the opaque second step.
        EXPECT_EQ(picture->Pixel(c.Width - 1, c.Height - 1), c.BottomRight);
    }
}

TEST_F(RenderCommand, RefusalWritesNothingAndLeavesAnOldPictureAlone)
{
    // Two refusals at different stages: the first file has a wrong form type and fails while being
    // read, the second reads but its header declares no steps, so there is none to draw.
    std::string refused = Write("junk.ani", Ani().Anih(1, 5).Id("JUNK").Bytes());
    std::string noSteps = Write("nosteps.ani", Ani().Anih(0, 5).Frame(4, 4, Red).Bytes());
    // Three bytes that are no PNG, so that a rewrite of the file, even by an empty picture, would
    // change what is read back below.
    anitest::WriteBytes(FDir / "old.png", { 'o', 'l', 'd' });
    for (const std::string& file : { refused, noSteps }) {
        SCOPED_TRACE(file);
        auto result = Run({ "render", file, "-o", (FDir / "out.png").string() });
        EXPECT_EQ(result.Exit, 1);
        EXPECT_NE(result.Err.find(file), std::string::npos) << result.Err;
        result = Run({ "render", file, "-o", (FDir / "old.png").string() });
        EXPECT_EQ(result.Exit, 1);
        EXPECT_EQ(anitest::ReadText(FDir / "old.png"), "old");
    }
    EXPECT_NE(
        Run({ "render", refused, "-o", (FDir / "out.png").string() }).Err.find("Error reading cursor file"),
        std::string::npos);
    EXPECT_NE(Run({ "render", noSteps, "-o", (FDir / "out.png").string() })
                  .Err.find("List index out of bounds (-1)"),
        std::string::npos);
    // The exact listing shows that neither out.png nor a partly written file under another name
    // was left behind.
    EXPECT_EQ(FDir.Entries(), (std::vector<std::string> { "junk.ani", "nosteps.ani", "old.png" }));
}

TEST_F(RenderCommand, UnwritableOutputIsRefused)
{
    std::string file = TwoSteps();
    // The arguments are well formed, so this is a failure with exit 1, not wrong usage with exit
    // 2, and the missing folder is not made.
    auto result = Run({ "render", file, "-o", (FDir / "no-such-folder" / "out.png").string() });
    EXPECT_EQ(result.Exit, 1);
    EXPECT_NE(result.Err.find("out.png"), std::string::npos) << result.Err;
}

TEST_F(RenderCommand, WrongUsageExits2WithTheUsageLine)
{
    std::string file = TwoSteps();
    std::string out = (FDir / "out.png").string();
    // Missing parts come first, then a second input file, then values that do not parse whole or
    // lie out of range (12px, 100000, a five-digit colour), and last an unknown option.
    const std::vector<std::vector<std::string>> cases {
        { "render" },
        { "render", file },
        { "render", file, "-o" },
        { "render", file, file, "-o", out },
        { "render", file, "-o", out, "--step", "two" },
        { "render", file, "-o", out, "--width", "12px" },
        { "render", file, "-o", out, "--width", "100000" },
        { "render", file, "-o", out, "--brush", "red" },
        { "render", file, "-o", out, "--brush", "12345" },
        { "render", file, "-o", out, "--scale", "2" },
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        auto result = Run(args);
        EXPECT_EQ(result.Exit, 2);
        EXPECT_NE(result.Err.find("usage: anicursor render FILE -o OUT.png"), std::string::npos)
            << result.Err;
    }
    // One check after the loop is enough, as the cases that name an output share this path and
    // nothing removes it between them.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// One rendering of the reference set: a frame of a corpus file drawn at a canvas size on a brush.
struct ReferenceRow {
    std::string Ani;
    int Frame = 0;
    int Width = 0, Height = 0;
    std::string Brush;
    std::string Png;
};

std::vector<ReferenceRow> ReferenceRows()
{
    std::vector<ReferenceRow> rows;
    std::istringstream manifest(
        anitest::ReadText(anitest::SharedDir() / "reference" / "frames" / "MANIFEST.tsv"));
    std::string line;
    // Drops the column headings, which are no rendering.
    std::getline(manifest, line);
    while (std::getline(manifest, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        // An empty cell between two tabs is kept and holds its column's place, but one after the
        // last tab is not: "a\t\tb\t" gives three fields.
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        // The count is tested first, as column 13 exists only from 14 fields on. Rows with another
        // status are passed over without a failure.
        if (fields.size() < 14 || fields[13] != "OK")
            continue;
        rows.push_back({ fields[0], std::atoi(fields[1].c_str()), std::atoi(fields[8].c_str()),
            std::atoi(fields[9].c_str()), fields[10], fields[11] });
    }
    return rows;
}

// The first step that shows the frame, or -1 when none does.
int StepShowing(const std::filesystem::path& file, int frame)
{
    // The sequence is asked for after SetData and SetFields, in that order. With the sequence 1,
    // 0, 1 frame 1 gives step 0, frame 0 gives step 1 and frame 2 gives -1.
    ANICursorList::TANICursor cursor;
    anitest::SetData(cursor, anitest::ReadFileBytes(file));
    cursor.SetFields();
    std::vector<int32_t> sequence = cursor.Sequence();
    // Bounded by the step count and by the sequence's length, so neither a longer sequence nor a
    // shorter one leads outside.
    for (int step = 0; step < cursor.GetStepCount() && step < static_cast<int>(sequence.size()); ++step)
        if (sequence[static_cast<size_t>(step)] == frame)
            return step;
    return -1;
}

bool Near(uint32_t a, uint32_t b)
{
    // Shifts 0, 8 and 16 cover blue, green and red; alpha is not compared. Each level becomes an
    // int before the subtraction, as an unsigned difference would wrap. 0x80 against 0x82 is near,
    // against 0x83 it is not.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
            return false;
    return true;
}

TEST_F(RenderCommand, MatchesTheReferenceRenderings)
{
    ANI_REQUIRE_SHARED();
    auto rows = ReferenceRows();
    // With no rows the loop would not run and the test would pass without comparing a picture.
    ASSERT_FALSE(rows.empty());
    int64_t pixels = 0, exact = 0, near = 0;
    for (const ReferenceRow& row : rows) {
        SCOPED_TRACE(row.Png);
        std::filesystem::path file = anitest::SharedDir() / row.Ani;
        int step = StepShowing(file, row.Frame);
        // The manifest names a frame but the command takes a step, hence the search; -1 must not
        // go on to --step, which would draw the first step instead.
        ASSERT_GE(step, 0) << "no step shows frame " << row.Frame;
        auto result = Run({ "render", file.string(), "-o", (FDir / "out.png").string(), "--step",
            std::to_string(step), "--width", std::to_string(row.Width), "--height",
            std::to_string(row.Height), "--brush", row.Brush });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        auto ours = Picture("out.png");
        vcl::TBitmap reference;
        reference.LoadFromPngFile((anitest::SharedDir() / "reference" / "frames" / row.Png).string());
        // Equal sizes come first, as the loops below use our picture's bounds to read the
        // reference too.
        ASSERT_EQ(ours->Width(), reference.Width());
        ASSERT_EQ(ours->Height(), reference.Height());
        int64_t rowPixels = 0, rowNear = 0;
        for (int y = 0; y < ours->Height(); ++y) {
            for (int x = 0; x < ours->Width(); ++x) {
                ++rowPixels;
                exact += ours->Pixel(x, y) == reference.Pixel(x, y);
                rowNear += Near(ours->Pixel(x, y), reference.Pixel(x, y));
            }
        }
        // At least 99.9 % of the pixels, in whole numbers to avoid rounding. Of 32 x 32 = 1024
        // pixels one may be off: 1023000 is not below 1022976, but 1022000 is.
        EXPECT_GE(rowNear * 1000, rowPixels * 999)
            << rowNear << " of " << rowPixels << " pixels within 2 levels";
        pixels += rowPixels;
        near += rowNear;
    }
    // The exact matches are reported and not required; the pass or fail lies with the check of
    // each row above.
    std::printf("reference renderings: %zu, pixels %lld, exact %lld, within 2 levels %lld\n", rows.size(),
        static_cast<long long>(pixels), static_cast<long long>(exact), static_cast<long long>(near));
    RecordProperty("renderings", static_cast<int>(rows.size()));
    RecordProperty("pixels", static_cast<int>(pixels));
    RecordProperty("exact", static_cast<int>(exact));
    RecordProperty("within_2", static_cast<int>(near));
}

} // namespace
