#pragma once

// A cursor as the images of an Xcursor file: for every image size that the cursor's frames
// hold, every step in sequence order with its hotspot and its delay.

#include "ANICursorList/TANICursor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace anicursor {

struct TXcursorImage {
    // The nominal size the image is found under, and its own size.
    int Size = 0;
    int Width = 0;
    int Height = 0;
    int HotspotX = 0;
    int HotspotY = 0;
    uint32_t DelayMs = 0;
    // Premultiplied 0xAARRGGBB, rows top-down.
    std::vector<uint32_t> Pixels;
};

// The nominal sizes are the larger side of every image that decodes; under each, every step
// shows its frame's image nearest to that size. The delay is the step's rate at 1/60 s a jiffy,
// as the desktop animates a Windows cursor. A hotspot outside its image is moved to its edge.
// Raises vcl::Exception saying which step or frame cannot be made into images.
std::vector<TXcursorImage> XcursorImagesOf(const ANICursorList::TANICursor& cursor);

// Writes the images as an Xcursor file through libXcursor, whole or not at all.
void WriteXcursorFile(const std::string& fileName, const std::vector<TXcursorImage>& images);

} // namespace anicursor
