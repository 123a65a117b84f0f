#pragma once

// Xcursor images made into a Windows cursor: a .cur file when every nominal size holds one
// image, else an animated .ani whose every frame is an icon of all the nominal sizes. Images
// are 32-bit with straight alpha, as Windows wants them, each with its own hotspot.

#include "tools/anicursor/formats/XcursorFile.h"

#include <cstdint>
#include <vector>

namespace anicursor {

// The largest side that an image of a Windows cursor may have (its directory says 0 for 256).
constexpr int MaxWindowsCursorSide = 256;

// The most steps an animated cursor has that the component's reader takes.
constexpr size_t MaxWindowsCursorSteps = 65535;

struct TWindowsCursor {
    bool Animated = false;
    std::vector<uint8_t> Bytes;
    const char* Extension() const { return Animated ? ".ani" : ".cur"; }
};

// A delay in milliseconds as a Windows rate: jiffies of 1/60 s, rounded to the nearest, at
// least 1 (Windows takes a rate of 0 as none given).
int32_t JiffiesOf(uint32_t milliseconds);

// Straight 0xAARRGGBB of a premultiplied pixel: each channel c * 255 / a, rounded, at most
// 255; a clear pixel is black.
uint32_t StraightPixel(uint32_t premultiplied);

// The cursor of the images. Under each nominal size the images are the steps in order; every
// size must have as many. A step's rate is the delay of its image under the nominal size nearest
// 32 (the size Windows shows first). Steps that show the same pictures at every size share one
// frame, and a "seq " entry is written only where a frame is shown more than once. Raises
// vcl::Exception saying why the images make no Windows cursor: an image larger than 256 x 256,
// sizes of different step counts, more than MaxWindowsCursorSteps steps, no image at all.
TWindowsCursor WindowsCursorOf(const TXcursorImages& images);

} // namespace anicursor
