#pragma once

// The header of a device-independent bitmap and where its palette and rows lie, read and
// checked in one place for the images of ICO/CUR files (DibDecoder.h) and for bitmap files and
// resources (BmpCodec.h). Internal to the Graphics unit.

#include <cstddef>
#include <cstdint>
#include <limits>

namespace vcl {

constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;

// The bitmaps that a header is read for, which differ in the headers, depths and layouts they
// allow.
enum class TBitmapKind {
    // The image of an ICO/CUR entry: a core (12-byte) or info header (40 bytes or more) of 1,
    // 4, 8, 16, 24 or 32 bits, colour masks on 16 and 32 bits; the palette, the XOR rows and the
    // AND rows, bottom-up, the header's height counting both kinds of rows. At most 256 palette
    // entries count, whatever the colour count says.
    IconImage,
    // A bitmap file after its file header, or a bitmap resource: an info header of one plane,
    // uncompressed 1, 4, 8, 24 or 32 bits, rows bottom-up or top-down (a negative height), a
    // palette no larger than the bit count allows.
    Bitmap,
};

// Where the rows lie unless the caller knows (a bitmap file's header says where): right after
// the palette.
constexpr size_t RowsAfterPalette = std::numeric_limits<size_t>::max();

// What a checked header says. Offsets count from the header's first byte.
struct TBitmapInfo {
    int Width = 0;
    // The rows of the image; for an icon image without its AND rows.
    int Height = 0;
    int BitCount = 0;
    uint32_t Compression = BiRgb;
    bool TopDown = false;
    // The masks of BI_BITFIELDS, 0 otherwise.
    uint32_t RedMask = 0;
    uint32_t GreenMask = 0;
    uint32_t BlueMask = 0;
    // Blue, green, red and a reserved byte an entry, without that byte after a core header.
    size_t PaletteOffset = 0;
    size_t PaletteEntries = 0;
    size_t PaletteEntrySize = 4;
    size_t RowsOffset = 0;
    size_t RowStride = 0;
    // The AND rows of an icon image; 0 for a bitmap.
    size_t MaskOffset = 0;
    size_t MaskStride = 0;

    // The first byte of row y of the image, counted from the top.
    size_t RowAt(size_t y) const { return RowsOffset + (TopDown ? y : size_t(Height) - 1 - y) * RowStride; }
    // The first byte of the AND row y of an icon image, counted from the top.
    size_t MaskRowAt(size_t y) const { return MaskOffset + (size_t(Height) - 1 - y) * MaskStride; }
};

// Reads and checks the header of the bitmap at data, of which size bytes may be read, for an
// image of kind of at most maxDimension pixels a side, its rows at rowsOffset. Raises
// EInvalidGraphic saying what was wrong (the caller says what kind of image it was), once every
// byte that the layout names was found to lie inside the data, so that nothing is allocated
// for a bitmap that cannot be read.
TBitmapInfo ReadBitmapInfo(const uint8_t* data, size_t size, TBitmapKind kind, int maxDimension,
    size_t rowsOffset = RowsAfterPalette);

} // namespace vcl
