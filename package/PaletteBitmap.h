#pragma once

// The palette picture of TANICursorList: 24 x 24 pixels in the standard 16 colours, several
// overlapping arrow pointers in different colours on a silver background, as a device-independent
// bitmap (header, palette, rows bottom-up) the way a bitmap resource holds it.

#include <cstdint>
#include <vector>

namespace Pellmoor {

constexpr int PaletteBitmapSize = 24;

// The standard 16-colour palette, 0x00RRGGBB, in index order.
extern const uint32_t StandardPalette[16];

enum class TBitmapStyle { Package, Alternate };

// The palette indexes of the picture, rows top-down. Alternate draws the pointers in other
// colours, for a resource library that replaces the package's own picture.
std::vector<uint8_t> PaletteBitmapIndexes(TBitmapStyle style);
std::vector<uint8_t> EncodeDib4(int width, int height, const std::vector<uint8_t>& indexes);

} // namespace Pellmoor
