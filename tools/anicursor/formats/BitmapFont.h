#pragma once

// A small 5 x 7 pixel font for labels in the pictures that anicursor makes: digits, the
// lower-case letters and a few signs. Other characters draw as '?'.

#include "tools/anicursor/formats/ImageFiles.h"

#include <string>

namespace anicursor {

constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;
// Each character takes its glyph and one column of space.
constexpr int GlyphAdvance = GlyphWidth + 1;

int TextWidth(const std::string& text);
// Draws text with its top left at (x, y), opaque in argb; what falls outside is cut off.
void DrawText(TPicture& picture, int x, int y, const std::string& text, uint32_t argb);

} // namespace anicursor
