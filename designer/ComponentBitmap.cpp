/*
 * Turns the bitmap resource of a component class into a pixmap for the palette buttons and the
 * form's tiles. ComponentBitmap looks the resource up in the registering module and hands its
 * bytes to DecodeDib, which checks every size before it reads a pixel. A failed lookup or decode
 * ends in the drawn PlainBitmap, so callers always get a picture.
 */
#include "designer/ComponentBitmap.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Packages/Modules.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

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

// A bitmap resource as the resource compiler stores it: the header, the colour table and the
// rows bottom-up, uncompressed, of 1, 4 or 8 bits through the table or of 24 or 32 bits; null for
// anything else or anything that does not fit.
QImage DecodeDib(const uint8_t* data, size_t size)
{
    if (size < 40)
        return {};
    uint32_t headerSize = vcl::ReadLE32(data);
    int32_t width = vcl::ReadLES32(data + 4);
    int32_t height = vcl::ReadLES32(data + 8);
    uint16_t bitCount = vcl::ReadLE16(data + 14);
    uint32_t compression = vcl::ReadLE32(data + 16);
    uint32_t colours = vcl::ReadLE32(data + 32);
    bool topDown = height < 0;
    height = topDown ? -height : height;
    if (headerSize < 40 || headerSize > size || width <= 0 || height <= 0 || width > 256 || height > 256
        || compression != 0)
        return {};
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return {};
    // A count of zero, or one too large for the depth, means a full table: 4 bits give 16 entries,
    // 64 bytes.
    if (bitCount <= 8 && (colours == 0 || colours > (1u << bitCount)))
        colours = 1u << bitCount;
    if (bitCount > 8)
        colours = 0;
    size_t table = headerSize;
    // Rows are padded to whole 32-bit words: 9 pixels of 4 bits are 36 bits, so 8 bytes.
    size_t stride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
    size_t bits = table + size_t(colours) * 4;
    // The first test keeps the subtraction from wrapping; the division counts the whole rows that
    // fit.
    if (bits > size || (size - bits) / stride < static_cast<size_t>(height))
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + bits + stride * static_cast<size_t>(topDown ? y : height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bitCount <= 8) {
                int perByte = 8 / bitCount;
                uint8_t byte = row[x / perByte];
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0.
                int shift = (perByte - 1 - x % perByte) * bitCount;
                uint32_t index = (byte >> shift) & ((1u << bitCount) - 1);
                // An index past a short table takes its last entry, so the read stays inside the
                // checked bytes.
                const uint8_t* entry = data + table + static_cast<size_t>(std::min(index, colours - 1)) * 4;
                out[x] = qRgb(entry[2], entry[1], entry[0]);
            } else {
                const uint8_t* pixel = row + static_cast<size_t>(x) * (bitCount / 8);
                out[x] = qRgb(pixel[2], pixel[1], pixel[0]);
            }
        }
    }
    return image;
}

} // namespace

QPixmap ComponentBitmap(vcl::HMODULE module, const std::string& className)
{
    const vcl::TModule* libModule = vcl::FindModule(module);
    std::string name = className;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const vcl::TModuleResource* resource
        = libModule != nullptr ? vcl::FindResource(*libModule, name) : nullptr;
    if (resource == nullptr)
        return PlainBitmap();
    QImage image = DecodeDib(resource->Data, resource->Size);
    return image.isNull() ? PlainBitmap() : QPixmap::fromImage(image);
}

} // namespace designer
