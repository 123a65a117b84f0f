// anicursor sheet: one picture of every step of a cursor, in order, each on a checkerboard
// and labelled with its step, frame and rate.
#include "tools/anicursor/BitmapFont.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/OutputFile.h"

#include <algorithm>
#include <cmath>

namespace anicursor {

namespace {

constexpr const char* SheetUsage = "sheet FILE -o OUT.png [--size N] [--columns C]";
constexpr int MaxSize = 1024;
constexpr int Margin = 6;
constexpr int Checker = 4;
// Leaves three pixels between one label line and the next.
constexpr int LineHeight = GlyphHeight + 3;
// Colours are 0xAARRGGBB; these are all opaque, as Over expects of the colour below.
constexpr uint32_t Background = 0xFFEDEDED;
constexpr uint32_t Light = 0xFFFFFFFF;
constexpr uint32_t Dark = 0xFFC8C8C8;
constexpr uint32_t Ink = 0xFF202020;
constexpr uint32_t Warning = 0xFFC00000;
constexpr uint32_t Frame = 0xFF9A9A9A;

// One step's place on the sheet. Label holds at most four lines, the number that the cell height
// in RunSheet leaves room for; Missing turns them all to the warning colour.
struct TCell {
    std::vector<std::string> Label;
    TPicture Picture;
    bool Missing = false;
};

// Blends straight, not premultiplied, alpha onto an opaque colour, channel by channel. Adding 127
// rounds to the nearest value: 255 at alpha 128 over 200 gives (32640 + 25400 + 127) / 255 = 228.
uint32_t Over(uint32_t top, uint32_t below)
{
    uint32_t a = top >> 24;
    if (a == 255)
        return top;
    auto mix = [&](int shift) {
        uint32_t t = (top >> shift) & 0xFF, b = (below >> shift) & 0xFF;
        return ((t * a + b * (255 - a) + 127) / 255) << shift;
    };
    return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

// Clips the rectangle to the sheet, so callers may pass one that reaches past its edges.
void Fill(TPicture& sheet, int x, int y, int width, int height, uint32_t color)
{
    for (int py = std::max(y, 0); py < std::min(y + height, sheet.Height); ++py)
        for (int px = std::max(x, 0); px < std::min(x + width, sheet.Width); ++px)
            sheet.Argb[static_cast<size_t>(py) * static_cast<size_t>(sheet.Width) + px] = color;
}

void DrawCell(TPicture& sheet, int x, int y, int side, const TCell& cell)
{
    // Fills a square one pixel larger on every side; the loop below paints over all but its rim,
    // which stays as the border.
    Fill(sheet, x - 1, y - 1, side + 2, side + 2, Frame);
    for (int py = 0; py < side; ++py)
        for (int px = 0; px < side; ++px) {
            uint32_t checker = ((px / Checker) + (py / Checker)) % 2 == 0 ? Light : Dark;
            uint32_t pixel = checker;
            // A picture smaller than the square sits at its top left, with bare checkerboard
            // around it.
            if (px < cell.Picture.Width && py < cell.Picture.Height)
                pixel = Over(cell.Picture.Argb[static_cast<size_t>(py) * cell.Picture.Width + px], checker);
            // Unlike Fill, this write is not clipped: the caller must place the whole square
            // inside the sheet.
            sheet.Argb[static_cast<size_t>(y + py) * static_cast<size_t>(sheet.Width) + (x + px)] = pixel;
        }
    int lineY = y + side + 4;
    for (const std::string& line : cell.Label) {
        DrawText(sheet, x, lineY, line, cell.Missing ? Warning : Ink);
        lineY += LineHeight;
    }
}

int RunSheet(const std::vector<std::string>& args)
{
    TArguments arguments({}, { "-o", "--size", "--columns" });
    if (!arguments.Parse(args))
        return UsageError(SheetUsage, arguments.Error());
    if (!arguments.OneCursorFile())
        return UsageError(SheetUsage, arguments.Error());
    auto output = arguments.Value("-o");
    if (!output || output->empty())
        return UsageError(SheetUsage, "no output file given (-o OUT.png, or -o - for standard output)");
    int size = 0, columns = 0;
    // Zero stands for an option that was not given. The range checks below therefore run only when
    // the option is present, which lets them refuse an explicit 0.
    if (!arguments.Integer("--size", 0, size) || !arguments.Integer("--columns", 0, columns))
        return UsageError(SheetUsage, arguments.Error());
    if (arguments.Value("--size") && (size < 1 || size > MaxSize))
        return UsageError(SheetUsage, vcl::Format("--size is from 1 to %d", MaxSize));
    if (arguments.Value("--columns") && (columns < 1 || columns > 256))
        return UsageError(SheetUsage, "--columns is from 1 to 256");

    UseHeadlessBackend();
    const std::string& file = arguments.Operands()[0];
    TLoadedCursor loaded = LoadCursorFile(file, true);
    if (!loaded.Cursor)
        return Refused(file + ": " + loaded.Reason);
    const ANICursorList::TANICursor& cursor = *loaded.Cursor;
    try {
        // Without this check count would be 0, columns would be cut down to 0, and the division
        // for rows would fail.
        if (cursor.GetStepCount() <= 0)
            throw vcl::Exception(
                vcl::Format("the cursor has no steps (its header says %d)", cursor.GetStepCount()));
        std::vector<vcl::TIconImageSet> frames = ReadFrameImages(cursor);
        std::vector<int32_t> sequence = cursor.Sequence(), rates = cursor.Rates();
        std::vector<TCell> cells;
        int side = size, labelWidth = 0;
        for (int step = 0; step < cursor.GetStepCount(); ++step) {
            TCell cell;
            TCursorStep found;
            std::string why;
            cell.Label.push_back(vcl::Format("step %d", step));
            // A step that cannot be resolved still gets a cell, labelled with the raw table
            // entries. Both tables are checked for length first, as either may be shorter than the
            // number of steps.
            if (StepOf(cursor, step, found, why)) {
                cell.Picture = FramePicture(frames.at(static_cast<size_t>(found.Frame)), size);
                cell.Label.push_back(vcl::Format("frame %d", found.Frame));
                cell.Label.push_back(vcl::Format("rate %dj", found.Jiffies));
                cell.Label.push_back(vcl::Format("%ums", SystemMilliseconds(found.Jiffies)));
            } else {
                cell.Missing = true;
                cell.Label.push_back(step < static_cast<int>(sequence.size())
                        ? vcl::Format("frame %d?", sequence[static_cast<size_t>(step)])
                        : std::string("no frame"));
                cell.Label.push_back(step < static_cast<int>(rates.size())
                        ? vcl::Format("rate %dj", rates[static_cast<size_t>(step)])
                        : std::string("no rate"));
            }
            // All cells share one square, as large as the largest picture.
            side = std::max({ side, cell.Picture.Width, cell.Picture.Height });
            for (const std::string& line : cell.Label)
                labelWidth = std::max(labelWidth, TextWidth(line));
            cells.push_back(std::move(cell));
        }
        side = std::max(side, 8);
        int cellWidth = std::max(side, labelWidth) + 2 * Margin;
        int cellHeight = side + 4 + 4 * LineHeight + 2 * Margin;
        int count = static_cast<int>(cells.size());
        // Aims at a roughly square sheet: columns * cellWidth equals rows * cellHeight when
        // columns is the root of count * cellHeight / cellWidth. Twelve cells of 60 x 120 give the
        // root of 24, rounded up to 5 columns, so 3 rows and a sheet of 300 x 360. The upper bound
        // keeps the sheet within 2048 pixels across, unless a single cell is wider.
        if (columns == 0)
            columns = std::clamp(static_cast<int>(std::ceil(std::sqrt(count * 1.0 * cellHeight / cellWidth))),
                1, std::max(1, 2048 / cellWidth));
        columns = std::min(columns, count);
        int rows = (count + columns - 1) / columns;
        // Multiplied in 64 bits and compared before the sheet is allocated, so that a large size
        // is refused rather than overflowing an int.
        int64_t pixels = int64_t { columns } * cellWidth * rows * cellHeight;
        if (pixels > int64_t { 64 } * 1024 * 1024)
            throw vcl::Exception("the sheet would be too large; use a smaller --size");
        TPicture sheet { columns * cellWidth, rows * cellHeight, {} };
        sheet.Argb.assign(static_cast<size_t>(pixels), Background);
        // Cells run left to right, then down; the margin is added on both axes to reach the
        // square's corner.
        for (int i = 0; i < count; ++i)
            DrawCell(sheet, (i % columns) * cellWidth + Margin, (i / columns) * cellHeight + Margin, side,
                cells[static_cast<size_t>(i)]);
        // Written last, after every step has been drawn, so a failure before this point leaves the
        // output untouched.
        WriteOutputFile(*output, EncodePngRgba(sheet));
    } catch (const std::exception& error) {
        return Refused(file + ": " + error.what());
    }
    return ExitOk;
}

// RunSheet is reached through the pointer handed over here; nothing else in this file calls it.
const CommandRegistrar Registrar({ "sheet", SheetUsage,
    "draws every step of the cursor, in order, into one PNG picture.\n"
    "Each step is drawn on a checkerboard, so that its transparency shows, and labelled with its\n"
    "step number, the frame it shows, its rate in jiffies and the same in milliseconds (1/60 s a\n"
    "jiffy, as Windows animates it). Without --size each frame shows the image drawn at the standard\n"
    "size; with --size N the frame's image nearest to N x N, drawn at N x N. --columns C sets the\n"
    "number of columns. -o - writes the picture to standard output. A step that names a frame or a\n"
    "rate that the cursor lacks is labelled in red.",
    &RunSheet });

} // namespace

} // namespace anicursor
