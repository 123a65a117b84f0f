// The constructors of AnimatedCursor that read .ani files: the component's own reader checks the
// file and says where each frame lies; every image of a frame is decoded by the icon decoder,
// within the pixel budget of the file's size, so that the one nearest the screen's cursor size
// can be shown.
#include "AniCursors/QtAnimatedCursorPrivate.h"

#include "ANICursorList/TANICursor.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/TIcon.h"
#include "platform/Windows/CursorLoader.h"

#include <QFile>
#include <QIODevice>

#include <climits>
#include <cstring>
#include <exception>
#include <map>
#include <memory>

namespace AniCursors {

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(vcl::AnsiToUtf8(text));
}

// The whole of what is left of the device, or a null array with the reason, never more than
// the longest file a cursor holds.
QByteArray ReadAll(QIODevice* device, QString& error)
{
    if (device == nullptr || !device->isReadable()) {
        error = QStringLiteral("the device is not open for reading");
        return {};
    }
    constexpr qint64 Piece = qint64 { 1 } << 20;
    const qint64 most = ANICursorList::TANICursor::MaxFileSize;
    if (!device->isSequential() && device->size() - device->pos() > most) {
        error = QStringLiteral("the file is longer than the %1 bytes a cursor may hold").arg(most);
        return {};
    }
    QByteArray bytes;
    for (;;) {
        QByteArray piece = device->read(Piece);
        if (piece.isEmpty())
            break;
        if (bytes.size() + piece.size() > most) {
            error = QStringLiteral("the file is longer than the %1 bytes a cursor may hold").arg(most);
            return {};
        }
        bytes += piece;
    }
    return bytes;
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

// Every image of the frame's icon file image that decodes, while the pixels decoded stay
// within budget; the hotspot of an icon's image is its centre, as the system's loader takes it.
// The image drawing chooses is always kept, but all frames' together no more than the system's
// loader takes of a cursor, counted in drawn.
AnimatedCursor::Frame ReadFrame(const uint8_t* data, size_t size, int64_t& budget, int64_t& drawn)
{
    const vcl::TIconDirectory directory = vcl::ReadIconDirectory(data, size);
    // The image drawing chooses is decoded first, so that it is kept whatever the budget; the
    // frame lists them in the directory's order, so that a tie of distance and bit count goes
    // to the first.
    const int chosen = vcl::SelectIconEntry(directory, data, size);
    std::vector<int> order { chosen };
    for (int i = 0; i < static_cast<int>(directory.Entries.size()); ++i)
        if (i != chosen)
            order.push_back(i);
    std::map<int, AnimatedCursor::FrameImage> images;
    for (int index : order) {
        if (budget <= 0 && !images.empty())
            break;
        std::unique_ptr<vcl::TIconImage> image;
        try {
            image = vcl::DecodeIconImage(data, size, index);
        } catch (const std::exception&) {
            if (index == chosen)
                throw;
            continue;
        }
        const int64_t pixels = int64_t { image->Width } * image->Height;
        if (index == chosen) {
            drawn += pixels;
            if (drawn > vcl::MaxCursorPixels)
                throw vcl::Exception(vcl::Format(
                    "the frames hold more than %lld pixels", static_cast<long long>(vcl::MaxCursorPixels)));
        }
        budget -= pixels;
        AnimatedCursor::FrameImage kept;
        kept.image = ToQImage(*image);
        if (kept.image.isNull())
            throw vcl::Exception(
                vcl::Format("no memory for an image of %d x %d", image->Width, image->Height));
        kept.bitCount = image->BitCount;
        kept.hotSpot = directory.Type == 2 ? QPoint(image->HotspotX, image->HotspotY)
                                           : QPoint(image->Width / 2, image->Height / 2);
        images.emplace(index, std::move(kept));
    }
    AnimatedCursor::Frame frame;
    for (auto& [index, image] : images)
        frame.push_back(std::move(image));
    return frame;
}

// The delay of a rate in jiffies of 1/60 s; a rate is read unsigned, as the system's loader
// reads it.
int DelayOf(int32_t rate)
{
    uint64_t milliseconds = uint64_t { static_cast<uint32_t>(rate) } * 1000 / 60;
    return milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

void ReadCursor(AnimatedCursorPrivate& d, const QByteArray& bytes)
{
    QList<AnimatedCursor::Frame> frames;
    QList<AnimatedCursor::Step> steps;
    try {
        // Read as the plugins read: a refusal is this class's to tell, and no timer is asked of
        // a backend that the program may have.
        ANICursorList::TANICursor cursor { ANICursorList::TANICursor::TForReading {} };
        ANICursorList::TANIReadReport report;
        cursor.LoadData(bytes.constData(), bytes.size());
        try {
            cursor.ReadFields(&report);
        } catch (const std::exception& failure) {
            return d.Refuse(QStringLiteral("Error reading cursor file: %1")
                                .arg(!report.Reason.empty() ? Text(report.Reason) : Text(failure.what())));
        }
        int64_t budget = ANICursorList::TANICursor::PixelBudget(cursor.DataSize());
        int64_t drawn = 0;
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        for (const ANICursorList::TANIReadReport::TFrameBytes& frame : report.Frames)
            frames.push_back(ReadFrame(data + frame.Offset, static_cast<size_t>(frame.Size), budget, drawn));
        std::vector<int32_t> sequence = cursor.Sequence();
        std::vector<int32_t> rates = cursor.Rates();
        for (int i = 0; i < cursor.GetStepCount(); ++i) {
            size_t at = static_cast<size_t>(i);
            steps.push_back(
                { at < sequence.size() ? sequence[at] : -1, at < rates.size() ? DelayOf(rates[at]) : 0 });
        }
    } catch (const std::exception& failure) {
        return d.Refuse(QStringLiteral("Error reading cursor file: %1").arg(Text(failure.what())));
    }
    if (steps.isEmpty())
        return d.Refuse(QStringLiteral("the cursor has no steps"));
    d.SetFrames(frames, steps);
}

} // namespace

AnimatedCursor::AnimatedCursor(const QString& fileName, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<AnimatedCursorPrivate>(this))
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        d->Refuse(QStringLiteral("cannot open %1: %2").arg(fileName, file.errorString()));
        return;
    }
    QString error;
    QByteArray bytes = ReadAll(&file, error);
    if (error.isEmpty())
        ReadCursor(*d, bytes);
    else
        d->Refuse(error);
}

AnimatedCursor::AnimatedCursor(QIODevice* device, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<AnimatedCursorPrivate>(this))
{
    QString error;
    QByteArray bytes = ReadAll(device, error);
    if (error.isEmpty())
        ReadCursor(*d, bytes);
    else
        d->Refuse(error);
}

} // namespace AniCursors
