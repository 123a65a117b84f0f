/*
 * Recognises a PNG among an icon's images by its signature and decodes it through DecodePng,
 * rewording EInvalidGraphic as an icon error.
 */
#include "platform/Graphics/PngFrame.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/PngCodec.h"

#include <cstring>

namespace vcl {

namespace {

constexpr uint8_t PngSignature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };

} // namespace

bool IsPngImage(const uint8_t* data, size_t size)
{
    return size >= sizeof PngSignature && std::memcmp(data, PngSignature, sizeof PngSignature) == 0;
}

TDecodedIcon DecodePngFrame(const uint8_t* data, size_t size)
{
    TPngPixels png;
    try {
        png = DecodePng(data, size, MaxIconDimension);
    } catch (const EInvalidGraphic& error) {
        InvalidIconImage(error.Message());
    }
    CheckIconDimensions(png.Width, png.Height, "PNG");
    TDecodedIcon image;
    image.Width = png.Width;
    image.Height = png.Height;
    image.BitCount = 32;
    image.Png = true;
    // Set for each PNG, even one without transparency, since DecodePng gives 0xAARRGGBB whatever
    // the file had; the colours are not premultiplied yet.
    image.Alpha = true;
    image.Pixels = std::move(png.Argb);
    return image;
}

} // namespace vcl
