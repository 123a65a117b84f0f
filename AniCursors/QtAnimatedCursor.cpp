// The playback of an AnimatedCursor: one QCursor per frame, made for the screen's cursor size,
// handed to the widgets and the override cursor at each step, on a single-shot timer.
#include "AniCursors/QtAnimatedCursorPrivate.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#if __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#endif
#include <QScreen>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace AniCursors {

namespace {

// The image of the frame nearest size x size device pixels: the smallest |w - size| + |h - size|,
// on a tie the highest bit count, then the first, as the cursor's own drawing chooses.
const AnimatedCursor::FrameImage& NearestImage(const AnimatedCursor::Frame& frame, int size)
{
    // Stays null only for a frame without a usable image; SetFrames refuses such frames, so the
    // dereference at the end relies on that check.
    const AnimatedCursor::FrameImage* best = nullptr;
    long long bestDistance = 0;
    for (const AnimatedCursor::FrameImage& image : frame) {
        if (image.image.isNull())
            continue;
        long long distance = std::llabs(static_cast<long long>(image.image.width()) - size)
            + std::llabs(static_cast<long long>(image.image.height()) - size);
        // For size 48, images of 32 x 32 and 64 x 64 both score 16 + 16 = 32, so the higher bit
        // count decides; with equal counts the strict comparisons keep the earlier one.
        if (best == nullptr || distance < bestDistance
            || (distance == bestDistance && image.bitCount > best->bitCount)) {
            best = &image;
            bestDistance = distance;
        }
    }
    return *best;
}

// The X server's resource "Xcursor.size" (what xrdb set, the desktop's cursor size), 0 where
// there is none or the program does not run on X. The resources are read through the Xlib
// display that Qt's X11 platform opened, so that this library links no X library itself.
int XResourceCursorSize()
{
#if defined(Q_OS_UNIX) && QT_CONFIG(xcb)
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr)
        return 0;
    using ResourceString = char* (*)(Display*);
    // Looked up by name at run time: where no loaded library exports the function, the pointer is
    // null and the size counts as unset.
    auto resources = reinterpret_cast<ResourceString>(dlsym(RTLD_DEFAULT, "XResourceManagerString"));
    const char* text = resources != nullptr ? resources(x11->display()) : nullptr;
    if (text == nullptr)
        return 0;
    // Xlib owns the string, so it is copied for splitting and never freed here.
    const QList<QByteArray> lines = QByteArray(text).split('\n');
    for (const QByteArray& line : lines) {
        qsizetype colon = line.indexOf(':');
        // The name must match exactly, so a wildcard resource such as "*size" is passed over. The
        // first exact match decides, even when its value is no positive number and yields 0.
        if (colon < 0 || line.left(colon).trimmed() != "Xcursor.size")
            continue;
        bool ok = false;
        int size = line.mid(colon + 1).trimmed().toInt(&ok);
        return ok && size > 0 ? size : 0;
    }
#endif
    return 0;
}

QCursor MakeCursor(const AnimatedCursor::FrameImage& image, qreal ratio)
{
    QPixmap pixmap = QPixmap::fromImage(image.image);
    if (ratio == 1)
        return QCursor(pixmap, image.hotSpot.x(), image.hotSpot.y());
    pixmap.setDevicePixelRatio(ratio);
    // Qt takes the hotspot of a high-density pixmap in device-independent pixels, except its
    // X11 platform, which hands the hotspot to the server as it stands, in the image's pixels.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return QCursor(pixmap, image.hotSpot.x(), image.hotSpot.y());
    // At ratio 2 a hotspot of (15, 9) becomes (7.5, 4.5), which lround takes away from zero to (8,
    // 5).
    return QCursor(pixmap, static_cast<int>(std::lround(image.hotSpot.x() / ratio)),
        static_cast<int>(std::lround(image.hotSpot.y() / ratio)));
}

} // namespace

AnimatedCursorPrivate::AnimatedCursorPrivate(AnimatedCursor* owner)
    : FOwner(owner)
{
    // The timer is a member of the private object, which is destroyed before the owner's QObject
    // base; it has therefore left the owner's children by the time those are deleted.
    FTimer.setParent(owner);
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, owner, [this] { NextStep(); });
}

void AnimatedCursorPrivate::Refuse(const QString& error)
{
    // Emptying the steps as well as setting the error makes Valid() false even if the error text
    // were empty.
    FFrames.clear();
    FSteps.clear();
    FError = error;
}

void AnimatedCursorPrivate::SetFrames(
    const QList<AnimatedCursor::Frame>& frames, const QList<AnimatedCursor::Step>& steps)
{
    // Nothing is stored until every check has passed. Cursors already prepared are not dropped
    // here, so this has to run before the first Prepare, as it does from the constructors.
    if (frames.isEmpty())
        return Refuse(QStringLiteral("the cursor has no frames"));
    if (steps.isEmpty())
        return Refuse(QStringLiteral("the cursor has no steps"));
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const AnimatedCursor::Frame& frame = frames[i];
        if (std::none_of(frame.begin(), frame.end(),
                [](const AnimatedCursor::FrameImage& image) { return !image.image.isNull(); }))
            return Refuse(QStringLiteral("frame %1 has no image").arg(i));
    }
    QList<AnimatedCursor::Step> kept = steps;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        AnimatedCursor::Step& step = kept[i];
        // The file reader passes -1 for a step that the sequence does not cover, and that is
        // refused here too. StepCursor indexes without a check because of this test.
        if (step.frame < 0 || step.frame >= frames.size())
            return Refuse(QStringLiteral("step %1 shows frame %2, but the cursor has %3 frames")
                              .arg(i)
                              .arg(step.frame)
                              .arg(frames.size()));
        step.delay = std::max(step.delay, 1);
    }
    FFrames = frames;
    FSteps = std::move(kept);
    FError.clear();
}

void AnimatedCursorPrivate::Prepare(const QScreen* screen)
{
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1;
    if (ratio <= 0)
        ratio = 1;
    // In device pixels: a cursor size of 24 at ratio 1.5 looks for images nearest 36.
    int size = std::max(1, static_cast<int>(std::lround(AnimatedCursor::cursorSize() * ratio)));
    // The size alone is not enough: 24 at ratio 2 and 48 at ratio 1 both give 48, but the pixmaps
    // carry different ratios.
    if (size == FPreparedSize && ratio == FPreparedRatio)
        return;
    // One cursor per frame, in the order of FFrames, so that a step's frame number indexes both.
    // Replacing the vector invalidates references obtained from StepCursor.
    std::vector<QCursor> cursors;
    cursors.reserve(static_cast<size_t>(FFrames.size()));
    for (const AnimatedCursor::Frame& frame : FFrames)
        cursors.push_back(MakeCursor(NearestImage(frame, size), ratio));
    FCursors = std::move(cursors);
    FPreparedSize = size;
    FPreparedRatio = ratio;
}

const QCursor& AnimatedCursorPrivate::StepCursor() const
{
    // Needs a valid cursor and an earlier Prepare; before that FCursors is empty.
    return FCursors[static_cast<size_t>(FSteps[FStep].frame)];
}

bool AnimatedCursorPrivate::Active() const
{
    return FOverriding || std::any_of(FTargets.begin(), FTargets.end(), [](const Target& target) {
        return !target.Widget.isNull();
    });
}

bool AnimatedCursorPrivate::Animating(const QObject* leaving) const
{
    // The widget being left is excluded by name, so the answer does not depend on whether
    // underMouse() has already changed when the Leave event is filtered.
    return FOverriding || std::any_of(FTargets.begin(), FTargets.end(), [leaving](const Target& target) {
        return !target.Widget.isNull() && target.Widget != leaving && target.Widget->underMouse();
    });
}

void AnimatedCursorPrivate::Hovered(const QObject* widget, bool entered)
{
    // A running timer is left alone, so moving between two target widgets does not lengthen the
    // step. After a pause the current step gets its full delay again.
    if (entered && !FTimer.isActive() && FSteps.size() > 1 && Valid() && Active())
        FTimer.start(FSteps[FStep].delay);
    else if (!entered && !Animating(widget))
        FTimer.stop();
}

bool HoverWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        FCursor->Hovered(watched, event->type() == QEvent::Enter);
    // The event is only observed; returning true would keep it from the widget.
    return false;
}

void AnimatedCursorPrivate::ShowStep()
{
    // Destroyed widgets are dropped before their pointers are used below. If that leaves nothing
    // showing the cursor, Stop also resets the step.
    std::erase_if(FTargets, [](const Target& target) { return target.Widget.isNull(); });
    if (!Active()) {
        Stop();
        return;
    }
    const QCursor& cursor = StepCursor();
    for (const Target& target : FTargets)
        target.Widget->setCursor(cursor);
    if (FOverriding)
        QGuiApplication::changeOverrideCursor(cursor);
    // The timer is single-shot, so each step arms it anew with its own delay. A cursor of one step
    // never needs it.
    if (FSteps.size() > 1 && Animating())
        FTimer.start(FSteps[FStep].delay);
    else
        FTimer.stop();
    // Emitted last, so that a slot calling stop() does not have the timer started again behind it.
    Q_EMIT FOwner->stepChanged(FStep);
}

void AnimatedCursorPrivate::NextStep()
{
    // With three steps the order is 0, 1, 2, 0. The timer is started only when there are several
    // steps, so the divisor is not zero.
    FStep = (FStep + 1) % static_cast<int>(FSteps.size());
    ShowStep();
}

void AnimatedCursorPrivate::Stop()
{
    FTimer.stop();
    // The list is emptied before the widgets are touched, so code that runs in response to their
    // cursor changes no longer finds them as targets.
    std::vector<Target> targets = std::move(FTargets);
    FTargets.clear();
    for (const Target& target : targets) {
        if (target.Widget.isNull())
            continue;
        target.Widget->removeEventFilter(&FWatch);
        // A widget without a cursor of its own is unset rather than given a copy, so that it
        // follows its parent's cursor again.
        if (target.Before)
            target.Widget->setCursor(*target.Before);
        else
            target.Widget->unsetCursor();
    }
    // The cursor object may outlive the application object, and then there is no override cursor
    // to restore.
    if (FOverriding && qGuiApp != nullptr)
        QGuiApplication::restoreOverrideCursor();
    FOverriding = false;
    FStep = 0;
}

AnimatedCursor::AnimatedCursor(const QList<Frame>& frames, const QList<Step>& steps, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<AnimatedCursorPrivate>(this))
{
    d->SetFrames(frames, steps);
}

AnimatedCursor::~AnimatedCursor()
{
    // Must come while d is whole: it takes the event filter off the widgets and gives back their
    // cursors before FWatch and the saved cursors are destroyed.
    d->Stop();
}

bool AnimatedCursor::isValid() const
{
    return d->Valid();
}

QString AnimatedCursor::errorString() const
{
    return d->FError;
}

int AnimatedCursor::frameCount() const
{
    return static_cast<int>(d->FFrames.size());
}

AnimatedCursor::Frame AnimatedCursor::frame(int index) const
{
    return index >= 0 && index < d->FFrames.size() ? d->FFrames[index] : Frame();
}

int AnimatedCursor::stepCount() const
{
    return static_cast<int>(d->FSteps.size());
}

AnimatedCursor::Step AnimatedCursor::step(int index) const
{
    return index >= 0 && index < d->FSteps.size() ? d->FSteps[index] : Step();
}

int AnimatedCursor::currentStep() const
{
    return d->FStep;
}

QCursor AnimatedCursor::cursor() const
{
    if (!d->Valid() || qGuiApp == nullptr)
        return {};
    // The primary screen serves only when nothing has been prepared; otherwise the size of the
    // latest showing is kept.
    if (d->FPreparedSize == 0)
        d->Prepare(nullptr);
    return d->StepCursor();
}

bool AnimatedCursor::isActive() const
{
    return d->Active();
}

void AnimatedCursor::apply(QWidget* widget)
{
    if (widget == nullptr || !d->Valid())
        return;
    // Applying twice would save the animated cursor's own picture as the one to give back, and
    // list the widget twice.
    for (const AnimatedCursorPrivate::Target& target : d->FTargets)
        if (target.Widget == widget)
            return;
    // Read before the widget joins the targets, since afterwards Active() would be true in any
    // case.
    bool wasActive = d->Active();
    d->Prepare(widget->screen());
    AnimatedCursorPrivate::Target target { widget, std::nullopt };
    // cursor() also reports a cursor inherited from the parent; the attribute tells whether the
    // widget set its own.
    if (widget->testAttribute(Qt::WA_SetCursor))
        target.Before = widget->cursor();
    widget->installEventFilter(&d->FWatch);
    d->FTargets.push_back(std::move(target));
    if (!wasActive) {
        // The first showing begins at step 0 and emits stepChanged; a widget added later joins at
        // the current step without a signal.
        d->FStep = 0;
        d->ShowStep();
    } else {
        // A new size for this widget's screen is shown by every target from now on.
        for (const AnimatedCursorPrivate::Target& shown : d->FTargets)
            if (!shown.Widget.isNull())
                shown.Widget->setCursor(d->StepCursor());
        if (d->FOverriding)
            QGuiApplication::changeOverrideCursor(d->StepCursor());
        // If the pointer is already over the widget, no Enter event need follow, so a waiting
        // animation is resumed by hand.
        if (widget->underMouse())
            d->Hovered(widget, true);
    }
}

void AnimatedCursor::setOverride()
{
    if (d->FOverriding || !d->Valid())
        return;
    bool wasActive = d->Active();
    if (!wasActive) {
        d->Prepare(nullptr);
        d->FStep = 0;
    }
    // Qt keeps override cursors on a stack, and changing or restoring acts on its top, so other
    // override cursors set meanwhile must be restored before this one steps or stops.
    QGuiApplication::setOverrideCursor(d->StepCursor());
    // Set before ShowStep, which would otherwise find nothing active and stop at once.
    d->FOverriding = true;
    if (!wasActive)
        d->ShowStep();
    else
        d->Hovered(nullptr, true);
}

void AnimatedCursor::stop()
{
    d->Stop();
}

int AnimatedCursor::cursorSize()
{
    bool ok = false;
    int size = qEnvironmentVariableIntValue("XCURSOR_SIZE", &ok);
    // The cap applies before the device pixel ratio, so at ratio 2 Prepare may still look for 2048
    // pixels. An unset, non-numeric or non-positive variable falls through to the next source.
    if (ok && size > 0)
        return std::min(size, 1024);
    if (int resource = XResourceCursorSize(); resource > 0)
        return std::min(resource, 1024);
#ifdef Q_OS_WIN
    return 32;
#else
    return 24;
#endif
}

} // namespace AniCursors
