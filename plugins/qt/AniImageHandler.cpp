#include "plugins/qt/AniImageHandler.h"

#include "ANICursorList/TANICursor.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/IconImages.h"
#include "platform/Graphics/TIcon.h"
#include "platform/headless/HeadlessWidgetset.h"

#include <QIODevice>
#include <QImage>
#include <QLoggingCategory>
#include <QVariant>

#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(AniImageFormat, "anicursors.imageformats.ani", QtWarningMsg)

namespace AniCursors {

namespace {

// A cursor is read by the component's reader, whose cursors own a timer and report a failed
// read to the user: both want a window-system backend. Where the program has none, a headless
// one serves the read and goes with it, its messages held; one read at a time, since the
// backend is the process's own.
class ReaderScope {
public:
    ReaderScope()
        : FLock(Mutex())
    {
        if (vcl::InstalledWidgetset() == nullptr) {
            vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
            vcl::Widgetset().SetUnattended([](const std::string&) {});
            FInstalled = true;
        }
    }
    ~ReaderScope()
    {
        if (FInstalled)
            vcl::SetWidgetset(nullptr);
    }
    ReaderScope(const ReaderScope&) = delete;
    ReaderScope& operator=(const ReaderScope&) = delete;

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    std::lock_guard<std::mutex> FLock;
    bool FInstalled = false;
};

struct FrameImages {
    int64_t Offset = 0;
    int64_t Size = 0;
    vcl::TIconDirectory Directory;
    int Drawn = 0;
    // The drawn image, decoded once while the pixels held stay within the budget.
    std::shared_ptr<const vcl::TIconImage> Decoded;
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

// The image at index of a frame, decoded by the icon decoder; none, with the reason, where it
// does not decode.
std::shared_ptr<const vcl::TIconImage> DecodeImage(
    const AniCursorData& data, const FrameImages& frame, int index, QString& error)
{
    try {
        return vcl::DecodeIconImage(data.Bytes.data() + frame.Offset, static_cast<size_t>(frame.Size), index);
    } catch (const std::exception& failure) {
        error = QStringLiteral("image %1 of the frame cannot be decoded: %2")
                    .arg(index)
                    .arg(Text(failure.what()));
        return nullptr;
    }
}

// The image of the frame nearest to size x size, as drawing at that size chooses it.
std::shared_ptr<const vcl::TIconImage> NearestImage(
    const AniCursorData& data, const FrameImages& frame, QSize size, QString& error)
{
    vcl::TIconImageSet set;
    set.Type = frame.Directory.Type;
    set.Drawn = frame.Drawn;
    set.Images.resize(frame.Directory.Entries.size());
    int64_t left = data.Budget;
    for (size_t i = 0; i < set.Images.size(); ++i) {
        vcl::TIconImageEntry& entry = set.Images[i];
        entry.Index = static_cast<int>(i);
        if (left < 0)
            continue;
        try {
            entry.Image = vcl::DecodeIconImage(
                data.Bytes.data() + frame.Offset, static_cast<size_t>(frame.Size), entry.Index);
        } catch (const std::exception&) {
            continue;
        }
        entry.Width = entry.Image->Width;
        entry.Height = entry.Image->Height;
        entry.BitCount = entry.Image->BitCount;
        left -= int64_t { entry.Width } * entry.Height;
    }
    int index = vcl::NearestIconImage(set, (size.width() + size.height()) / 2);
    if (index < 0) {
        error = QStringLiteral("no image of the frame can be decoded");
        return nullptr;
    }
    return std::shared_ptr<const vcl::TIconImage>(std::move(set.Images[static_cast<size_t>(index)].Image));
}

QImage ToQImage(const vcl::TIconImage& image)
{
    std::vector<uint32_t> pixels = image.StraightArgb();
    QImage out(image.Width, image.Height, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < image.Height; ++y)
        std::memcpy(out.scanLine(y),
            pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.Width),
            static_cast<size_t>(image.Width) * sizeof(uint32_t));
    return out;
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

bool AniImageHandler::canRead() const
{
    if (FLoaded)
        return FData != nullptr && FNext < FData->Steps;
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
    try {
        ReaderScope scope;
        ANICursorList::TANICursor cursor;
        ANICursorList::TANIReadReport report;
        cursor.LoadData(data->Bytes.data(), static_cast<int64_t>(data->Bytes.size()));
        try {
            cursor.SetFields(&report);
        } catch (const std::exception& failure) {
            FError = QStringLiteral("Error reading cursor file: %1")
                         .arg(!report.Reason.empty() ? Text(report.Reason) : Text(failure.what()));
            qCWarning(AniImageFormat, "%s", qPrintable(FError));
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
            frame.Directory = vcl::ReadIconDirectory(at, static_cast<size_t>(frame.Size));
            frame.Drawn = vcl::SelectIconEntry(frame.Directory, at, static_cast<size_t>(frame.Size));
            data->Frames.push_back(std::move(frame));
        }
    } catch (const std::exception& failure) {
        FError = QStringLiteral("Error reading cursor file: %1").arg(Text(failure.what()));
        qCWarning(AniImageFormat, "%s", qPrintable(FError));
        return false;
    }
    if (data->Steps <= 0) {
        FError = QStringLiteral("the cursor has no steps (its header says %1)").arg(data->Steps);
        qCWarning(AniImageFormat, "%s", qPrintable(FError));
        return false;
    }
    FData = std::move(data);
    return true;
}

bool AniImageHandler::read(QImage* image)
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
    std::shared_ptr<const vcl::TIconImage> decoded;
    QString why;
    if (FScaledSize.isValid() && !FScaledSize.isEmpty()) {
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
    QImage result = ToQImage(*decoded);
    if (result.isNull()) {
        FError = QStringLiteral("no memory for an image of %1 x %2").arg(decoded->Width).arg(decoded->Height);
        return false;
    }
    if (FScaledSize.isValid() && !FScaledSize.isEmpty() && result.size() != FScaledSize)
        result = result.scaled(FScaledSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    *image = result;
    FCurrent = step;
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
        int step = FNext < FData->Steps ? FNext : FCurrent;
        int frameIndex = step < static_cast<int>(FData->Sequence.size())
            ? FData->Sequence[static_cast<size_t>(step)]
            : -1;
        if (frameIndex < 0 || frameIndex >= static_cast<int>(FData->Frames.size()))
            return {};
        const FrameImages& frame = FData->Frames[static_cast<size_t>(frameIndex)];
        const vcl::TIconDirEntry& entry = frame.Directory.Entries[static_cast<size_t>(frame.Drawn)];
        return QSize(entry.Width, entry.Height);
    }
    case ScaledSize:
        return FScaledSize;
    case Animation:
        return true;
    case ImageFormat:
        return QImage::Format_ARGB32;
    case Description: {
        if (!Load())
            return !FError.isEmpty() ? QStringLiteral("Error: %1").arg(FError) : QString();
        QString text;
        if (!FData->Title.isEmpty())
            text += QStringLiteral("Title: %1").arg(FData->Title);
        if (!FData->Author.isEmpty())
            text += QStringLiteral("%1Author: %2")
                        .arg(text.isEmpty() ? QString() : QStringLiteral("\n\n"), FData->Author);
        if (!FError.isEmpty())
            text += QStringLiteral("%1Error: %2")
                        .arg(text.isEmpty() ? QString() : QStringLiteral("\n\n"), FError);
        return text;
    }
    default:
        return {};
    }
}

void AniImageHandler::setOption(ImageOption option, const QVariant& value)
{
    if (option == ScaledSize)
        FScaledSize = value.toSize();
}

bool AniImageHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize || option == Animation || option == ImageFormat
        || option == Description;
}

bool AniImageHandler::jumpToNextImage()
{
    return jumpToImage(FCurrent + 1);
}

bool AniImageHandler::jumpToImage(int imageNumber)
{
    if (!Load() || imageNumber < 0 || imageNumber >= FData->Steps)
        return false;
    FNext = imageNumber;
    FCurrent = imageNumber;
    return true;
}

int AniImageHandler::loopCount() const
{
    return -1;
}

int AniImageHandler::imageCount() const
{
    return Load() ? FData->Steps : 0;
}

int AniImageHandler::nextImageDelay() const
{
    if (!Load() || FCurrent >= static_cast<int>(FData->Rates.size()))
        return 0;
    // A rate counts jiffies of 1/60 s, read unsigned as the system's loader reads it.
    uint64_t jiffies = static_cast<uint32_t>(FData->Rates[static_cast<size_t>(FCurrent)]);
    uint64_t milliseconds = jiffies * 1000 / 60;
    return milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

int AniImageHandler::currentImageNumber() const
{
    return FCurrent;
}

} // namespace AniCursors
