#pragma once

// The state of an AnimatedCursor, shared by its playback (QtAnimatedCursor.cpp) and by the
// constructors that read files (QtAnimatedCursorFiles.cpp), which live in a library of their
// own so that the playback needs nothing but Qt. Not installed.

#include "AniCursors/QtAnimatedCursor.h"

#include <QPointer>
#include <QTimer>

#include <optional>
#include <vector>

class QScreen;

namespace AniCursors {

class AnimatedCursorPrivate;

// Tells the cursor when the pointer enters or leaves a widget that shows it.
class HoverWatch final : public QObject {
public:
    explicit HoverWatch(AnimatedCursorPrivate* cursor)
        : FCursor(cursor)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AnimatedCursorPrivate* FCursor;
};

class AnimatedCursorPrivate {
public:
    explicit AnimatedCursorPrivate(AnimatedCursor* owner);

    // Takes frames and steps, or, when they cannot make a cursor, says why in FError.
    void SetFrames(const QList<AnimatedCursor::Frame>& frames, const QList<AnimatedCursor::Step>& steps);
    void Refuse(const QString& error);

    bool Valid() const { return FError.isEmpty() && !FSteps.isEmpty(); }
    // Makes the cursors of the frames for the screen, unless they were made for its size.
    void Prepare(const QScreen* screen);
    const QCursor& StepCursor() const;
    void ShowStep();
    void NextStep();
    void Start();
    void Stop();
    bool Active() const;
    // Whether the steps go on: while the override cursor is shown, or the pointer is over a
    // widget that shows the cursor (but the one it is leaving).
    bool Animating(const QObject* leaving = nullptr) const;
    void Hovered(const QObject* widget, bool entered);

    AnimatedCursor* FOwner;
    QList<AnimatedCursor::Frame> FFrames;
    QList<AnimatedCursor::Step> FSteps;
    QString FError;
    QTimer FTimer;
    int FStep = 0;
    // The device pixel size the cursors were made for, 0 before any.
    int FPreparedSize = 0;
    qreal FPreparedRatio = 0;
    std::vector<QCursor> FCursors;

    struct Target {
        QPointer<QWidget> Widget;
        // The cursor the widget had set of its own before, to give back.
        std::optional<QCursor> Before;
    };
    std::vector<Target> FTargets;
    bool FOverriding = false;
    HoverWatch FWatch { this };
};

} // namespace AniCursors
