// The application-wide cursor on Qt. Qt cannot take an animated X cursor, so an animated one
// becomes a QCursor per frame, swapped by a timer at each step's own rate, as the override
// cursor of the whole application.
#include "platform/Controls/TScreen.h"
#include "platform/Windows/CursorLoader.h"
#include "platform/qt/QtWidgetset.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace vcl {

namespace {

Qt::CursorShape BuiltInShape(int number)
{
    switch (number) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
        return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
        return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crSQLWait:
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

QCursor FrameCursor(const TCursorFrame& frame)
{
    // Decoded for the picture only: the pixels go once Qt holds its copy.
    const std::shared_ptr<const TIconImage> decoded = frame.Image.Get();
    const TIconImage& image = *decoded;
    QImage picture(image.Width, image.Height, QImage::Format_ARGB32);
    std::vector<uint32_t> pixels = image.StraightArgb();
    for (int y = 0; y < image.Height; ++y)
        std::memcpy(picture.scanLine(y),
            pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.Width),
            static_cast<size_t>(image.Width) * sizeof(uint32_t));
    return QCursor(QPixmap::fromImage(picture), frame.HotspotX, frame.HotspotY);
}

} // namespace

// The override cursor that this backend has put on the application, and the playback of an
// animated one. It copies what it shows, so the screen may destroy the handle afterwards.
class TQtScreenCursor {
public:
    TQtScreenCursor()
    {
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { NextStep(); });
    }
    ~TQtScreenCursor() { Restore(); }

    void ShowDefault()
    {
        FTimer.stop();
        Restore();
    }

    void ShowBuiltIn(int number)
    {
        FTimer.stop();
        Override(QCursor(BuiltInShape(number)));
    }

    void ShowRegistered(const TCursorResource& cursor)
    {
        // The frames are decoded now; should that fail, what was shown goes on as it was.
        std::vector<QCursor> frames;
        frames.reserve(cursor.Frames.size());
        for (const TCursorFrame& frame : cursor.Frames)
            frames.push_back(FrameCursor(frame));
        std::vector<TCursorStep> steps = cursor.Steps;
        FTimer.stop();
        FFrames = std::move(frames);
        FSteps = std::move(steps);
        FStep = 0;
        ShowStep();
    }

private:
    void ShowStep()
    {
        const TCursorStep& step = FSteps[FStep];
        Override(FFrames[static_cast<size_t>(step.Frame)]);
        if (FSteps.size() > 1)
            FTimer.start(static_cast<int>(std::clamp<uint32_t>(step.DelayMs, 1, INT32_MAX)));
    }

    void NextStep()
    {
        FStep = (FStep + 1) % FSteps.size();
        ShowStep();
    }

    void Override(const QCursor& cursor)
    {
        if (FOverriding) {
            QGuiApplication::changeOverrideCursor(cursor);
        } else {
            QGuiApplication::setOverrideCursor(cursor);
            FOverriding = true;
        }
    }

    void Restore()
    {
        if (FOverriding) {
            QGuiApplication::restoreOverrideCursor();
            FOverriding = false;
        }
    }

    QTimer FTimer;
    std::vector<QCursor> FFrames;
    std::vector<TCursorStep> FSteps;
    size_t FStep = 0;
    bool FOverriding = false;
};

void TQtWidgetset::ShowCursor(int number, HCURSOR cursor)
{
    if (!FScreenCursor)
        FScreenCursor = { new TQtScreenCursor, [](TQtScreenCursor* doomed) { delete doomed; } };
    if (cursor != nullptr && !cursor->Steps.empty())
        FScreenCursor->ShowRegistered(*cursor);
    else if (number == crDefault)
        FScreenCursor->ShowDefault();
    else
        FScreenCursor->ShowBuiltIn(number);
}

} // namespace vcl
