// The Qt image-format plugin on arbitrary bytes, as any Qt program reaches it: QImageReader
// over a buffer, told "ani" and then "cur", counting, reading the first steps and jumping to
// the last. The plugin is found as Qt finds plugins, in the build's plugins folder.
#include "fuzz/FuzzOutcome.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_PLUGIN_PATH", ANI_QT_PLUGIN_PATH);
    // A refusal is logged by the plugin; thousands a second say nothing a fuzzer needs.
    qputenv("QT_LOGGING_RULES", "anicursors.imageformats.ani.warning=false");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return fuzz::Refused();
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bool accepted = false;
    for (const char* format : { "ani", "cur" }) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        const int count = reader.imageCount();
        QImage image;
        for (int step = 0; step < std::min(count, 4); ++step) {
            QImage premultiplied(1, 1, QImage::Format_ARGB32_Premultiplied);
            if (!reader.read(step % 2 == 0 ? &image : &premultiplied))
                break;
            accepted = true;
            (void)reader.nextImageDelay();
        }
        if (count > 1 && reader.jumpToImage(count - 1))
            reader.read(&image);
        (void)reader.text(QStringLiteral("Title"));
    }
    return accepted ? fuzz::Accepted() : fuzz::Refused();
}
