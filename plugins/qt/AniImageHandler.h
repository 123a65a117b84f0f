#pragma once

// Qt's image handler for cursors: an animated cursor (.ani) as the images of an animation, one
// for every step at the file's rates, and a static cursor or icon file (.cur, format "cur") as
// one image, both read by the component's own reader and icon decoder. A read installs
// nothing and changes nothing outside the handler: it runs inside any program that opens an
// image.

#include <QImage>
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
    // True when the device's next bytes begin an icon directory of a cursor (type 2) or an
    // icon (type 1) with at least one image; reads nothing.
    static bool canReadCursorFile(QIODevice* device);

    bool canRead() const override;
    // Step k's image, then k + 1's: straight ARGB holding the values the file stores, unless
    // the premultiplied format was asked (the ImageFormat option, or image given holding
    // Format_ARGB32_Premultiplied), which holds the decoder's premultiplied values. The
    // image's texts "HotspotX" and "HotspotY" give its hotspot.
    bool read(QImage* image) override;

    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;
    bool supportsOption(ImageOption option) const override;

    // As Qt's other readers of animated cursors count: currentImageNumber is the step that the
    // next read gives (0 before the first), nextImageDelay the delay of the step read last, or
    // of the step jumped to.
    bool jumpToNextImage() override;
    bool jumpToImage(int imageNumber) override;
    int loopCount() const override;
    int imageCount() const override;
    int nextImageDelay() const override;
    int currentImageNumber() const override;

    // Why the last load or read failed; empty after one that succeeded.
    const QString& errorText() const { return FError; }

private:
    bool Load() const;
    bool LoadAnimation(std::unique_ptr<AniCursorData>& data) const;
    bool LoadCursorFile(std::unique_ptr<AniCursorData>& data) const;
    bool StaticFile() const;
    bool ReadStep(QImage* image);
    QString DescriptionText() const;

    mutable std::unique_ptr<AniCursorData> FData;
    mutable bool FLoaded = false;
    mutable QString FError;
    QSize FScaledSize;
    QImage::Format FImageFormat = QImage::Format_ARGB32;
    // The step whose delay nextImageDelay gives, and the step the next read gives.
    int FShown = 0;
    int FNext = 0;
};

} // namespace AniCursors
