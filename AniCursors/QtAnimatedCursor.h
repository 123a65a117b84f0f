#pragma once

// An animated mouse cursor for Qt programs. QCursor holds one picture; AnimatedCursor holds the
// frames and steps of an animated cursor (.ani) and swaps QCursors at each step's own rate, on a
// QTimer of the thread's event loop (QApplication::exec() or any loop that runs it):
//
//     AniCursors::AnimatedCursor busy(QStringLiteral("busy.ani"));
//     if (!busy.isValid())
//         qWarning() << busy.errorString();
//     busy.apply(&window);   // the pointer over the window animates
//
// The frames are read by the cursor component's own reader and icon decoder. Of the images a
// frame stores, the one nearest the screen's cursor size (cursorSize()) times its device pixel
// ratio is shown, with its own hotspot. Reading a file installs
// nothing in the program and changes no cursor; only apply() and setOverride() do, and stop()
// (or the destructor) puts back what was there.

#include <QCursor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>

class QIODevice;
class QWidget;

namespace AniCursors {

class AnimatedCursorPrivate;

class AnimatedCursor : public QObject {
    Q_OBJECT

public:
    // One stored image of a frame; a frame may store several sizes of its picture. The image
    // is straight (not premultiplied) ARGB; the hotspot is in its pixels.
    struct FrameImage {
        QImage image;
        QPoint hotSpot;
        // Among images of one size, the one of the highest bit count is shown.
        int bitCount = 32;
    };
    using Frame = QList<FrameImage>;
    // A step shows a frame for delay milliseconds, then the next step follows; after the last
    // the first comes again.
    struct Step {
        int frame = 0;
        int delay = 0;
    };

    // Reads an .ani file: a file name or a Qt resource path (":/cursors/busy.ani").
    explicit AnimatedCursor(const QString& fileName, QObject* parent = nullptr);
    // Reads an .ani file from what is left of the device, which must be open for reading.
    explicit AnimatedCursor(QIODevice* device, QObject* parent = nullptr);
    // Frames decoded already. A step's delay of 0 or less is taken as 1 ms.
    AnimatedCursor(const QList<Frame>& frames, const QList<Step>& steps, QObject* parent = nullptr);
    ~AnimatedCursor() override;
    AnimatedCursor(const AnimatedCursor&) = delete;
    AnimatedCursor& operator=(const AnimatedCursor&) = delete;

    // False when the file was refused (or the frames given cannot make a cursor); errorString()
    // says why. An invalid cursor shows nothing: apply() and setOverride() do nothing.
    bool isValid() const;
    QString errorString() const;

    int frameCount() const;
    Frame frame(int index) const;
    int stepCount() const;
    Step step(int index) const;
    // The step shown now, 0 before any was shown.
    int currentStep() const;
    // The picture of the current step as it is shown for the screen's cursor size; a null
    // cursor (Qt::ArrowCursor) when the cursor is invalid.
    QCursor cursor() const;
    // True while the cursor is shown on a widget or as the override cursor.
    bool isActive() const;

    // Shows the cursor on the widget (and its children that have no cursor of their own): it
    // animates while the pointer is over it, and waits at its step while the pointer is
    // elsewhere, so that a window in the background wakes nobody. Several widgets may show one
    // cursor; a widget that is destroyed drops out.
    void apply(QWidget* widget);
    // Shows the cursor as the application's override cursor (QGuiApplication::setOverrideCursor).
    void setOverride();
    // Ends the showing: the widgets get back the cursors they had before apply(), the override
    // cursor is restored, and the next showing starts at step 0.
    void stop();

    // The cursor size in device-independent pixels that the images are chosen for: XCURSOR_SIZE
    // when it holds a positive number, else on X11 the server's resource Xcursor.size, else the
    // platform's default (24; 32 on Windows).
    static int cursorSize();

Q_SIGNALS:
    // A new step is shown; its frame stays delay milliseconds.
    void stepChanged(int step);

private:
    std::unique_ptr<AnimatedCursorPrivate> d;
};

} // namespace AniCursors
