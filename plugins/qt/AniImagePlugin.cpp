#include "plugins/qt/AniImagePlugin.h"

#include "plugins/qt/AniImageHandler.h"

namespace AniCursors {

QImageIOPlugin::Capabilities AniImagePlugin::capabilities(QIODevice* device, const QByteArray& format) const
{
    if (format == "ani")
        return CanRead;
    if (!format.isEmpty() || device == nullptr || !device->isOpen() || !device->isReadable())
        return {};
    return AniImageHandler::canRead(device) ? CanRead : Capabilities();
}

QImageIOHandler* AniImagePlugin::create(QIODevice* device, const QByteArray& format) const
{
    auto* handler = new AniImageHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("ani") : format);
    return handler;
}

} // namespace AniCursors
