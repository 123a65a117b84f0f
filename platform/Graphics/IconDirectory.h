#pragma once

// The directory of an ICO/CUR file image, the choice of the image that drawing uses, and the
// hand-over of an entry's bytes to its decoder (DibDecoder.h or PngFrame.h, whose result
// DecodedIcon.h describes). Internal to the Graphics unit; TIcon.h offers the decoded and
// prepared image.

#include "platform/Graphics/DecodedIcon.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcl {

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

// Decodes the image at index of the bytes of an .ico or .cur file: checks that its bytes lie
// inside the data and hands them to the PNG or the bitmap decoder. Raises EInvalidGraphic
// saying what was wrong; allocates only after every size was checked. With alpha AsStored an
// alpha image comes out as the file stores it, never premultiplied.
TDecodedIcon DecodeIconEntry(const TIconDirectory& directory, const uint8_t* data, size_t size, int index,
    TDecodedAlpha alpha = TDecodedAlpha::MayPremultiply);

// The index that SelectIconImage gives, from a directory already read.
int SelectIconEntry(const TIconDirectory& directory, const uint8_t* data, size_t size);

} // namespace vcl
