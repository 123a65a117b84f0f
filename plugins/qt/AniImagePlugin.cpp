#include "plugins/qt/AniImagePlugin.h"

#include "plugins/qt/AniImageHandler.h"

namespace AniCursors {

// Asked for a format, the plugin takes "ani" and "cur" at their word, as Qt's own plugins do.
// Asked what some bytes are, it claims animated cursors and cursor files (type 2), not icons,
// which stay with Qt's own reader.
QImageIOPlugin::Capabilities AniImagePlugin::capabilities(QIODevice* device, const QByteArray& format) const
{
    if (format == "ani" || format == "cur")
        return CanRead;
    if (!format.isEmpty() || device == nullptr || !device->isOpen() || !device->isReadable())
        return {};
    return ContentFormat(device).isEmpty() ? Capabilities() : CanRead;
}

QImageIOHandler* AniImagePlugin::create(QIODevice* device, const QByteArray& format) const
{
    auto* handler = new AniImageHandler;
    handler->setDevice(device);
    QByteArray chosen = format;
    if (chosen.isEmpty())
        chosen = ContentFormat(device);
    handler->setFormat(chosen.isEmpty() ? QByteArray("ani") : chosen);
    return handler;
}

QByteArray AniImagePlugin::ContentFormat(QIODevice* device)
{
    if (AniImageHandler::canRead(device))
        return "ani";
    if (device != nullptr && AniImageHandler::canReadCursorFile(device) && device->peek(3).endsWith('\x02'))
        return "cur";
    return {};
}

} // namespace AniCursors
