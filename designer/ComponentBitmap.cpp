#include "designer/ComponentBitmap.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/BmpCodec.h"
#include "platform/Packages/Modules.h"

#include <QImage>
#include <QPainter>

#include <cstring>

namespace designer {

namespace {

QPixmap PlainBitmap()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(4, 4, 15, 15);
    return pixmap;
}

// The largest palette picture shown; a palette button holds 24 x 24.
constexpr int MaxPaletteBitmapDimension = 256;

// A bitmap resource as the resource compiler stores it (the header, the colour table and the
// rows, uncompressed, of 1, 4 or 8 bits through the table or of 24 or 32 bits); null when the
// platform's bitmap decoder refuses it.
QImage DecodeBitmapResource(const uint8_t* data, size_t size)
{
    vcl::TBmpPixels bitmap;
    try {
        bitmap = vcl::DecodePackedDib(data, size, MaxPaletteBitmapDimension);
    } catch (const vcl::EInvalidGraphic&) {
        return {};
    }
    QImage image(bitmap.Width, bitmap.Height, QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height; ++y)
        std::memcpy(image.scanLine(y), bitmap.Pixels.data() + size_t(y) * size_t(bitmap.Width),
            size_t(bitmap.Width) * sizeof(uint32_t));
    return image;
}

} // namespace

QPixmap ComponentBitmap(vcl::HMODULE module, const std::string& className)
{
    const vcl::TModule* libModule = vcl::FindModule(module);
    const vcl::TModuleResource* resource
        = libModule != nullptr ? vcl::FindResource(*libModule, vcl::UpperCase(className)) : nullptr;
    if (resource == nullptr)
        return PlainBitmap();
    QImage image = DecodeBitmapResource(resource->Data, resource->Size);
    return image.isNull() ? PlainBitmap() : QPixmap::fromImage(image);
}

} // namespace designer
