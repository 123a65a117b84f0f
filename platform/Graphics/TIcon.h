#pragma once

#include "platform/Classes/TObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vcl {

class TStream;

// One image of an ICO/CUR file, decoded (IconDirectory.h and its decoders) and prepared once
// at load time in the forms that drawing needs, so that every draw is a table lookup or two
// logical operations per pixel. Nothing of a drawing is kept here: every draw computes its
// picture afresh.
struct TIconImage {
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

    // Width x Height pixels, rows top-down.
    // Alpha images: premultiplied 0xAARRGGBB, each channel (c * a + 127) / 255.
    // Masked images: 0xFF000000 | the XOR colour.
    std::vector<uint32_t> Colors;
    // Masked images only: 0x00FFFFFF where the AND bit is 1 (the background shows through),
    // 0 where it is 0, so that a pixel drawn over d is (d & Mask) ^ Colors.
    std::vector<uint32_t> Mask;
    // Alpha images only: the pixels as decoded, 0xAARRGGBB, not premultiplied.
    std::vector<uint32_t> Straight;

    // Unpremultiplied 0xAARRGGBB pixels, rows top-down, for handing to a window system as a
    // cursor picture: alpha images as they are; masked images opaque XOR colour where the AND
    // bit is 0, transparent where it is 1 and the colour is black, and opaque black where the
    // AND bit is 1 and the colour is not (an inverting pixel, which a picture cannot show).
    std::vector<uint32_t> StraightArgb() const;
    // True when pixel (x, y) leaves the background as it is (AND bit 1 with black, or alpha 0).
    bool Transparent(int x, int y) const;

    // Alpha images only: the pixels taken eight at a time, in row order (the last eight may
    // overlap the group before), each group listed by its first pixel under what drawing over
    // a brush does with it: first the groups all clear (the brush), then those all opaque
    // (their colours), then the rest (a blend). Empty when the image has fewer than eight
    // pixels.
    std::vector<uint32_t> Groups;
    size_t ClearGroups = 0;
    size_t OpaqueGroups = 0;
};

using HICON = const TIconImage*;

// Decodes the selected image (or the one at index) of the bytes of an .ico or .cur file and
// prepares it for drawing. Raises EInvalidGraphic saying what was wrong; allocates only after
// every size was checked.
std::unique_ptr<TIconImage> DecodeIconImage(const uint8_t* data, size_t size);
std::unique_ptr<TIconImage> DecodeIconImage(const uint8_t* data, size_t size, int index);

// An icon: one image chosen from an ICO/CUR file image and decoded (see IconDirectory.h).
// LoadFromStream reads from the stream's position to its end and raises EInvalidGraphic,
// saying why, on an image it cannot decode; the icon is then left as it was.
class TIcon : public TObject {
public:
    TIcon();
    ~TIcon() override;
    std::string ClassName() const override { return "TIcon"; }

    void LoadFromStream(TStream* stream);
    int Width() const;
    int Height() const;
    HICON Handle() const { return FImage.get(); }
    bool Empty() const { return !FImage; }

private:
    std::unique_ptr<TIconImage> FImage;
};

} // namespace vcl
