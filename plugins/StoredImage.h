#pragma once

// An image of a cursor frame as the plugins hand it to another program: straight 0xAARRGGBB
// pixels that hold the values the file stores, made by one decode. Header only: each plugin is
// a module of its own.

#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/TIcon.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace AniCursors {

// Width x Height straight pixels, rows top-down: an alpha image's as the file stores them
// (never premultiplied and back, which moves the colours of faint pixels; colours kept where
// alpha is 0), a masked image's as TIconImage::StraightArgb pictures its mask and colours.
struct TStoredImage : vcl::TIconImageFacts {
    vcl::TPixelBuffer Straight;
};

// The straight pixels of a masked image whose pixels are as TIconImage keeps them, in place.
inline void MaskedAsStraight(vcl::TIconImageFacts facts, vcl::TPixelBuffer& pixels)
{
    vcl::TIconImage masked;
    static_cast<vcl::TIconImageFacts&>(masked) = facts;
    masked.Colors = std::move(pixels);
    const std::vector<uint32_t> straight = masked.StraightArgb();
    pixels = std::move(masked.Colors);
    std::copy(straight.begin(), straight.end(), pixels.begin());
}

// The image at index of the directory's bytes, decoded once with the values the file stores.
// Raises as DecodeIconEntry.
inline TStoredImage DecodeStoredImage(
    const vcl::TIconDirectory& directory, const uint8_t* data, size_t size, int index)
{
    vcl::TDecodedIcon decoded
        = vcl::DecodeIconEntry(directory, data, size, index, vcl::TDecodedAlpha::AsStored);
    TStoredImage stored;
    static_cast<vcl::TIconImageFacts&>(stored) = decoded;
    stored.Straight = std::move(decoded.Pixels);
    if (!stored.Alpha)
        MaskedAsStraight(stored, stored.Straight);
    return stored;
}

// The pixels of an image prepared for drawing, made straight, where that loses nothing: a
// masked image's. An alpha image's are premultiplied already; DecodeStoredImage gives its own.
inline TStoredImage StoredMaskedImage(const vcl::TIconImage& image)
{
    TStoredImage stored;
    static_cast<vcl::TIconImageFacts&>(stored) = image;
    const std::vector<uint32_t> straight = image.StraightArgb();
    stored.Straight.assign(straight.begin(), straight.end());
    return stored;
}

} // namespace AniCursors
