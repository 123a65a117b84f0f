#pragma once

// The look that the sheets share, the sheet of a cursor's steps and the sheet of a theme's
// names: cells of a bordered checkerboard with labels under them, on one background.

#include "platform/Classes/SysUtils.h"
#include "tools/anicursor/formats/BitmapFont.h"
#include "tools/anicursor/formats/ImageFiles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace anicursor::SheetLook {

constexpr int Margin = 6;
constexpr int Checker = 4;
constexpr int LineHeight = GlyphHeight + 3;
// The width up to which a sheet that chooses its columns grows.
constexpr int MaxAutoWidth = 2048;
constexpr uint32_t Background = 0xFFEDEDED;
constexpr uint32_t Light = 0xFFFFFFFF;
constexpr uint32_t Dark = 0xFFC8C8C8;
constexpr uint32_t Ink = 0xFF202020;
constexpr uint32_t Warning = 0xFFC00000;
constexpr uint32_t Border = 0xFF9A9A9A;

// The unpremultiplied pixel top over the opaque pixel below.
inline uint32_t Over(uint32_t top, uint32_t below)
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

// The rectangle, as far as it lies on the sheet, in one colour.
inline void Fill(TPicture& sheet, int x, int y, int width, int height, uint32_t color)
{
    for (int py = std::max(y, 0); py < std::min(y + height, sheet.Height); ++py)
        for (int px = std::max(x, 0); px < std::min(x + width, sheet.Width); ++px)
            sheet.Argb[static_cast<size_t>(py) * static_cast<size_t>(sheet.Width) + px] = color;
}

struct TGrid {
    int Columns = 0;
    int Rows = 0;
    int64_t Pixels = 0;
};

// count cells of one size in rows; columns 0 lets the sheet choose (about square, at most
// MaxAutoWidth wide). Raises vcl::Exception when the sheet would pass maxPixels; what names the
// cells ("steps", "names").
inline TGrid GridOf(
    int count, int cellWidth, int cellHeight, int columns, int64_t maxPixels, const char* what)
{
    if (columns == 0)
        columns = std::clamp(static_cast<int>(std::ceil(std::sqrt(count * 1.0 * cellHeight / cellWidth))), 1,
            std::max(1, MaxAutoWidth / cellWidth));
    TGrid grid;
    grid.Columns = std::min(columns, count);
    grid.Rows = (count + grid.Columns - 1) / grid.Columns;
    grid.Pixels = int64_t { grid.Columns } * cellWidth * grid.Rows * cellHeight;
    if (grid.Pixels > maxPixels)
        throw vcl::Exception(vcl::Format("the sheet would be too large: %d %s in %lld x %lld pixels, more "
                                         "than the %lld that a sheet may hold; use a smaller --size",
            count, what, static_cast<long long>(grid.Columns) * cellWidth,
            static_cast<long long>(grid.Rows) * cellHeight, static_cast<long long>(maxPixels)));
    return grid;
}

} // namespace anicursor::SheetLook
