/*
 * Paints a small picture as one palette index per byte, rows top-down, and packs such indexes into
 * an uncompressed 4-bit bitmap held in memory. PaletteBitmapIndexes has DrawArrow stamp three
 * pointers on a silver square; EncodeDib4 works on an index array of any size it is told. The two
 * meet only in the order of StandardPalette: the colour constants are positions in it, so
 * reordering the table means renumbering them.
 */
#include "package/PaletteBitmap.h"

#include "platform/Classes/LittleEndian.h"

#include <array>

namespace Pellmoor {

const uint32_t StandardPalette[16] = { 0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
    0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF };

namespace {

constexpr uint8_t Black = 0;
constexpr uint8_t Silver = 7;
constexpr uint8_t Red = 9;
constexpr uint8_t Lime = 10;
constexpr uint8_t Yellow = 11;
constexpr uint8_t Blue = 12;
constexpr uint8_t Fuchsia = 13;
constexpr uint8_t Aqua = 14;

// The standard arrow pointer: 'X' its black outline, '#' its fill, anything else leaves the
// pixel below.
constexpr std::array<const char*, 14> Arrow = {
    "X       ",
    "XX      ",
    "X#X     ",
    "X##X    ",
    "X###X   ",
    "X####X  ",
    "X#####X ",
    "X######X",
    "X###XXXX",
    "X#X#X   ",
    "XX X#X  ",
    "X  X#X  ",
    "    X#X ",
    "    XX  ",
};

void DrawArrow(std::vector<uint8_t>& pixels, int left, int top, uint8_t fill)
{
    for (int y = 0; y < static_cast<int>(Arrow.size()); ++y) {
        for (int x = 0; Arrow[y][x] != '\0'; ++x) {
            char c = Arrow[y][x];
            if (c == ' ')
                continue;
            int px = left + x;
            int py = top + y;
            // Clips at the right and bottom only, so left and top must not be negative. The last
            // pointer, at 14, 8, reaches column 21 and row 21, inside the 24.
            if (px < PaletteBitmapSize && py < PaletteBitmapSize)
                pixels[py * PaletteBitmapSize + px] = c == 'X' ? Black : fill;
        }
    }
}

} // namespace

std::vector<uint8_t> PaletteBitmapIndexes(TBitmapStyle style)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(PaletteBitmapSize) * PaletteBitmapSize, Silver);
    // Back to front: each pointer lies over the one before it.
    const std::array<uint8_t, 3> fills = style == TBitmapStyle::Package
        ? std::array<uint8_t, 3> { Red, Blue, Yellow }
        : std::array<uint8_t, 3> { Lime, Fuchsia, Aqua };
    DrawArrow(pixels, 2, 1, fills[0]);
    DrawArrow(pixels, 8, 4, fills[1]);
    DrawArrow(pixels, 14, 8, fills[2]);
    return pixels;
}

// The caller must pass at least width * height indexes, as the size is not checked.
std::vector<uint8_t> EncodeDib4(int width, int height, const std::vector<uint8_t>& indexes)
{
    // Rows are padded to whole 32-bit units: 24 pixels take 96 bits, 12 bytes; 5 pixels take 20
    // bits, padded to 4 bytes.
    const int stride = ((width * 4 + 31) / 32) * 4;
    // The zero fill matters: header fields not written below stay 0, and the pixel loop ORs into
    // these bytes.
    std::vector<uint8_t> dib(40 + 16 * 4 + static_cast<size_t>(stride) * height, 0);
    uint8_t* header = dib.data();
    vcl::WriteLE32(header, 40);
    vcl::WriteLE32(header + 4, static_cast<uint32_t>(width));
    vcl::WriteLE32(header + 8, static_cast<uint32_t>(height));
    vcl::WriteLE16(header + 12, 1);
    vcl::WriteLE16(header + 14, 4);
    vcl::WriteLE32(header + 16, 0);
    vcl::WriteLE32(header + 20, static_cast<uint32_t>(stride * height));
    vcl::WriteLE32(header + 32, 16);
    uint8_t* palette = dib.data() + 40;
    for (int i = 0; i < 16; ++i) {
        // Stored blue, green, red; the fourth byte stays 0.
        palette[i * 4 + 0] = static_cast<uint8_t>(StandardPalette[i]);
        palette[i * 4 + 1] = static_cast<uint8_t>(StandardPalette[i] >> 8);
        palette[i * 4 + 2] = static_cast<uint8_t>(StandardPalette[i] >> 16);
    }
    uint8_t* bits = palette + 64;
    for (int y = 0; y < height; ++y) {
        // A positive height means bottom-up rows, so row 0 goes last.
        uint8_t* row = bits + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            uint8_t index = indexes[y * width + x] & 0x0F;
            // The even pixel takes the high half: indexes 7 and 9 give 0x79.
            row[x / 2] |= x % 2 == 0 ? static_cast<uint8_t>(index << 4) : index;
        }
    }
    return dib;
}

} // namespace Pellmoor
