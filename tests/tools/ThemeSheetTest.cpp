// anicursor sheet --theme: one labelled cell per cursor name of an X cursor theme, read back
// with libpng and counted.
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "tests/support/TestPlatform.h"
#include "tests/tools/CliRun.h"

#include <X11/Xcursor/Xcursor.h>
#include <png.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using anitest::Ani;
using anitest::Ico;

namespace {

namespace fs = std::filesystem;

// CellsOf finds boxes and labels by exact comparison with these three values, so they must equal
// the colours the sheet is drawn with, alpha byte included.
constexpr uint32_t Border = 0xFF9A9A9A;
constexpr uint32_t Ink = 0xFF202020;
constexpr uint32_t Warning = 0xFFC00000;

// A PNG as libpng reads it: 0xAARRGGBB pixels.
struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Argb;
    uint32_t At(int x, int y) const
    {
        // Outside the picture the answer is 0, which equals none of the three colours above.
        // CellsOf relies on this: it looks one pixel left of x = 0 and above y = 0, and scans
        // label rows that may lie below the last row, without bounds checks of its own.
        return x < 0 || y < 0 || x >= Width || y >= Height ? 0 : Argb[static_cast<size_t>(y) * Width + x];
    }
};

Picture ReadPng(const fs::path& file)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return picture;
    // libpng converts what the file holds to bytes in the order blue, green, red, alpha, which a
    // little-endian machine reads as one 0xAARRGGBB word.
    image.format = PNG_FORMAT_BGRA;
    picture.Width = static_cast<int>(image.width);
    picture.Height = static_cast<int>(image.height);
    picture.Argb.resize(static_cast<size_t>(picture.Width) * picture.Height);
    // A row stride of 0 means packed rows, so the buffer of Width * Height words fits exactly. A
    // failed read becomes an empty picture, in which CellsOf finds no cells.
    if (!png_image_finish_read(&image, nullptr, picture.Argb.data(), 0, nullptr))
        picture = {};
    return picture;
}

struct Cell {
    // The top left of the cell's picture, inside its border, and the picture's side.
    int X = 0;
    int Y = 0;
    int Side = 0;
    bool Labelled = false;
    bool Warned = false;
};

// Every cell of a sheet: a border box whose top left corner has no border to its left or above.
std::vector<Cell> CellsOf(const Picture& sheet)
{
    std::vector<Cell> cells;
    for (int y = 0; y < sheet.Height; ++y)
        for (int x = 0; x < sheet.Width; ++x) {
            // The border must run on to the right and downwards from the corner, and the pixel
            // diagonally inside must be something else. That last condition rejects a solid patch
            // of the border colour, which has a corner but no picture inside.
            if (sheet.At(x, y) != Border || sheet.At(x - 1, y) == Border || sheet.At(x, y - 1) == Border
                || sheet.At(x + 1, y) != Border || sheet.At(x, y + 1) != Border
                || sheet.At(x + 1, y + 1) == Border)
                continue;
            Cell cell { x + 1, y + 1, 0 };
            // The count runs along the top border and takes in the right-hand border pixel, which
            // is taken off again below. A 32 pixel picture has a border 34 wide: the loop stops at
            // 33 and Side becomes 32.
            while (sheet.At(x + 1 + cell.Side, y) == Border)
                ++cell.Side;
            cell.Side -= 1;
            cells.push_back(cell);
        }
    // A cell's label lies under its picture, up to the next cell of its row.
    for (size_t i = 0; i < cells.size(); ++i) {
        Cell& cell = cells[i];
        // The scan above goes row by row, so the next cell in the vector is the right-hand
        // neighbour if its Y is the same. Its border is at X - 1, and the range ends before X - 2,
        // so a neighbour's border and label are not counted for this cell. The last cell of a row
        // may use the rest of the width.
        int right = i + 1 < cells.size() && cells[i + 1].Y == cell.Y ? cells[i + 1].X - 2 : sheet.Width;
        // The bottom border is row Y + Side, so the search starts one row below it and covers 39
        // rows.
        for (int ly = cell.Y + cell.Side + 1; ly < cell.Y + cell.Side + 40; ++ly)
            for (int lx = cell.X; lx < right; ++lx) {
                // One pixel of the exact colour is enough, and blended pixels at the edges of
                // letters do not count.
                cell.Labelled = cell.Labelled || sheet.At(lx, ly) == Ink;
                cell.Warned = cell.Warned || sheet.At(lx, ly) == Warning;
            }
    }
    return cells;
}

// An Xcursor file of one image of nominal size 32, all of it one colour.
bool SaveXcursor(const fs::path& file, int width, int height, uint32_t argb)
{
    XcursorImages* images = XcursorImagesCreate(1);
    XcursorImage* image = XcursorImageCreate(width, height);
    // The nominal size is set apart from the dimensions, so an image of 1100 x 2 still counts as
    // size 32.
    image->size = 32;
    image->xhot = 0;
    image->yhot = 0;
    image->delay = 0;
    std::fill(image->pixels, image->pixels + static_cast<size_t>(width) * height, argb);
    images->images[0] = image;
    // XcursorImagesCreate only makes room and leaves the count at 0. Without this line nothing
    // would be saved, and the destroy call, which frees the images counted here, would leak this
    // one.
    images->nimage = 1;
    bool saved = XcursorFilenameSaveImages(file.c_str(), images) != 0;
    XcursorImagesDestroy(images);
    return saved;
}

// Counts what the sheet should show as names. Links are tested first because is_regular_file
// follows them: a dangling link is no regular file but is still a name. Folders are left out.
size_t NamesIn(const fs::path& cursors)
{
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(cursors))
        if (entry.is_symlink() || entry.is_regular_file())
            ++count;
    return count;
}

class ThemeSheet : public anitest::CliTest {
protected:
    // Our own theme of a small set: left_ptr (one step, blue) and watch (two steps, red then green).
    fs::path ExportedTheme()
    {
        fs::create_directories(FDir / "set");
        anitest::WriteBytes(FDir / "set" / "arrow.cur",
            Ico().Cursor(1, 1).Bmp32(16, 16, std::vector<uint32_t>(256, 0xFF0000FF)).Bytes());
        anitest::WriteBytes(FDir / "set" / "wait.ani",
            Ani().Anih(2, 3).Frame(16, 16, 0xFFFF0000).Frame(16, 16, 0xFF00FF00).Bytes());
        auto result = Run({ "export", "theme", Path("set"), "-o", Path("theme") });
        // A fatal ASSERT needs a function returning void, so a failed export is only recorded here
        // and the calling test goes on.
        EXPECT_EQ(result.Exit, 0) << result.Err;
        return FDir / "theme";
    }
};

TEST_F(ThemeSheet, OurThemeHasOneLabelledCellPerNameAndAnimatedOnesShowTheirFirstStep)
{
    fs::path theme = ExportedTheme();
    auto result = Run({ "sheet", "--theme", theme.string(), "-o", Path("sheet.png") });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    const size_t names = NamesIn(theme / "cursors");
    // The fixed number keeps the later comparison of cells with names from passing on a theme that
    // lost some of its aliases.
    EXPECT_EQ(names, size_t { 8 });
    EXPECT_NE(result.Out.find(vcl::Format("%zu names at 32 px", names)), std::string::npos) << result.Out;
    // The newlines at both ends make these whole-line matches, so "arrow" cannot be found inside
    // "left_arrow" or "top_left_arrow".
    for (const char* line : { "\n  left_ptr\n", "\n  arrow -> left_ptr\n", "\n  watch\n",
             "\n  wait -> watch\n", "\n  clock -> watch\n" })
        EXPECT_NE(result.Out.find(line), std::string::npos) << line << result.Out;
    Picture sheet = ReadPng(FDir / "sheet.png");
    std::vector<Cell> cells = CellsOf(sheet);
    ASSERT_EQ(cells.size(), names);
    // In name order: arrow clock default left_arrow left_ptr top_left_arrow wait watch.
    const uint32_t expected[]
        = { 0xFF0000FF, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000 };
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].Side, 32) << i;
        EXPECT_TRUE(cells[i].Labelled) << i;
        EXPECT_FALSE(cells[i].Warned) << i;
        // Red at clock, wait and watch proves that the first step was drawn, since the second is
        // green.
        EXPECT_EQ(sheet.At(cells[i].X + 2, cells[i].Y + 2), expected[i]) << i;
    }

    result = Run(
        { "sheet", "--theme", theme.string(), "-o", Path("big.png"), "--size", "48", "--columns", "2" });
    ASSERT_EQ(result.Exit, 0) << result.Err;
    cells = CellsOf(ReadPng(FDir / "big.png"));
    ASSERT_EQ(cells.size(), names);
    EXPECT_EQ(cells[0].Side, 48);
    // CellsOf returns cells from top to bottom and left to right, so with two columns cells 0 and
    // 1 share a row and cell 2 starts the next.
    EXPECT_EQ(cells[1].Y, cells[0].Y);
    EXPECT_GT(cells[2].Y, cells[0].Y);
}

TEST_F(ThemeSheet, DebiansThemesHaveOneLabelledCellPerName)
{
    int drawn = 0;
    for (const char* name : { "Adwaita", "DMZ-White", "breeze_cursors", "whiteglass" }) {
        fs::path theme = fs::path("/usr/share/icons") / name;
        if (!fs::is_directory(theme / "cursors"))
            continue;
        SCOPED_TRACE(name);
        ++drawn;
        auto result = Run({ "sheet", "--theme", theme.string(), "-o", Path("sheet.png") });
        ASSERT_EQ(result.Exit, 0) << result.Err;
        std::vector<Cell> cells = CellsOf(ReadPng(FDir / "sheet.png"));
        EXPECT_EQ(cells.size(), NamesIn(theme / "cursors"));
        EXPECT_EQ(
            std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return c.Labelled && !c.Warned; }),
            static_cast<long>(cells.size()));
    }
    // With no theme installed the loop has checked nothing. That is reported as a skip, or as a
    // failure in CI, instead of a pass.
    if (drawn == 0) {
        if (anitest::InCi())
            FAIL() << "no X cursor theme in /usr/share/icons (the dev script installs adwaita, dmz, breeze), "
                      "and CI=true";
        GTEST_SKIP() << "no X cursor theme in /usr/share/icons (adwaita-icon-theme, dmz-cursor-theme)";
    }
}

// Names that show nothing are labelled in red and the rest drawn; nothing outside the folder is
// read, and what is no file or link is not a name.
TEST_F(ThemeSheet, NamesWithoutAPictureAreLabelledAndNothingOutsideIsRead)
{
    fs::create_directories(FDir / "loose");
    // One side over the 1024 limit is enough to be refused, and a height of 2 keeps the file
    // small.
    ASSERT_TRUE(SaveXcursor(FDir / "loose" / "wide", 1100, 2, 0xFF00FF00));
    ASSERT_TRUE(SaveXcursor(FDir / "loose" / "small", 40, 20, 0xFF00FF00));
    // This is a valid cursor, so the link to it can be refused only for where it leads.
    ASSERT_TRUE(SaveXcursor(FDir / "outside", 40, 20, 0xFF00FF00));
    anitest::WriteBytes(FDir / "loose" / "junk", { 'n', 'o', 't' });
    fs::create_symlink("../outside", FDir / "loose" / "out");
    fs::create_symlink("ring2", FDir / "loose" / "ring1");
    fs::create_symlink("ring1", FDir / "loose" / "ring2");
    fs::create_symlink("gone", FDir / "loose" / "dangling");
    fs::create_symlink("small", FDir / "loose" / "alias");
    // Opening a FIFO for reading blocks until a writer comes, so a reader that opened whatever it
    // found would hang here.
    ASSERT_EQ(::mkfifo(Path("loose/pipe").c_str(), 0600), 0);
    fs::create_directories(FDir / "loose" / "sub");
    auto result = Run({ "sheet", "--theme", Path("loose"), "-o", Path("sheet.png") }, 30);
    ASSERT_EQ(result.Exit, 0) << result.Err;
    for (const char* line : { "\n  alias -> small\n", "\n  dangling: link to nothing\n",
             "\n  junk: no xcursor file\n", "\n  out: link out of the folder\n",
             "\n  ring1: links in a ring\n", "\n  small\n", "\n  wide: over 1024 px\n" })
        EXPECT_NE(result.Out.find(line), std::string::npos) << line << result.Out;
    // These searches cover the whole output, so no other fixture name or expected message may
    // contain "pipe" or "sub".
    EXPECT_EQ(result.Out.find("pipe"), std::string::npos) << result.Out;
    EXPECT_EQ(result.Out.find("sub"), std::string::npos) << result.Out;
    Picture sheet = ReadPng(FDir / "sheet.png");
    std::vector<Cell> cells = CellsOf(sheet);
    // In name order: alias, dangling, junk, out, ring1, ring2, small, wide. Only alias and small
    // have a picture, which leaves six to be warned about.
    ASSERT_EQ(cells.size(), size_t { 8 });
    // alias and small: the 40 x 20 picture shrunk to 32 x 16.
    EXPECT_EQ(sheet.At(cells[0].X + 31, cells[0].Y + 15), 0xFF00FF00);
    EXPECT_NE(sheet.At(cells[0].X + 31, cells[0].Y + 16), 0xFF00FF00);
    int warned = 0;
    for (const Cell& cell : cells)
        warned += cell.Warned ? 1 : 0;
    EXPECT_EQ(warned, 6);
}

// A table of contents that names one 1024 x 1024 image 400 times: libXcursor would read it 400
// times, 1.6 GB; the sheet's reader reads the chunk once for all the steps that show it.
TEST_F(ThemeSheet, AnImageNamedManyTimesIsReadOnce)
{
    fs::create_directories(FDir / "bomb");
    std::vector<uint8_t> bytes;
    // Appends a value as four bytes, lowest first, the byte order of Xcursor files.
    auto put = [&](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    };
    constexpr uint32_t Entries = 400, ImageType = 0xFFFD0002, Side = 1024;
    // The file header: magic, header length, version and number of table entries.
    put(0x72756358);
    put(16);
    put(0x10000);
    put(Entries);
    // The image chunk follows the table directly, at 16 + 400 * 12 = 4816, and all the table
    // entries point to it.
    const uint32_t chunk = 16 + Entries * 12;
    for (uint32_t i = 0; i < Entries; ++i) {
        put(ImageType);
        put(32);
        put(chunk);
    }
    // The chunk's header: its length, type, nominal size, version, width, height, hotspot x and y,
    // and delay. The pixels follow at once.
    for (uint32_t value : { 36u, ImageType, 32u, 1u, Side, Side, 0u, 0u, 50u })
        put(value);
    bytes.resize(bytes.size() + size_t { Side } * Side * 4, 0x80);
    anitest::WriteBytes(FDir / "bomb" / "bomb", bytes);
    ASSERT_TRUE(SaveXcursor(FDir / "bomb" / "fine", 32, 32, 0xFF0000FF));
    auto result = Run({ "sheet", "--theme", Path("bomb"), "-o", Path("sheet.png") }, 60);
    ASSERT_EQ(result.Exit, 0) << result.Err;
    EXPECT_NE(result.Out.find("\n  bomb\n"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("\n  fine\n"), std::string::npos) << result.Out;
    // One copy of the pixels takes 4 MB and 400 copies take 1.6 GB, so the limit separates the two
    // cases with room on both sides.
    EXPECT_LT(result.MaxRssMb, 600) << "the sheet held " << result.MaxRssMb << " MB";
}

TEST_F(ThemeSheet, WrongUseAndThemesPastTheCapsAreRefused)
{
    fs::path theme = ExportedTheme();
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        const char* Says;
    };
    fs::create_directories(FDir / "empty");
    fs::create_directories(FDir / "many");
    // One more than the 4096 allowed. Links to nothing count as names too, so no cursor files are
    // needed.
    for (int i = 0; i < 4097; ++i)
        fs::create_symlink("x", FDir / "many" / vcl::Format("n%d", i));
    fs::create_directories(FDir / "wide");
    for (int i = 0; i < 70; ++i)
        fs::create_symlink("../theme/cursors/left_ptr", FDir / "wide" / vcl::Format("n%d", i));
    // Exit status 2 stands for a wrong command line, 1 for a folder that cannot be made into a
    // sheet.
    for (const Case& c : {
             Case { { "sheet", "--theme", theme.string(), Path("x.ani"), "-o", Path("s.png") }, 2,
                 "give no cursor file with it" },
             Case { { "sheet", "--theme", theme.string() }, 2, "no output file given" },
             Case { { "sheet", "--theme", Path("none"), "-o", Path("s.png") }, 1,
                 "is no folder that can be read" },
             Case { { "sheet", "--theme", Path("empty"), "-o", Path("s.png") }, 1, "holds no cursor files" },
             Case { { "sheet", "--theme", Path("many"), "-o", Path("s.png") }, 1,
                 "holds more than the 4096 cursor names" },
             Case { { "sheet", "--theme", Path("wide"), "-o", Path("s.png"), "--size", "1024" }, 1,
                 "the sheet would be too large: 70 names" },
         }) {
        auto result = Run(c.Args);
        EXPECT_EQ(result.Exit, c.Exit) << c.Says << ": " << result.Err;
        EXPECT_NE(result.Err.find(c.Says), std::string::npos) << result.Err;
        // The cases share this output name, so a file left by one would also fail those after it.
        EXPECT_FALSE(fs::exists(FDir / "s.png"));
    }
}

} // namespace
