// Draws the speed buttons' glyphs of the cursor list editor: an arrow as a 32 x 16 bitmap of
// 16 colours holding two 16 x 16 images, the arrow while enabled (red with a black outline)
// and while disabled (the outline embossed in grey and white), on olive, which the button
// shows transparent. Prints the glyph as the text form gives it ("Glyph.Data = {...}"), so
// that the form description can be checked against it:
//
//     anicursor_glyphs up|down
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The platform's 16-colour palette, as blue, green, red.
constexpr uint8_t Palette[16][3]
    = { { 0x00, 0x00, 0x00 }, { 0x00, 0x00, 0x80 }, { 0x00, 0x80, 0x00 }, { 0x00, 0x80, 0x80 },
          { 0x80, 0x00, 0x00 }, { 0x80, 0x00, 0x80 }, { 0x80, 0x80, 0x00 }, { 0xC0, 0xC0, 0xC0 },
          { 0x80, 0x80, 0x80 }, { 0x00, 0x00, 0xFF }, { 0x00, 0xFF, 0x00 }, { 0x00, 0xFF, 0xFF },
          { 0xFF, 0x00, 0x00 }, { 0xFF, 0x00, 0xFF }, { 0xFF, 0xFF, 0x00 }, { 0xFF, 0xFF, 0xFF } };
constexpr uint8_t Black = 0, Olive = 3, Gray = 8, Red = 9, White = 15;

// The up arrow, top row first: X its outline, r its inside.
constexpr const char* UpArrow[16] = {
    "................",
    "................",
    ".......XX.......",
    "......XrrX......",
    ".....XrrrrX.....",
    "....XrrrrrrX....",
    "...XrrrrrrrrX...",
    "..XrrrrrrrrrrX..",
    "..XXXXrrrrXXXX..",
    ".....XrrrrX.....",
    ".....XrrrrX.....",
    ".....XrrrrX.....",
    ".....XrrrrX.....",
    ".....XXXXXX.....",
    "................",
    "................",
};

using TImage = std::vector<std::vector<uint8_t>>; // [y][x], 32 x 16, top row first

TImage DrawArrow(bool up)
{
    TImage image(16, std::vector<uint8_t>(32, Olive));
    auto shape = [up](int x, int y) { return UpArrow[up ? y : 15 - y][x]; };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            char c = shape(x, y);
            if (c == 'X')
                image[y][x] = Black;
            else if (c == 'r')
                image[y][x] = Red;
        }
    // The disabled image: the outline's white highlight one pixel down and right, then the
    // outline itself in grey over it.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (shape(x, y) == 'X' && x + 1 < 16 && y + 1 < 16)
                image[y + 1][16 + x + 1] = White;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (shape(x, y) == 'X')
                image[y][16 + x] = Gray;
    return image;
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// The stored glyph: the bitmap file's length, then the file (4 bits per pixel, rows bottom-up).
std::vector<uint8_t> GlyphData(const TImage& image)
{
    const uint32_t fileHeader = 14, infoHeader = 40, paletteSize = 16 * 4, stride = 16, height = 16;
    const uint32_t bitsOffset = fileHeader + infoHeader + paletteSize;
    const uint32_t fileSize = bitsOffset + stride * height;
    std::vector<uint8_t> out;
    Put32(out, fileSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, fileSize);
    Put32(out, 0);
    Put32(out, bitsOffset);
    Put32(out, infoHeader);
    Put32(out, 32);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, 0);
    Put32(out, stride * height);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    for (const auto& color : Palette) {
        out.insert(out.end(), color, color + 3);
        out.push_back(0);
    }
    for (int y = 15; y >= 0; --y)
        for (int x = 0; x < 32; x += 2)
            out.push_back(static_cast<uint8_t>(image[y][x] << 4 | image[y][x + 1]));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "up") != 0 && std::strcmp(argv[1], "down") != 0)) {
        std::fprintf(stderr, "usage: anicursor_glyphs up|down\n");
        return 2;
    }
    std::vector<uint8_t> data = GlyphData(DrawArrow(std::strcmp(argv[1], "up") == 0));
    std::string text = "    Glyph.Data = {\n";
    for (size_t done = 0; done < data.size(); done += 32) {
        text += "      ";
        for (size_t i = done; i < data.size() && i < done + 32; ++i) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", data[i]);
            text += hex;
        }
        text += "\n";
    }
    text += "    }\n";
    std::fputs(text.c_str(), stdout);
    return 0;
}
