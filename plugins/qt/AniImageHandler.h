#pragma once

// Qt's image handler for animated cursors (.ani): every step of the file as one image of an
// animation, at the file's rates, read by the component's own reader and icon decoder.

#include <QImageIOHandler>
#include <QString>

#include <memory>

namespace AniCursors {

class AniCursorData;

class AniImageHandler final : public QImageIOHandler {
public:
    AniImageHandler();
    ~AniImageHandler() override;
    AniImageHandler(const AniImageHandler&) = delete;
    AniImageHandler& operator=(const AniImageHandler&) = delete;

    // True when the device's next bytes begin a RIFF file of form type ACON; reads nothing.
    static bool canRead(QIODevice* device);

    bool canRead() const override;
    bool read(QImage* image) override;

    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;
    bool supportsOption(ImageOption option) const override;

    bool jumpToNextImage() override;
    bool jumpToImage(int imageNumber) override;
    int loopCount() const override;
    int imageCount() const override;
    int nextImageDelay() const override;
    int currentImageNumber() const override;

private:
    bool Load() const;

    mutable std::unique_ptr<AniCursorData> FData;
    mutable bool FLoaded = false;
    mutable QString FError;
    QSize FScaledSize;
    int FCurrent = 0;
    int FNext = 0;
};

} // namespace AniCursors
