// The application-wide cursor on Qt. Qt cannot take an animated X cursor, so an animated one
// is played by the animated cursor of Qt programs, a QCursor per frame swapped by a timer at each
// step's own rate, as the override cursor of the whole application.
#include "AniCursors/QtAnimatedCursor.h"
#include "platform/Controls/TScreen.h"
#include "platform/Windows/CursorLoader.h"
#include "platform/qt/QtWidgetset.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace vcl {

namespace {

// Maps the numbers of the built-in cursors to Qt's shapes. Some share a shape, and an unknown
// number gives the arrow.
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

// The frame's picture, decoded for the copy Qt keeps of it.
AniCursors::AnimatedCursor::Frame FrameImages(const TCursorFrame& frame)
{
    const std::shared_ptr<const TIconImage> decoded = frame.Image.Get();
    const TIconImage& image = *decoded;
    QImage picture(image.Width, image.Height, QImage::Format_ARGB32);
    std::vector<uint32_t> pixels = image.StraightArgb();
    for (int y = 0; y < image.Height; ++y)
        std::memcpy(picture.scanLine(y),
            pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.Width),
            static_cast<size_t>(image.Width) * sizeof(uint32_t));
    return { { picture, QPoint(frame.HotspotX, frame.HotspotY), image.BitCount } };
}

} // namespace

// The override cursor that this backend has put on the application: a built-in shape, or a
// registered cursor played by an AnimatedCursor. It copies what it shows, so the screen may
// destroy the handle afterwards.
class TQtScreenCursor {
public:
    ~TQtScreenCursor() { ShowDefault(); }

    void ShowDefault()
    {
        FAnimated.reset();
        RestoreBuiltIn();
    }

    void ShowBuiltIn(int number)
    {
        FAnimated.reset();
        QCursor shape(BuiltInShape(number));
        if (FBuiltIn) {
            QGuiApplication::changeOverrideCursor(shape);
        } else {
            QGuiApplication::setOverrideCursor(shape);
            FBuiltIn = true;
        }
    }

    void ShowRegistered(const TCursorResource& cursor)
    {
        // The frames are decoded now; should that fail, what was shown goes on as it was.
        QList<AniCursors::AnimatedCursor::Frame> frames;
        frames.reserve(static_cast<qsizetype>(cursor.Frames.size()));
        for (const TCursorFrame& frame : cursor.Frames)
            frames.push_back(FrameImages(frame));
        QList<AniCursors::AnimatedCursor::Step> steps;
        steps.reserve(static_cast<qsizetype>(cursor.Steps.size()));
        for (const TCursorStep& step : cursor.Steps)
            steps.push_back({ step.Frame, static_cast<int>(std::min<uint32_t>(step.DelayMs, INT32_MAX)) });
        auto animated = std::make_unique<AniCursors::AnimatedCursor>(frames, steps);
        FAnimated.reset();
        RestoreBuiltIn();
        FAnimated = std::move(animated);
        FAnimated->setOverride();
    }

private:
    void RestoreBuiltIn()
    {
        if (FBuiltIn) {
            QGuiApplication::restoreOverrideCursor();
            FBuiltIn = false;
        }
    }

    std::unique_ptr<AniCursors::AnimatedCursor> FAnimated;
    bool FBuiltIn = false;
};

// A cursor with steps takes precedence over the number. Without one, crDefault removes the
// override, so widgets show their own cursors again, and other numbers select a built-in shape.
void TQtWidgetset::ShowCursor(int number, HCURSOR cursor)
{
    // Created at first use, together with the function that deletes it.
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
