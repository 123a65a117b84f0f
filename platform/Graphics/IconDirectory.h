#pragma once

// The directory of an ICO/CUR file image, the choice of the image that drawing uses, and the
// hand-over of an entry's bytes to its decoder (DibDecoder.h or PngFrame.h). Internal to the
// Graphics unit; TIcon.h offers the decoded and prepared image.

#include "platform/Graphics/PixelBuffer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

// The largest icon image we decode, in either direction. The ICO directory can only say 256,
// but BMP and PNG headers may claim more; beyond this the decoder refuses the image.
constexpr int MaxIconDimension = 1024;

// One entry of an ICO/CUR directory, as the file states it (0 already read as 256).
struct TIconDirEntry {
    int Width = 0;
    int Height = 0;
    int HotspotX = 0; // cursor files only; the planes field in icon files
    int HotspotY = 0; // cursor files only; the bit count field in icon files
    uint32_t Size = 0;
    uint32_t Offset = 0;
};

// How the type field of an ICO/CUR directory is read.
enum class TIconTypeField {
    AsStored,
    // Its low byte taken as 1 (an icon) whatever it holds, its high byte as stored: a cursor
    // file image loads as an icon, without hotspot, as if that byte were 1 in the data.
    LowByteAsIcon,
};

// Where the low byte of the directory's type field lies.
constexpr size_t IconTypeLowByte = 2;

// The directory of an ICO/CUR file image: its type (1 icon, 2 cursor) and entries. Raises
// EInvalidGraphic on an empty or cut-short file, a bad reserved or type field, or no images.
struct TIconDirectory {
    int Type = 0;
    std::vector<TIconDirEntry> Entries;
};
TIconDirectory ReadIconDirectory(
    const uint8_t* data, size_t size, TIconTypeField typeField = TIconTypeField::AsStored);

// The bytes that the images of a directory read with typeField are read from: data itself,
// unless the type field is read as "icon", its low byte is not 1, and an image starts at or
// before that byte (as only a crafted entry can); then copy, filled with data and that byte
// set to 1. Allocates only in that case.
const uint8_t* IconImageBytes(const TIconDirectory& directory, const uint8_t* data, size_t size,
    TIconTypeField typeField, std::vector<uint8_t>& copy);

// The number of images in the file's directory; raises as ReadIconDirectory.
int IconImageCount(const uint8_t* data, size_t size);

// The index of the image that drawing at the standard size uses: the smallest
// |w - 32| + |h - 32| by the directory's sizes, on a tie the highest bit count of the image
// itself (a PNG counts 32, an entry whose header lies outside the data 0), then the first.
int SelectIconImage(const uint8_t* data, size_t size);

// The width and height that the selected image's own header declares (the PNG's IHDR, the
// bitmap's header; 0 x 0 where its bytes hold neither), read without decoding the image, so
// that a caller can hold the pixels to a budget before any are made. Raises as
// ReadIconDirectory.
struct TIconImageSize {
    int64_t Width = 0;
    int64_t Height = 0;
};
TIconImageSize SelectedIconImageSize(
    const uint8_t* data, size_t size, TIconTypeField typeField = TIconTypeField::AsStored);

// The spans of one row of an image, as TIconImage keeps them (TIconImage::Span says what they
// mean): in groups of eight pixels from the row's start.
struct TIconRowGroups {
    uint8_t First = 0;
    uint8_t End = 0;
    uint8_t OpaqueFirst = 0;
    uint8_t OpaqueEnd = 0;
};
constexpr size_t IconSpanGroup = 8;
// The 64-bit words that hold a bit for each group of eight pixels of the widest row.
constexpr size_t IconGroupWords = (size_t(MaxIconDimension) / IconSpanGroup + 63) / 64;

// The spans of a row of width pixels from the bits of its groups (pixel::ClassifyRows), words
// of each: the span from the first group that holds a pixel other than 0 to the end of the
// last, the run the longest one of groups whose pixels are all opaque (a short last group
// counting as whole), at least eight pixels long, the first of the longest on a tie.
TIconRowGroups RowGroupsOf(const uint64_t* nonzero, const uint64_t* opaque, size_t words, size_t width);

// The same for a row of up to 64 groups, whose bits lie in one word each: the runs are found by
// counting bits.
inline TIconRowGroups RowGroupsOfWord(uint64_t nonzero, uint64_t opaque, size_t width)
{
    if (nonzero == 0)
        return {};
    const size_t first = size_t(std::countr_zero(nonzero)), last = 64 - size_t(std::countl_zero(nonzero));
    size_t bestFirst = first, bestEnd = first, bestPixels = 0;
    for (uint64_t runs = opaque; runs != 0;) {
        const size_t start = size_t(std::countr_zero(runs));
        const size_t end = start + size_t(std::countr_one(runs >> start));
        const size_t pixels = std::min(width, end * IconSpanGroup) - start * IconSpanGroup;
        if (pixels > bestPixels) {
            bestFirst = start;
            bestEnd = end;
            bestPixels = pixels;
        }
        runs = end >= 64 ? 0 : runs & (~uint64_t { 0 } << end);
    }
    if (bestPixels < IconSpanGroup)
        bestFirst = bestEnd = first;
    return { uint8_t(first), uint8_t(last), uint8_t(bestFirst), uint8_t(bestEnd) };
}

// What an image of an icon directory is, as its decoder found it and TIcon keeps it.
struct TIconImageFacts {
    int Width = 0;
    int Height = 0;
    // From the directory entry when the file's type field is 2 (cursor), else 0.
    int HotspotX = 0;
    int HotspotY = 0;
    // Index of the image in the file's directory, its bit count (biBitCount; 32 for PNG)
    // and whether it was stored as PNG.
    int Entry = 0;
    int BitCount = 0;
    bool Png = false;
    // True when the image is drawn by its alpha channel (PNG, or 32 bits with any non-zero
    // alpha byte); false when it is drawn by its AND mask and XOR colours.
    bool Alpha = false;
};

// One image as its decoder gives it, before TIcon prepares it for drawing.
struct TDecodedIcon : TIconImageFacts {
    // Width x Height pixels, rows top-down: alpha images 0xAARRGGBB as stored, or already
    // premultiplied where Premultiplied says so; masked images as TIconImage keeps them (the
    // XOR colour, its top byte 0xFF where the AND bit is 0 and 0 where it is 1).
    TPixelBuffer Pixels;
    bool Premultiplied = false;
    // The spans of every row, when the decoder found them as it wrote the pixels (empty
    // otherwise).
    std::vector<TIconRowGroups> Groups;
};

// Decodes the image at index of the bytes of an .ico or .cur file: checks that its bytes lie
// inside the data and hands them to the PNG or the bitmap decoder. Raises EInvalidGraphic
// saying what was wrong; allocates only after every size was checked.
TDecodedIcon DecodeIconEntry(const TIconDirectory& directory, const uint8_t* data, size_t size, int index);

// The index that SelectIconImage gives, from a directory already read.
int SelectIconEntry(const TIconDirectory& directory, const uint8_t* data, size_t size);

// The decoders' failures: EInvalidGraphic "Invalid icon image: " and what was wrong.
[[noreturn]] void InvalidIconImage(const std::string& what);

// Refuses a size that is not positive or beyond MaxIconDimension, naming the kind of image.
void CheckIconDimensions(int64_t width, int64_t height, const char* kind);

} // namespace vcl
