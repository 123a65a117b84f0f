#pragma once

// How DrawIconEx puts an icon image on a device context: the picture of cx x cy pixels, the
// image scaled to it by nearest neighbour, computed afresh for the part of it that lies inside
// the device context, by the general path or by a fast path that gives the same pixels
// (IconComposition.h). Internal to the platform.

#include "platform/Graphics/DeviceContext.h"

#include <cstdint>

namespace vcl {

struct TIconImage;

enum class TIconComposition {
    OverBrush, // mask and image, or an alpha image, over an opaque brush colour
    OverSurface, // the same over what the device context already shows
    ImageOnly, // the colours as they are, the mask left out
    MaskOnly, // white where the background would show, black elsewhere
};

// Draws icon at (x, y) as a cx x cy picture (both positive); brush is the brush colour of
// OverBrush. Returns false, drawing nothing, when OverSurface meets a device context that
// cannot be read back.
bool ComposeIcon(TDeviceContext& dc, const TIconImage& icon, int x, int y, int cx, int cy,
    TIconComposition composition, uint32_t brush);

} // namespace vcl
