#pragma once

// A cursor as the images of an Xcursor file: for every image size that the cursor's frames
// hold, every step in sequence order with its hotspot and its delay.

#include "ANICursorList/TANICursor.h"
#include "platform/Graphics/PixelBuffer.h"
#include "tools/anicursor/OutputFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace anicursor {

// One image of a frame as an Xcursor file stores it. Every step that shows the image shares it.
struct TXcursorPicture {
    int Width = 0;
    int Height = 0;
    int HotspotX = 0;
    int HotspotY = 0;
    // Width x Height premultiplied 0xAARRGGBB, rows top-down: the cursor's own decoded pixels
    // where they are already so, else pixels that the images hold.
    const uint32_t* Pixels = nullptr;
};

struct TXcursorImage {
    // The nominal size the image is found under.
    int Size = 0;
    uint32_t DelayMs = 0;
    // The index of its picture in TXcursorImages::Pictures.
    size_t Picture = 0;
};

// The images in file order and the pictures they show. Pixels may point into the cursor they
// were made from, which must outlive them.
class TXcursorImages {
public:
    TXcursorImages() = default;
    // A copy's pictures would point into the pixels of the original; moving keeps them good.
    TXcursorImages(const TXcursorImages&) = delete;
    TXcursorImages& operator=(const TXcursorImages&) = delete;
    TXcursorImages(TXcursorImages&&) = default;
    TXcursorImages& operator=(TXcursorImages&&) = default;

    const std::vector<TXcursorImage>& Images() const { return FImages; }
    const std::vector<TXcursorPicture>& Pictures() const { return FPictures; }
    const TXcursorPicture& PictureOf(const TXcursorImage& image) const { return FPictures[image.Picture]; }

    void Add(const TXcursorImage& image) { FImages.push_back(image); }
    // A picture of pixels that the cursor holds.
    size_t AddPicture(const TXcursorPicture& picture);
    // A picture of pixels that the images keep.
    size_t AddPicture(TXcursorPicture picture, vcl::TPixelBuffer pixels);

private:
    std::vector<TXcursorImage> FImages;
    std::vector<TXcursorPicture> FPictures;
    std::vector<vcl::TPixelBuffer> FPixels;
};

// The nominal sizes are the larger side of every image that decodes; under each, every step
// shows its frame's image nearest to that size. The delay is the step's rate at 1/60 s a jiffy,
// as the desktop animates a Windows cursor. A hotspot outside its image is moved to its edge.
// Each image is decoded once (the one the cursor draws is taken as the cursor decoded it) and
// premultiplied once, however many steps show it. Raises vcl::Exception saying which step or
// frame cannot be made into images, or that the file would be too large for its readers.
// read is what the reader reported when it read the cursor.
TXcursorImages XcursorImagesOf(
    const ANICursorList::TANICursor& cursor, const ANICursorList::TANIReadReport& read);

// libXcursor reads (and writes) no file of more images than this.
constexpr size_t MaxXcursorImages = 0x10000;

// The size of the Xcursor file of the images; CheckXcursorFileSize raises vcl::Exception when
// the file would hold more than MaxXcursorImages images or pass the 4 GiB that the format's
// offsets can address.
uint64_t XcursorFileSize(const TXcursorImages& images);
void CheckXcursorFileSize(const TXcursorImages& images);

// Writes the images as an Xcursor file, byte for byte as libXcursor writes one (the header,
// the table of contents, then each image's chunk, little-endian), whole or not at all, as
// WriteOutputFile writes a file.
void WriteXcursorFile(
    const std::string& fileName, const TXcursorImages& images, TLinkPolicy links = TLinkPolicy::Follow);
// The same file made in a folder that TNewFolder made, at name inside it.
void WriteXcursorFile(TNewFolder& folder, const std::string& name, const TXcursorImages& images);

} // namespace anicursor
