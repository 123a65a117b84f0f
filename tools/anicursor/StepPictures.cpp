/*
 * Turns a cursor's steps into an animated preview (GIF or WebP) or into a sheet of labelled cells.
 * Each works in two stages: a plan measures everything and raises if a limit is passed, then a
 * second function draws from that plan. The drawing stage trusts the plan's sizes and frame
 * numbers, so it must be given the same frames the plan was made from. Both keep down the number
 * of pictures held at once, since many steps may show the same frame.
 */
#include "tools/anicursor/StepPictures.h"

#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/SheetLook.h"
#include "tools/anicursor/formats/BitmapFont.h"

#include <algorithm>

namespace anicursor {

namespace {

// Frame numbers come from the cursor's steps and may point outside the images, so both ends are
// checked: with 3 frames, 0 to 2 pass while -1 and 3 raise, naming the step at fault.
const vcl::TIconImageSet& FrameOf(const std::vector<vcl::TIconImageSet>& frames, int step, int frame)
{
    if (frame < 0 || static_cast<size_t>(frame) >= frames.size())
        throw vcl::Exception(
            vcl::Format("step %d shows frame %d, whose images cannot be found", step, frame));
    return frames[static_cast<size_t>(frame)];
}

// The size of the picture that FramePicture and FrameOverBrush make of a frame, found without
// drawing it; raises as they do when its image did not decode.
void PictureSize(const vcl::TIconImageSet& frame, int size, int& width, int& height)
{
    const vcl::TIconImage& image = *ChooseImage(frame, size).Image;
    width = size > 0 ? size : image.Width;
    height = size > 0 ? size : image.Height;
}

// The frame's picture on the preview's whole area: a smaller frame at its top left, as
// drawing at (0,0) puts it, the rest clear or the brush.
TPicture PreviewPicture(const TPreviewPlan& plan, const vcl::TIconImageSet& frame)
{
    // With a size above 0 each picture is already size by size, so the placing below matters only
    // at size 0, when frames keep their own sizes.
    TPicture picture
        = plan.Brush ? FrameOverBrush(frame, plan.Size, *plan.Brush) : FramePicture(frame, plan.Size);
    if (picture.Width == plan.Width && picture.Height == plan.Height)
        return picture;
    // Without a brush the fill is 0, whose alpha is 0, so the uncovered area is transparent.
    uint32_t fill = plan.Brush ? vcl::ColorToPixel(*plan.Brush) : 0;
    TPicture placed { plan.Width, plan.Height,
        std::vector<uint32_t>(static_cast<size_t>(plan.Width) * static_cast<size_t>(plan.Height), fill) };
    // Rows are copied one by one because the strides differ: a 32 x 32 frame on a 48 x 48 preview
    // moves 32 pixels per row and starts each row 48 further on. Nothing is clipped; the plan's
    // width and height are the largest of the steps' pictures, so each one fits.
    for (int y = 0; y < picture.Height; ++y)
        std::copy_n(picture.Argb.begin() + static_cast<ptrdiff_t>(y) * picture.Width, picture.Width,
            placed.Argb.begin() + static_cast<ptrdiff_t>(y) * plan.Width);
    return placed;
}

// The one conversion from jiffies to a frame's delay, used both for the total that is checked
// against the limit and for the delays handed to the writers.
uint32_t StepDelayMs(const TCursorStep& step)
{
    return FrameDelayMs(SystemMilliseconds(step.Jiffies));
}

} // namespace

// Measures the preview without drawing a pixel, so that an oversized one is refused cheaply. The
// area is the widest width and the tallest height among the steps, which may come from different
// frames.
TPreviewPlan PlanPreview(const ANICursorList::TANICursor& cursor,
    const std::vector<vcl::TIconImageSet>& frames, int size, std::optional<vcl::TColor> brush,
    TPreviewFormat format)
{
    TPreviewPlan plan;
    plan.Format = format;
    plan.Size = size;
    plan.Brush = brush;
    plan.Steps = CursorSteps(cursor);
    for (size_t i = 0; i < plan.Steps.size(); ++i) {
        int width = 0, height = 0;
        PictureSize(FrameOf(frames, static_cast<int>(i), plan.Steps[i].Frame), size, width, height);
        plan.Width = std::max(plan.Width, width);
        plan.Height = std::max(plan.Height, height);
    }
    const bool webp = format == TPreviewFormat::Webp;
    const int64_t most = webp ? MaxWebpPreviewPixels : MaxGifPreviewPixels;
    // Every step counts in full, even one that repeats a frame: 10 steps of 64 x 64 are 40960
    // pixels. The product is widened to 64 bits by its first factor.
    plan.Pixels = static_cast<int64_t>(plan.Steps.size()) * plan.Width * plan.Height;
    if (plan.Pixels > most)
        throw vcl::Exception(
            vcl::Format("the preview would be %zu steps of %d x %d pixels, %lld pixels in all, "
                        "more than the %lld that a %s preview may hold; use a smaller --size",
                plan.Steps.size(), plan.Width, plan.Height, static_cast<long long>(plan.Pixels),
                static_cast<long long>(most), webp ? "WebP" : "GIF"));
    for (size_t i = 0; i < plan.Steps.size(); ++i) {
        // A WebP frame lasts a millisecond at least.
        plan.Milliseconds += std::max<uint32_t>(StepDelayMs(plan.Steps[i]), 1);
        // Counts runs of the same frame, the first step starting one: frames 0, 0, 1, 1, 0 make 3
        // changes. Only the WebP frame limit below uses it for a refusal.
        if (i == 0 || plan.Steps[i].Frame != plan.Steps[i - 1].Frame)
            ++plan.Changes;
    }
    if (webp && plan.Changes > MaxWebpFrames)
        throw vcl::Exception(vcl::Format("the preview would change its frame %d times, more than the %d "
                                         "frames that a WebP preview may hold; a GIF can hold them",
            plan.Changes, MaxWebpFrames));
    if (webp && plan.Milliseconds > MaxWebpMilliseconds)
        throw vcl::Exception(
            vcl::Format("the animation would last %lld ms, longer than the %lld ms that a WebP "
                        "animation can time; a GIF can hold it",
                static_cast<long long>(plan.Milliseconds), static_cast<long long>(MaxWebpMilliseconds)));
    return plan;
}

// Draws the planned steps in order and returns the finished file's bytes. The GIF path remembers
// each frame it has converted, while the WebP path remembers only the latest picture, so frames 0,
// 1, 0 are drawn twice for GIF and three times for WebP.
std::vector<uint8_t> MakePreview(const TPreviewPlan& plan, const std::vector<vcl::TIconImageSet>& frames)
{
    if (plan.Format == TPreviewFormat::Gif) {
        // A GIF frame is kept as its palette indexes, a quarter of its picture, for every
        // step that shows it again.
        std::vector<std::optional<TGifFrame>> made(frames.size());
        TGifWriter writer(plan.Width, plan.Height);
        for (size_t i = 0; i < plan.Steps.size(); ++i) {
            const TCursorStep& step = plan.Steps[i];
            // The index is not checked here: PlanPreview has already refused any step whose frame
            // lies outside the vector.
            std::optional<TGifFrame>& frame = made[static_cast<size_t>(step.Frame)];
            if (!frame)
                frame = PaletteFrame(PreviewPicture(plan, FrameOf(frames, static_cast<int>(i), step.Frame)));
            writer.Add(*frame, StepDelayMs(step));
        }
        return writer.Finish();
    }
    // The encoder keeps what it needs of the frames before; a picture is held only while
    // the steps that follow one another show it.
    TWebpWriter writer(
        plan.Width, plan.Height, plan.Pixels > FullEffortWebpPixels ? TWebpEffort::Quick : TWebpEffort::Full);
    TPicture picture;
    // No planned step has a negative frame, so -1 makes the first step draw its picture.
    int pictured = -1;
    for (size_t i = 0; i < plan.Steps.size(); ++i) {
        const TCursorStep& step = plan.Steps[i];
        if (step.Frame != pictured) {
            picture = PreviewPicture(plan, FrameOf(frames, static_cast<int>(i), step.Frame));
            pictured = step.Frame;
        }
        writer.Add(picture, StepDelayMs(step));
    }
    return writer.Finish();
}

namespace {

using namespace SheetLook;

// Two checker squares, so that even a tiny cursor's cell shows the pattern.
constexpr int MinSide = 8;

// Builds one cell's labels and raises side, shared by all cells, to fit its picture. A step that
// the table cannot resolve still gets a cell, but its Frame stays empty, which later makes
// DrawCell use the warning colour and DrawSheet draw no picture.
TSheetCell SheetCell(
    const TStepTable& table, const std::vector<vcl::TIconImageSet>& frames, int step, int size, int& side)
{
    TSheetCell cell;
    TCursorStep found;
    std::string why;
    cell.Label.push_back(vcl::Format("step %d", step));
    if (table.Step(step, found, why)) {
        int width = 0, height = 0;
        PictureSize(FrameOf(frames, step, found.Frame), size, width, height);
        side = std::max({ side, width, height });
        cell.Frame = found.Frame;
        cell.Label.push_back(vcl::Format("frame %d", found.Frame));
        cell.Label.push_back(vcl::Format("rate %dj", found.Jiffies));
        cell.Label.push_back(vcl::Format("%ums", SystemMilliseconds(found.Jiffies)));
        return cell;
    }
    // These are the values the cursor names for the step, shown although it does not resolve; the
    // question mark sets such a frame number apart from a usable one.
    std::optional<int32_t> frame = table.NamedFrame(step), rate = table.NamedRate(step);
    cell.Label.push_back(frame ? vcl::Format("frame %d?", *frame) : std::string("no frame"));
    cell.Label.push_back(rate ? vcl::Format("rate %dj", *rate) : std::string("no rate"));
    return cell;
}

// Cells do not overlap, so they may be drawn in any order.
void DrawCell(TPicture& sheet, const TSheetPlan& plan, int index, const TPicture& picture)
{
    const TSheetCell& cell = plan.Cells[static_cast<size_t>(index)];
    // Cells run left to right, then down: with 4 columns, index 6 lies in column 2 of row 1, both
    // counted from 0.
    const int x = (index % plan.Columns) * plan.CellWidth + Margin;
    const int y = (index / plan.Columns) * plan.CellHeight + Margin;
    const int side = plan.Side;
    // The frame reaches one pixel beyond the picture area on each side, inside the margin; the
    // checkerboard then covers all but that edge.
    Fill(sheet, x - 1, y - 1, side + 2, side + 2, Border);
    for (int py = 0; py < side; ++py)
        for (int px = 0; px < side; ++px) {
            uint32_t checker = ((px / Checker) + (py / Checker)) % 2 == 0 ? Light : Dark;
            uint32_t pixel = checker;
            if (px < picture.Width && py < picture.Height)
                pixel = Over(picture.Argb[static_cast<size_t>(py) * picture.Width + px], checker);
            sheet.Argb[static_cast<size_t>(y + py) * static_cast<size_t>(sheet.Width) + (x + px)] = pixel;
        }
    // The gap of 4 and up to four label lines are what PlanSheet reserves in CellHeight; change
    // them together or labels run into the next row.
    int lineY = y + side + 4;
    for (const std::string& line : cell.Label) {
        DrawText(sheet, x, lineY, line, cell.Frame ? Ink : Warning);
        lineY += LineHeight;
    }
}

} // namespace

// Settles the side, the cell size and the grid in that order, since each needs the one before.
// Columns of 0 lets GridOf choose.
TSheetPlan PlanSheet(const ANICursorList::TANICursor& cursor, const std::vector<vcl::TIconImageSet>& frames,
    int size, int columns)
{
    if (cursor.GetStepCount() <= 0)
        throw vcl::Exception(
            vcl::Format("the cursor has no steps (its header says %d)", cursor.GetStepCount()));
    TStepTable table(cursor);
    // No cell is smaller than the least side with the last step's number under it: a cursor of
    // many steps is refused by that before its labels are made.
    const int count = table.StepCount();
    const int leastSide = std::max(size, MinSide);
    const int leastWidth = std::max(leastSide, TextWidth(vcl::Format("step %d", count - 1))) + 2 * Margin;
    const int leastHeight = leastSide + 4 + 4 * LineHeight + 2 * Margin;
    // This floor is tested before any label or image is looked at; GridOf repeats the test with
    // the real cell size.
    if (int64_t { count } * leastWidth * leastHeight > MaxSheetPixels)
        throw vcl::Exception(vcl::Format("the sheet would be too large: %d steps of at least %d x %d pixels, "
                                         "more than the %lld that a sheet may hold; use a smaller --size",
            count, leastWidth, leastHeight, static_cast<long long>(MaxSheetPixels)));
    TSheetPlan plan;
    plan.Size = size;
    // Starts at the wanted size and grows in SheetCell; with size 0 it ends as the largest side
    // among the frames' own pictures.
    plan.Side = size;
    int labelWidth = 0;
    plan.Cells.reserve(static_cast<size_t>(count));
    for (int step = 0; step < count; ++step) {
        plan.Cells.push_back(SheetCell(table, frames, step, size, plan.Side));
        for (const std::string& line : plan.Cells.back().Label)
            labelWidth = std::max(labelWidth, TextWidth(line));
    }
    plan.Side = std::max(plan.Side, MinSide);
    plan.CellWidth = std::max(plan.Side, labelWidth) + 2 * Margin;
    plan.CellHeight = plan.Side + 4 + 4 * LineHeight + 2 * Margin;
    // GridOf counts whole rows, so 10 steps in 4 columns are charged as 12 cells.
    const SheetLook::TGrid grid
        = SheetLook::GridOf(count, plan.CellWidth, plan.CellHeight, columns, MaxSheetPixels, "steps");
    plan.Columns = grid.Columns;
    plan.Rows = grid.Rows;
    plan.Pixels = grid.Pixels;
    return plan;
}

TPicture DrawSheet(const TSheetPlan& plan, const std::vector<vcl::TIconImageSet>& frames)
{
    TPicture sheet { plan.Width(), plan.Height(), {} };
    // DrawCell leaves gaps and margins alone, so the background must be laid first.
    sheet.Argb.assign(static_cast<size_t>(plan.Pixels), Background);
    // Frame by frame, so that one picture at a time is held, however many steps show it.
    std::vector<std::vector<int>> cellsOfFrame(frames.size());
    const TPicture none;
    for (int i = 0; i < static_cast<int>(plan.Cells.size()); ++i) {
        const std::optional<int>& frame = plan.Cells[static_cast<size_t>(i)].Frame;
        // Cells are sorted by frame: steps showing 0, 1, 0 give frame 0 the cells 0 and 2. Cells
        // without a frame are drawn at once.
        if (frame)
            cellsOfFrame.at(static_cast<size_t>(*frame)).push_back(i);
        else
            DrawCell(sheet, plan, i, none);
    }
    for (size_t frame = 0; frame < frames.size(); ++frame) {
        // Frames that no step shows are skipped without making their picture.
        if (cellsOfFrame[frame].empty())
            continue;
        TPicture picture = FramePicture(frames[frame], plan.Size);
        for (int i : cellsOfFrame[frame])
            DrawCell(sheet, plan, i, picture);
    }
    return sheet;
}

} // namespace anicursor
