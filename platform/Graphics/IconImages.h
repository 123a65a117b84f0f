#pragma once

// Every image of an ICO/CUR file image, for programs that show or export them all rather
// than the one that drawing chooses.

#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/TIcon.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

struct TIconImageEntry {
    int Index = 0;
    // The image's own size when it decoded, else the directory's.
    int Width = 0;
    int Height = 0;
    // biBitCount, 32 for a PNG; 0 when the image did not decode.
    int BitCount = 0;
    bool Png = false;
    // Cursor files only (type 2): the hotspot from the directory.
    int HotspotX = 0;
    int HotspotY = 0;
    // The decoded image, or null with the decoder's reason in Error.
    std::unique_ptr<TIconImage> Image;
    std::string Error;
};

struct TIconImageSet {
    // 1 icon, 2 cursor.
    int Type = 0;
    // The index of the image that drawing at the standard size uses (SelectIconImage).
    int Drawn = 0;
    std::vector<TIconImageEntry> Images;

    bool Cursor() const { return Type == 2; }
};

// Reads the directory and decodes every image. Raises EInvalidGraphic when the directory
// itself cannot be read; an image that does not decode is listed with its reason.
TIconImageSet ReadIconImages(const uint8_t* data, size_t size);

// The decoded image nearest to size x size: the smallest |w - size| + |h - size|, on a tie the
// highest bit count, then the first. -1 when no image decoded.
int NearestIconImage(const TIconImageSet& images, int size);

} // namespace vcl
