#include "plugins/qt/AniImageHandler.h"

#include "ANICursorList/TANICursor.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/IconImages.h"
#include "platform/Graphics/PixelOps.h"
#include "platform/Graphics/TIcon.h"
#include "plugins/StoredImage.h"

#include <QIODevice>
#include <QImage>
#include <QLoggingCategory>
#include <QStringList>
#include <QVariant>

#include <climits>
#include <cstring>
#include <exception>
#include <vector>

Q_LOGGING_CATEGORY(AniImageFormat, "anicursors.imageformats.ani", QtWarningMsg)

namespace AniCursors {

namespace {

struct FrameImages {
    int64_t Offset = 0;
    int64_t Size = 0;
    vcl::TIconDirectory Directory;
    // The frame's bytes with the low byte of its type field set to 1, for a frame whose type
    // field says neither icon nor cursor: the component reads every frame as an icon, and so
    // does the plugin then. Empty for every other frame.
    std::vector<uint8_t> AsIcon;
    int Drawn = 0;
    // The drawn image with the file's own values, decoded once while the pixels held stay
    // within the budget.
    std::shared_ptr<const TStoredImage> Decoded;
};

QString Text(const std::string& text)
{
    return QString::fromStdString(vcl::AnsiToUtf8(text));
}

} // namespace

class AniCursorData {
public:
    std::vector<uint8_t> Bytes;
    std::vector<FrameImages> Frames;
    std::vector<int32_t> Sequence;
    std::vector<int32_t> Rates;
    int Steps = 0;
    QString Title;
    QString Author;
    int64_t Budget = 0;
    int64_t Held = 0;
};

namespace {

constexpr char RiffId[] = "RIFF";
constexpr char AconId[] = "ACON";

// The image at index of a frame, decoded by the icon decoder with the file's own values; none,
// with the reason, where it does not decode.
std::shared_ptr<const TStoredImage> DecodeImage(
    const AniCursorData& data, const FrameImages& frame, int index, QString& error)
{
    try {
        const uint8_t* bytes = frame.AsIcon.empty() ? data.Bytes.data() + frame.Offset : frame.AsIcon.data();
        return std::make_shared<const TStoredImage>(
            DecodeStoredImage(frame.Directory, bytes, static_cast<size_t>(frame.Size), index));
    } catch (const std::exception& failure) {
        error = QStringLiteral("image %1 of the frame cannot be decoded: %2")
                    .arg(index)
                    .arg(Text(failure.what()));
        return nullptr;
    }
}

// The image of the frame nearest to size x size, as drawing at that size chooses it, with the
// file's own values. Every image is decoded once, in that form, to learn its size and bit count.
std::shared_ptr<const TStoredImage> NearestImage(
    const AniCursorData& data, const FrameImages& frame, QSize size, QString& error)
{
    vcl::TIconImageSet set;
    set.Type = frame.Directory.Type;
    set.Drawn = frame.Drawn;
    set.Images.resize(frame.Directory.Entries.size());
    std::vector<std::shared_ptr<const TStoredImage>> decoded(set.Images.size());
    int64_t left = data.Budget;
    for (size_t i = 0; i < set.Images.size(); ++i) {
        vcl::TIconImageEntry& entry = set.Images[i];
        entry.Index = static_cast<int>(i);
        if (left < 0)
            continue;
        QString why;
        decoded[i] = DecodeImage(data, frame, entry.Index, why);
        if (!decoded[i])
            continue;
        // The choice looks at what the image is, not at its pixels, which stay in decoded.
        auto facts = std::make_unique<vcl::TIconImage>();
        static_cast<vcl::TIconImageFacts&>(*facts) = *decoded[i];
        entry.Image = std::move(facts);
        entry.Width = decoded[i]->Width;
        entry.Height = decoded[i]->Height;
        entry.BitCount = decoded[i]->BitCount;
        left -= int64_t { entry.Width } * entry.Height;
    }
    int index = vcl::NearestIconImage(set, (size.width() + size.height()) / 2);
    if (index < 0) {
        error = QStringLiteral("no image of the frame can be decoded");
        return nullptr;
    }
    return decoded[static_cast<size_t>(index)];
}

// The source column (or row) of pixel at of a line of to pixels made from a line of from by
// nearest neighbour: the stored pixel under its centre.
int NearestSource(int at, int to, int from)
{
    return static_cast<int>((int64_t { 2 } * at + 1) * from / (int64_t { 2 } * to));
}

// The image's pixels as Qt holds them in format, at size: straight, the file's own values, or
// premultiplied from them as the decoder premultiplies (the decoder's own values). A size that
// the image does not have takes its pixels by nearest neighbour, none mixed, so that every
// pixel given is one the file stores. A masked image's pixels are opaque or 0 either way.
QImage ToQImage(const TStoredImage& image, QImage::Format format, QSize size)
{
    QImage out(size, format);
    if (out.isNull())
        return out;
    const bool premultiplied = format == QImage::Format_ARGB32_Premultiplied;
    const auto width = static_cast<size_t>(image.Width);
    std::vector<uint32_t> scaled;
    if (size.width() != image.Width)
        scaled.resize(static_cast<size_t>(size.width()));
    for (int y = 0; y < size.height(); ++y) {
        const int from = size.height() == image.Height ? y : NearestSource(y, size.height(), image.Height);
        const uint32_t* row = image.Straight.data() + static_cast<size_t>(from) * width;
        if (!scaled.empty()) {
            for (int x = 0; x < size.width(); ++x)
                scaled[static_cast<size_t>(x)] = row[NearestSource(x, size.width(), image.Width)];
            row = scaled.data();
        }
        auto* line = reinterpret_cast<uint32_t*>(out.scanLine(y));
        if (premultiplied)
            vcl::pixel::Premultiply(row, line, static_cast<size_t>(size.width()));
        else
            std::memcpy(line, row, static_cast<size_t>(size.width()) * sizeof(uint32_t));
    }
    return out;
}

// The format a read gives: what the caller's image holds, where it is one of the two, else what
// the handler was told.
QImage::Format FormatToGive(const QImage* image, QImage::Format told)
{
    if (image != nullptr && !image->isNull()
        && (image->format() == QImage::Format_ARGB32
            || image->format() == QImage::Format_ARGB32_Premultiplied))
        return image->format();
    return told;
}

} // namespace

AniImageHandler::AniImageHandler() = default;
AniImageHandler::~AniImageHandler() = default;

bool AniImageHandler::canRead(QIODevice* device)
{
    if (device == nullptr)
        return false;
    QByteArray head = device->peek(12);
    return head.size() == 12 && std::memcmp(head.constData(), RiffId, 4) == 0
        && std::memcmp(head.constData() + 8, AconId, 4) == 0;
}

bool AniImageHandler::canReadCursorFile(QIODevice* device)
{
    if (device == nullptr)
        return false;
    QByteArray head = device->peek(6);
    if (head.size() != 6)
        return false;
    auto byte = [&head](int at) { return static_cast<uint8_t>(head.at(at)); };
    const int type = byte(2) | (byte(3) << 8);
    const int count = byte(4) | (byte(5) << 8);
    return byte(0) == 0 && byte(1) == 0 && (type == 1 || type == 2) && count > 0;
}

bool AniImageHandler::StaticFile() const
{
    return format() == "cur";
}

bool AniImageHandler::canRead() const
{
    if (FLoaded)
        return FData != nullptr && FNext < FData->Steps;
    if (StaticFile())
        return canReadCursorFile(device());
    if (!canRead(device()))
        return false;
    setFormat("ani");
    return true;
}

bool AniImageHandler::Load() const
{
    if (FLoaded)
        return FData != nullptr;
    FLoaded = true;
    QIODevice* source = device();
    if (source == nullptr) {
        FError = QStringLiteral("no device to read the cursor from");
        return false;
    }
    // Read in pieces, so that what is held grows with what the device gives, never past the
    // longest file a cursor holds.
    constexpr qint64 Piece = qint64 { 1 } << 20;
    const qint64 most = ANICursorList::TANICursor::MaxFileSize;
    QByteArray bytes;
    bool tooLong = !source->isSequential() && source->size() - source->pos() > most;
    while (!tooLong) {
        QByteArray piece = source->read(Piece);
        if (piece.isEmpty())
            break;
        tooLong = bytes.size() + piece.size() > most;
        if (!tooLong)
            bytes += piece;
    }
    if (tooLong) {
        FError = QStringLiteral("the file is longer than the %1 bytes a cursor may hold").arg(most);
        qCWarning(AniImageFormat, "%s", qPrintable(FError));
        return false;
    }
    auto data = std::make_unique<AniCursorData>();
    data->Bytes.assign(bytes.constBegin(), bytes.constEnd());
    bytes.clear();
    bool loaded = false;
    try {
        loaded = StaticFile() ? LoadCursorFile(data) : LoadAnimation(data);
    } catch (const std::exception& failure) {
        FError = QStringLiteral("Error reading cursor file: %1").arg(Text(failure.what()));
        loaded = false;
    }
    if (!loaded) {
        qCWarning(AniImageFormat, "%s", qPrintable(FError));
        return false;
    }
    FData = std::move(data);
    return true;
}

// The whole file through the component's reader, which tells no one of a refusal: the
// refusal is this handler's error, with the reader's reason.
bool AniImageHandler::LoadAnimation(std::unique_ptr<AniCursorData>& data) const
{
    ANICursorList::TANICursor cursor { ANICursorList::TANICursor::TForReading {} };
    ANICursorList::TANIReadReport report;
    cursor.LoadData(data->Bytes.data(), static_cast<int64_t>(data->Bytes.size()));
    try {
        cursor.ReadFields(&report);
    } catch (const std::exception& failure) {
        FError = QStringLiteral("Error reading cursor file: %1")
                     .arg(!report.Reason.empty() ? Text(report.Reason) : Text(failure.what()));
        return false;
    }
    data->Steps = cursor.GetStepCount();
    data->Sequence = cursor.Sequence();
    data->Rates = cursor.Rates();
    data->Title = Text(cursor.GetTitle());
    data->Author = Text(cursor.GetAuthor());
    data->Budget = ANICursorList::TANICursor::PixelBudget(cursor.DataSize());
    for (const ANICursorList::TANIReadReport::TFrameBytes& bytesOfFrame : report.Frames) {
        FrameImages frame;
        frame.Offset = bytesOfFrame.Offset;
        frame.Size = bytesOfFrame.Size;
        const uint8_t* at = data->Bytes.data() + frame.Offset;
        const auto size = static_cast<size_t>(frame.Size);
        // A cursor's frames keep their hotspots; a frame of another type field is read as the
        // component reads it, as an icon.
        try {
            frame.Directory = vcl::ReadIconDirectory(at, size);
        } catch (const vcl::EInvalidGraphic&) {
            frame.Directory = vcl::ReadIconDirectory(at, size, vcl::TIconTypeField::LowByteAsIcon);
            frame.AsIcon.assign(at, at + size);
            frame.AsIcon[vcl::IconTypeLowByte] = 1;
            at = frame.AsIcon.data();
        }
        frame.Drawn = vcl::SelectIconEntry(frame.Directory, at, size);
        data->Frames.push_back(std::move(frame));
    }
    if (data->Steps <= 0) {
        FError = QStringLiteral("the cursor has no steps (its header says %1)").arg(data->Steps);
        return false;
    }
    return true;
}

// A cursor or icon file is one frame of one step; the image that drawing chooses is decoded
// at once, so that a file whose image does not decode is refused with the decoder's reason.
bool AniImageHandler::LoadCursorFile(std::unique_ptr<AniCursorData>& data) const
{
    FrameImages frame;
    frame.Size = static_cast<int64_t>(data->Bytes.size());
    frame.Directory = vcl::ReadIconDirectory(data->Bytes.data(), data->Bytes.size());
    frame.Drawn = vcl::SelectIconEntry(frame.Directory, data->Bytes.data(), data->Bytes.size());
    QString why;
    frame.Decoded = DecodeImage(*data, frame, frame.Drawn, why);
    if (!frame.Decoded) {
        FError = QStringLiteral("Error reading cursor file: %1").arg(why);
        return false;
    }
    data->Budget = ANICursorList::TANICursor::PixelBudget(frame.Size);
    data->Held = int64_t { frame.Decoded->Width } * frame.Decoded->Height;
    data->Frames.push_back(std::move(frame));
    data->Steps = 1;
    data->Sequence = { 0 };
    data->Rates = { 0 };
    return true;
}

bool AniImageHandler::read(QImage* image)
{
    // Nothing may unwind into the host program's image loading: memory that runs out while a
    // step is made is a failed read.
    try {
        return ReadStep(image);
    } catch (const std::exception& failure) {
        FError = QStringLiteral("step %1 cannot be made: %2").arg(FNext).arg(Text(failure.what()));
        qCWarning(AniImageFormat, "%s", qPrintable(FError));
        return false;
    }
}

bool AniImageHandler::ReadStep(QImage* image)
{
    if (!Load())
        return false;
    AniCursorData& data = *FData;
    int step = FNext;
    if (step < 0 || step >= data.Steps) {
        FError = QStringLiteral("step %1 is past the cursor's %2 steps").arg(step).arg(data.Steps);
        return false;
    }
    int frameIndex
        = step < static_cast<int>(data.Sequence.size()) ? data.Sequence[static_cast<size_t>(step)] : -1;
    if (frameIndex < 0 || frameIndex >= static_cast<int>(data.Frames.size())) {
        FError = QStringLiteral("step %1 shows frame %2, but the cursor has %3 frames")
                     .arg(step)
                     .arg(frameIndex)
                     .arg(data.Frames.size());
        qCWarning(AniImageFormat, "%s", qPrintable(FError));
        return false;
    }
    FrameImages& frame = data.Frames[static_cast<size_t>(frameIndex)];
    std::shared_ptr<const TStoredImage> decoded;
    QString why;
    const bool scaled = FScaledSize.isValid() && !FScaledSize.isEmpty();
    if (scaled) {
        decoded = NearestImage(data, frame, FScaledSize, why);
    } else if (frame.Decoded) {
        decoded = frame.Decoded;
    } else {
        decoded = DecodeImage(data, frame, frame.Drawn, why);
        if (decoded) {
            int64_t pixels = int64_t { decoded->Width } * decoded->Height;
            if (data.Held + pixels <= data.Budget) {
                frame.Decoded = decoded;
                data.Held += pixels;
            }
        }
    }
    if (!decoded) {
        FError = why;
        qCWarning(AniImageFormat, "%s", qPrintable(FError));
        return false;
    }
    // A size that no stored image has is made from the nearest by taking its pixels as they
    // are, none mixed: the hotspot moves with them.
    const QSize stored(decoded->Width, decoded->Height);
    const QSize size = scaled ? FScaledSize : stored;
    QImage result = ToQImage(*decoded, FormatToGive(image, FImageFormat), size);
    if (result.isNull()) {
        FError = QStringLiteral("no memory for an image of %1 x %2").arg(size.width()).arg(size.height());
        return false;
    }
    int hotspotX = decoded->HotspotX;
    int hotspotY = decoded->HotspotY;
    if (size != stored) {
        hotspotX = static_cast<int>(int64_t { hotspotX } * size.width() / stored.width());
        hotspotY = static_cast<int>(int64_t { hotspotY } * size.height() / stored.height());
    }
    result.setText(QStringLiteral("HotspotX"), QString::number(hotspotX));
    result.setText(QStringLiteral("HotspotY"), QString::number(hotspotY));
    *image = result;
    FShown = step;
    FNext = step + 1;
    FError.clear();
    return true;
}

QVariant AniImageHandler::option(ImageOption option) const
{
    switch (option) {
    case Size: {
        if (!Load())
            return {};
        int step = FNext < FData->Steps ? FNext : FShown;
        int frameIndex = step < static_cast<int>(FData->Sequence.size())
            ? FData->Sequence[static_cast<size_t>(step)]
            : -1;
        if (frameIndex < 0 || frameIndex >= static_cast<int>(FData->Frames.size()))
            return {};
        const FrameImages& frame = FData->Frames[static_cast<size_t>(frameIndex)];
        const vcl::TIconDirEntry& entry = frame.Directory.Entries[static_cast<size_t>(frame.Drawn)];
        if (frame.Decoded)
            return QSize(frame.Decoded->Width, frame.Decoded->Height);
        return QSize(entry.Width, entry.Height);
    }
    case ScaledSize:
        return FScaledSize;
    case Animation:
        return !StaticFile();
    case ImageFormat:
        return FImageFormat;
    case Description:
        return DescriptionText();
    default:
        return {};
    }
}

// The texts that QImageReader::text gives by key: the file's title and author, the hotspot of
// the first step's image, and the reason of a refusal.
QString AniImageHandler::DescriptionText() const
{
    QStringList texts;
    if (Load()) {
        if (!FData->Title.isEmpty())
            texts << QStringLiteral("Title: %1").arg(FData->Title);
        if (!FData->Author.isEmpty())
            texts << QStringLiteral("Author: %1").arg(FData->Author);
        const int firstFrame = FData->Sequence.empty() ? -1 : FData->Sequence.front();
        if (firstFrame >= 0 && firstFrame < static_cast<int>(FData->Frames.size())
            && FData->Frames[static_cast<size_t>(firstFrame)].Directory.Type == 2) {
            const FrameImages& first = FData->Frames[static_cast<size_t>(firstFrame)];
            const vcl::TIconDirEntry& entry = first.Directory.Entries[static_cast<size_t>(first.Drawn)];
            texts << QStringLiteral("HotspotX: %1").arg(entry.HotspotX);
            texts << QStringLiteral("HotspotY: %1").arg(entry.HotspotY);
        }
    }
    if (!FError.isEmpty())
        texts << QStringLiteral("Error: %1").arg(FError);
    return texts.join(QStringLiteral("\n\n"));
}

void AniImageHandler::setOption(ImageOption option, const QVariant& value)
{
    if (option == ScaledSize)
        FScaledSize = value.toSize();
    if (option == ImageFormat) {
        auto format = static_cast<QImage::Format>(value.toInt());
        if (format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied)
            FImageFormat = format;
    }
}

bool AniImageHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize || option == Animation || option == ImageFormat
        || option == Description;
}

bool AniImageHandler::jumpToNextImage()
{
    return jumpToImage(FNext);
}

bool AniImageHandler::jumpToImage(int imageNumber)
{
    if (!Load() || imageNumber < 0 || imageNumber >= FData->Steps)
        return false;
    FNext = imageNumber;
    FShown = imageNumber;
    return true;
}

int AniImageHandler::loopCount() const
{
    return StaticFile() ? 0 : -1;
}

int AniImageHandler::imageCount() const
{
    return Load() ? FData->Steps : 0;
}

int AniImageHandler::nextImageDelay() const
{
    if (!Load() || StaticFile() || FShown >= static_cast<int>(FData->Rates.size()))
        return 0;
    // A rate counts jiffies of 1/60 s, read unsigned as the system's loader reads it.
    uint64_t jiffies = static_cast<uint32_t>(FData->Rates[static_cast<size_t>(FShown)]);
    uint64_t milliseconds = jiffies * 1000 / 60;
    return milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

int AniImageHandler::currentImageNumber() const
{
    return FNext;
}

} // namespace AniCursors
