#pragma once

// The pictures that preview and sheet make of every step of a cursor. Each is planned first:
// the steps, their frames, the picture's size and its time are worked out and checked against
// a cap before a pixel is drawn, so that a small file of many steps is refused at once. Steps
// repeat frames: a frame is drawn once and shown for every step of it, and an animation goes
// to its encoder step by step.

#include "ANICursorList/TANICursor.h"
#include "platform/Graphics/IconImages.h"
#include "platform/Graphics/TColor.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/formats/ImageFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace anicursor {

// The most pixels that a picture may hold, every step's picture of a preview counted. Real
// cursors hold a few hundred thousand at their own size; at the cap a preview still takes a
// few seconds and a few hundred MB to write, whatever its frames hold. WebP frames that hardly
// compress take four bytes a pixel and a microsecond each, GIF frames a byte and a few
// nanoseconds: a WebP may hold half as much (32 steps of 1024 x 1024, 512 of 256 x 256).
constexpr int64_t MaxGifPreviewPixels = int64_t { 64 } * 1024 * 1024;
constexpr int64_t MaxWebpPreviewPixels = int64_t { 32 } * 1024 * 1024;
constexpr int64_t MaxSheetPixels = int64_t { 64 } * 1024 * 1024;
// libwebp's muxer walks the frames before for each frame it adds: a WebP may hold this many
// changes from one frame to another (consecutive steps of one frame make one WebP frame).
constexpr int MaxWebpFrames = 16384;
// A larger WebP is encoded with TWebpEffort::Quick, so that it too is written in seconds.
constexpr int64_t FullEffortWebpPixels = int64_t { 4 } * 1024 * 1024;

enum class TPreviewFormat { Gif, Webp };

struct TPreviewPlan {
    TPreviewFormat Format = TPreviewFormat::Gif;
    // As the command was given it: 0 for each frame's image at its own size.
    int Size = 0;
    std::optional<vcl::TColor> Brush;
    // The picture's size: the largest frame's. Smaller frames sit at its top left.
    int Width = 1;
    int Height = 1;
    std::vector<TCursorStep> Steps;
    // Every step's picture together, and the time of one loop in milliseconds as the file
    // holds it.
    int64_t Pixels = 0;
    int64_t Milliseconds = 0;
    // The changes from one frame to another, the first step counted.
    int Changes = 0;
};

// Raises vcl::Exception saying which step has no frame, rate or image, or what cap the
// preview would pass.
TPreviewPlan PlanPreview(const ANICursorList::TANICursor& cursor,
    const std::vector<vcl::TIconImageSet>& frames, int size, std::optional<vcl::TColor> brush,
    TPreviewFormat format);
// The GIF or WebP file of a plan of these frames.
std::vector<uint8_t> MakePreview(const TPreviewPlan& plan, const std::vector<vcl::TIconImageSet>& frames);

struct TSheetCell {
    std::vector<std::string> Label;
    // The frame the step shows, or none when it names a frame or rate that the cursor lacks.
    std::optional<int> Frame;
};

struct TSheetPlan {
    int Size = 0;
    // The side of every cell's picture, and the cells' size with their labels and margins.
    int Side = 0;
    int CellWidth = 0;
    int CellHeight = 0;
    int Columns = 0;
    int Rows = 0;
    int64_t Pixels = 0;
    std::vector<TSheetCell> Cells;

    int Width() const { return Columns * CellWidth; }
    int Height() const { return Rows * CellHeight; }
};

// columns 0 lets the sheet choose. Raises vcl::Exception when the cursor has no steps, when a
// frame's image did not decode, or when the sheet would pass MaxSheetPixels.
TSheetPlan PlanSheet(const ANICursorList::TANICursor& cursor, const std::vector<vcl::TIconImageSet>& frames,
    int size, int columns);
TPicture DrawSheet(const TSheetPlan& plan, const std::vector<vcl::TIconImageSet>& frames);

} // namespace anicursor
