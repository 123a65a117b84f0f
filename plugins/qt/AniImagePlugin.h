#pragma once

// The image-format plugin that gives every Qt program animated cursors (.ani) and cursor files
// (.cur), read as the component reads them.

#include <QImageIOPlugin>

namespace AniCursors {

class AniImagePlugin final : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "ani.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;

private:
    // "ani" or "cur" by the device's next bytes; empty for anything else.
    static QByteArray ContentFormat(QIODevice* device);
};

} // namespace AniCursors
