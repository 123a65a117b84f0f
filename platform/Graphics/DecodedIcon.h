#pragma once

// What the bitmap and PNG decoders of ICO/CUR images give (DibDecoder.h, PngFrame.h), and the
// checks they share; the icon directory hands their result on, and TIcon prepares it for
// drawing. Internal to the Graphics unit.

#include "platform/Graphics/PixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

// The largest icon image we decode, in either direction. The ICO directory can only say 256,
// but BMP and PNG headers may claim more; beyond this the decoder refuses the image.
constexpr int MaxIconDimension = 1024;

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

// The words of bits that pixel::ClassifyRows gives for each row of width pixels: a bit for
// each group of eight pixels.
constexpr size_t ClassifiedWords(size_t width)
{
    constexpr size_t pixelsPerWord = size_t { 8 } * 64;
    return (width + pixelsPerWord - 1) / pixelsPerWord;
}

// One image as its decoder gives it, before TIcon prepares it for drawing.
struct TDecodedIcon : TIconImageFacts {
    // Width x Height pixels, rows top-down: alpha images 0xAARRGGBB as stored, or already
    // premultiplied where Premultiplied says so; masked images as TIconImage keeps them (the
    // XOR colour, its top byte 0xFF where the AND bit is 0 and 0 where it is 1).
    TPixelBuffer Pixels;
    bool Premultiplied = false;
    // When the decoder classified the pixels as it wrote them (empty otherwise): the bits of
    // pixel::ClassifyRows, ClassifiedWords(Width) words a row, first nonzero for every row, then
    // opaque for every row.
    std::vector<uint64_t, TUninitializedAllocator<uint64_t>> GroupBits;
};

// How a decoder hands out the pixels of an alpha image: premultiplied as it reads them where
// that is quicker (TDecodedIcon::Premultiplied says so), or always the values the file stores,
// for a program that copies an image out as it is.
enum class TDecodedAlpha { MayPremultiply, AsStored };

// The decoders' failures: EInvalidGraphic "Invalid icon image: " and what was wrong.
[[noreturn]] void InvalidIconImage(const std::string& what);

// Refuses a size that is not positive or beyond MaxIconDimension, naming the kind of image.
void CheckIconDimensions(int64_t width, int64_t height, const char* kind);

} // namespace vcl
