// The animated cursor as a plain Qt program uses it: no backend of the platform is installed, the
// QApplication runs the timers, and what the cursor shows is read back through Qt.
#include "ANICursorList/TANICursor.h"
#include "AniCursors/QtAnimatedCursor.h"
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Widgetset.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using AniCursors::AnimatedCursor;

namespace {

// A 32 x 32 cursor image of one colour with its hotspot.
anitest::Bytes Solid(int size, int hotX, int hotY, uint32_t argb)
{
    return anitest::Ico()
        .Cursor(hotX, hotY)
        .Bmp32(size, size, std::vector<uint32_t>(static_cast<size_t>(size) * size, argb))
        .Bytes();
}

// Three frames told apart by colour and hotspot, shown in the order 2, 0, 1, 0.
anitest::Bytes ThreeFrames(std::initializer_list<int32_t> rates)
{
    // There is one rate for each step, not for each frame. The steps show the hotspots (5, 6), (1,
    // 2), (3, 4) and (1, 2), so a test can read the frame from the cursor. Frame 0 comes twice,
    // and no step has the number of its frame, so mixing up steps and frames is noticed.
    return anitest::Ani()
        .Anih(4, 6, 3, 3)
        .Rate(rates)
        .Seq({ 2, 0, 1, 0 })
        .List("fram")
        .Icon(Solid(32, 1, 2, 0xFFFF0000))
        .Icon(Solid(32, 3, 4, 0xFF00FF00))
        .Icon(Solid(32, 5, 6, 0xFF0000FF))
        .End()
        .Bytes();
}

QByteArray Bytes(const anitest::Bytes& bytes)
{
    // QByteArray copies the bytes, so the result stays valid after the builder's temporary is
    // gone.
    return { reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()) };
}

// XCURSOR_SIZE set (or unset) for one test.
class CursorSizeScope {
public:
    // A null value unsets the variable. The optional keeps a variable that was unset apart from
    // one that was set but empty, and each is restored as it was.
    explicit CursorSizeScope(const char* value)
        : FBefore(
            qEnvironmentVariableIsSet("XCURSOR_SIZE") ? std::optional(qgetenv("XCURSOR_SIZE")) : std::nullopt)
    {
        if (value != nullptr)
            qputenv("XCURSOR_SIZE", value);
        else
            qunsetenv("XCURSOR_SIZE");
    }
    // Restoring in the destructor also covers a test that returns early from a failed ASSERT.
    ~CursorSizeScope()
    {
        if (FBefore)
            qputenv("XCURSOR_SIZE", *FBefore);
        else
            qunsetenv("XCURSOR_SIZE");
    }
    // A copy would restore the variable a second time, perhaps in the middle of another scope.
    CursorSizeScope(const CursorSizeScope&) = delete;
    CursorSizeScope& operator=(const CursorSizeScope&) = delete;

private:
    std::optional<QByteArray> FBefore;
};

// Runs the event loop until the condition holds or five seconds have passed.
template <typename Condition> bool RunUntil(Condition condition)
{
    QElapsedTimer waited;
    waited.start();
    // Each pass handles events for at most about 5 ms, so the condition is looked at often.
    while (!condition() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more, because the last pass may have made it true just as the time ran out.
    return condition();
}

// The reason the component's own reader gives for refusing bytes, empty when it reads them.
std::string ReaderRefusal(const QByteArray& bytes)
{
    ANICursorList::TANICursor cursor;
    ANICursorList::TANIReadReport report;
    // The reader works in two stages: LoadData hands over the bytes, and SetFields parses them and
    // throws if it refuses them.
    cursor.LoadData(bytes.constData(), bytes.size());
    try {
        cursor.SetFields(&report);
    } catch (const std::exception& failure) {
        // The report's reason is preferred, and the exception's own text stands in when the report
        // has none.
        return !report.Reason.empty() ? report.Reason : std::string(failure.what());
    }
    return {};
}

class AnimatedCursorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A backend or an override cursor left from elsewhere would make the later checks
        // meaningless, so the test does not even start.
        ASSERT_EQ(vcl::InstalledWidgetset(), nullptr);
        ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    void TearDown() override
    {
        // Whatever a test did, it installed no backend and left no override cursor.
        EXPECT_EQ(vcl::InstalledWidgetset(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The leftovers are removed after being reported, so one failing test does not make the
        // next fail in SetUp.
        while (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::restoreOverrideCursor();
    }
};

} // namespace

TEST_F(AnimatedCursorTest, ReadsTheFramesStepsAndDelaysTheFileGivesFromEverySource)
{
    // Delays are rate x 1000 / 60 ms in integer arithmetic; a rate is read unsigned.
    QByteArray bytes = Bytes(ThreeFrames({ 1, 6, 60, -1 }));
    // Each pair is a frame and a delay. Rate 1 gives 1000 / 60 = 16, rate 6 gives 100 and rate 60
    // gives 1000. Read unsigned, -1 is 4294967295, which would give 71582788250 ms, so the delay
    // is held at INT_MAX.
    const std::vector<AnimatedCursor::Step> expected = { { 2, 16 }, { 0, 100 }, { 1, 1000 }, { 0, INT_MAX } };
    const QPoint hotSpots[] = { { 1, 2 }, { 3, 4 }, { 5, 6 } };
    const QRgb colours[] = { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF };

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString path = folder.filePath(QStringLiteral("three.ani"));
    {
        // The block closes the file, so its bytes are on disk before the cursor opens the same
        // path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The buffer reads from this very array and does not own it, so the array has to outlive the
    // buffer.
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    AnimatedCursor fromFile(path);
    AnimatedCursor fromDevice(&buffer);
    // The file and the device go through the same checks, so neither way in can differ from the
    // other.
    for (const AnimatedCursor* cursor : { &fromFile, &fromDevice }) {
        ASSERT_TRUE(cursor->isValid()) << cursor->errorString().toStdString();
        EXPECT_TRUE(cursor->errorString().isEmpty());
        ASSERT_EQ(cursor->frameCount(), 3);
        ASSERT_EQ(cursor->stepCount(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(cursor->step(i).frame, expected[static_cast<size_t>(i)].frame) << "step " << i;
            EXPECT_EQ(cursor->step(i).delay, expected[static_cast<size_t>(i)].delay) << "step " << i;
        }
        for (int i = 0; i < 3; ++i) {
            AnimatedCursor::Frame frame = cursor->frame(i);
            ASSERT_EQ(frame.size(), 1);
            EXPECT_EQ(frame[0].image.size(), QSize(32, 32));
            EXPECT_EQ(frame[0].hotSpot, hotSpots[i]) << "frame " << i;
            EXPECT_EQ(frame[0].image.pixel(7, 9), colours[i]) << "frame " << i;
        }
        // Before anything is shown the cursor is the first step's frame.
        EXPECT_EQ(cursor->currentStep(), 0);
        // Step 0 shows frame 2, whose hotspot is (5, 6).
        EXPECT_EQ(cursor->cursor().hotSpot(), QPoint(5, 6));
        EXPECT_FALSE(cursor->isActive());
    }
}

TEST_F(AnimatedCursorTest, AResourcePathReadsAsTheFileItHolds)
{
    // The two cursors are compared with each other and not with fixed numbers, so the sample may
    // be redrawn without a change here.
    AnimatedCursor fromResource(QStringLiteral(":/cursors/pulse-arrow.ani"));
    AnimatedCursor fromFile(QStringLiteral(ANI_SAMPLE_DIR "/pulse-arrow.ani"));
    ASSERT_TRUE(fromResource.isValid()) << fromResource.errorString().toStdString();
    ASSERT_TRUE(fromFile.isValid()) << fromFile.errorString().toStdString();
    ASSERT_EQ(fromResource.stepCount(), fromFile.stepCount());
    ASSERT_EQ(fromResource.frameCount(), fromFile.frameCount());
    for (int i = 0; i < fromFile.stepCount(); ++i) {
        EXPECT_EQ(fromResource.step(i).frame, fromFile.step(i).frame);
        EXPECT_EQ(fromResource.step(i).delay, fromFile.step(i).delay);
    }
    EXPECT_EQ(fromResource.frame(0)[0].image, fromFile.frame(0)[0].image);
}

// Of a frame's images, the one nearest the cursor size is shown, with its own hotspot.
TEST_F(AnimatedCursorTest, ShowsTheImageNearestTheCursorSize)
{
    // Each image has its own hotspot and colour, so the right size shown with another image's
    // hotspot would fail.
    anitest::Bytes frame = anitest::Ico()
                               .Cursor(1, 1)
                               .Bmp32(16, 16, std::vector<uint32_t>(size_t { 16 } * 16, 0xFF102030))
                               .Cursor(2, 3)
                               .Bmp32(32, 32, std::vector<uint32_t>(size_t { 32 } * 32, 0xFF405060))
                               .Cursor(4, 5)
                               .Bmp32(48, 48, std::vector<uint32_t>(size_t { 48 } * 48, 0xFF708090))
                               .Bytes();
    QByteArray bytes = Bytes(anitest::Ani().Anih(1, 6, 1, 1).List("fram").Icon(frame).End().Bytes());
    // With 64, the largest image is nearest: 48 is 16 away and 32 is 32 away. "none" is no number,
    // so it counts as unset and gives the default of 24.
    struct Case {
        const char* Size;
        int Expected;
        QPoint HotSpot;
    };
    // 24 lies as far from 16 as from 32, and 40 from 32 as from 48: the first image wins.
    for (const Case& c :
        { Case { nullptr, 16, { 1, 1 } }, Case { "32", 32, { 2, 3 } }, Case { "48", 48, { 4, 5 } },
            Case { "40", 32, { 2, 3 } }, Case { "64", 48, { 4, 5 } }, Case { "none", 16, { 1, 1 } } }) {
        // Declared before the cursor, so the variable holds for the whole pass, including the
        // later calls of cursorSize and cursor.
        CursorSizeScope size(c.Size);
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        AnimatedCursor cursor(&buffer);
        ASSERT_TRUE(cursor.isValid()) << cursor.errorString().toStdString();
        EXPECT_EQ(cursor.frame(0).size(), 3);
        // The order of the test matters: std::stoi would throw on "none", so it is reached for
        // numbers only.
        EXPECT_EQ(AnimatedCursor::cursorSize(),
            c.Size != nullptr && std::string(c.Size) != "none" ? std::stoi(c.Size) : 24);
        QCursor shown = cursor.cursor();
        EXPECT_EQ(shown.pixmap().size(), QSize(c.Expected, c.Expected))
            << (c.Size != nullptr ? c.Size : "unset");
        EXPECT_EQ(shown.hotSpot(), c.HotSpot) << (c.Size != nullptr ? c.Size : "unset");
    }
}

// The timer shows the steps in the file's order, asking each step's own delay, and the override
// cursor shows each step's frame.
TEST_F(AnimatedCursorTest, TheTimerShowsTheStepsInOrderAtTheirRates)
{
    // The rates differ so that the delays become 16, 33, 16 and 50 ms. A delay taken from a
    // neighbouring step or from the frame would then show.
    QByteArray bytes = Bytes(ThreeFrames({ 1, 2, 1, 3 }));
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    AnimatedCursor cursor(&buffer);
    ASSERT_TRUE(cursor.isValid()) << cursor.errorString().toStdString();
    // The test relies on the cursor having its timer as a child object, which is how it can read
    // the interval.
    auto* timer = cursor.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    struct Seen {
        int Step;
        int Interval;
        QPoint HotSpot;
    };
    std::vector<Seen> seen;
    // When the signal arrives, the timer must already run with the new step's delay and the
    // override cursor must already show its frame. An interval of -1 records a stopped timer.
    QObject::connect(&cursor, &AnimatedCursor::stepChanged, [&](int step) {
        const QCursor* shown = QGuiApplication::overrideCursor();
        seen.push_back({ step, timer->isActive() ? timer->interval() : -1,
            shown != nullptr ? shown->hotSpot() : QPoint() });
    });
    // The connection is made first, so the showing of step 0 is recorded as well.
    cursor.setOverride();
    EXPECT_TRUE(cursor.isActive());
    // Nine changes are two full rounds of four and the start of a third, so the return from step 3
    // to step 0 is seen twice.
    ASSERT_TRUE(RunUntil([&] { return seen.size() >= 9; }));
    cursor.stop();
    EXPECT_FALSE(cursor.isActive());
    EXPECT_FALSE(timer->isActive());
    const int delays[] = { 16, 33, 16, 50 };
    const QPoint hotSpots[] = { { 5, 6 }, { 1, 2 }, { 3, 4 }, { 1, 2 } };
    // More than nine changes may have been recorded by the time the loop stops; the first nine are
    // enough. Change 8 is 8 % 4 = 0, the first step again.
    for (size_t i = 0; i < 9; ++i) {
        int step = static_cast<int>(i % 4);
        EXPECT_EQ(seen[i].Step, step) << "change " << i;
        EXPECT_EQ(seen[i].Interval, delays[step]) << "change " << i;
        EXPECT_EQ(seen[i].HotSpot, hotSpots[step]) << "change " << i;
    }
}

TEST_F(AnimatedCursorTest, StopAndTheDestructorRestoreTheOverrideCursor)
{
    QByteArray bytes = Bytes(ThreeFrames({ 1, 1, 1, 1 }));
    // Qt keeps override cursors on a stack. This one lies beneath the animated cursor and must
    // come back whenever that goes.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    {
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        AnimatedCursor cursor(&buffer);
        cursor.setOverride();
        // A second call must not push a second entry, or the single stop below would uncover the
        // animated cursor instead of the wait cursor.
        cursor.setOverride();
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(5, 6));
        // Step 2 shows frame 1, whose hotspot is (3, 4).
        ASSERT_TRUE(RunUntil([&] { return cursor.currentStep() == 2; }));
        EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(3, 4));
        cursor.stop();
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Stopping also goes back to the first step, so the next showing starts from the
        // beginning.
        EXPECT_EQ(cursor.currentStep(), 0);
        // A second stop has nothing to restore. Popping the stack again would take away the wait
        // cursor, which belongs to the test.
        cursor.stop();
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Shown again and then destroyed while showing.
        cursor.setOverride();
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    }
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The test removes its own entry, since TearDown expects an empty stack.
    QGuiApplication::restoreOverrideCursor();
}

// A widget shows each step while the pointer is over it, waits at its step while the pointer is
// elsewhere, and gets its own cursor back at the end; a widget destroyed while it shows the
// cursor drops out. The pointer moves through the platform (the offscreen platform's cursor
// sends the windows their enter and leave events as a window system does).
TEST_F(AnimatedCursorTest, AWidgetShowsTheStepsWhileThePointerIsOverIt)
{
    QByteArray bytes = Bytes(ThreeFrames({ 1, 1, 1, 1 }));
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    AnimatedCursor cursor(&buffer);
    auto* timer = cursor.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    // The point lies outside both windows placed below, which end at x = 250 and x = 600, so no
    // widget starts under the pointer.
    QCursor::setPos(700, 500);
    QWidget crossed;
    crossed.setCursor(Qt::CrossCursor);
    crossed.setGeometry(50, 50, 200, 100);
    // A child without a cursor of its own has none again after (a window keeps the attribute).
    QWidget window;
    window.setGeometry(400, 50, 200, 100);
    auto* plainChild = new QWidget(&window);
    // The child fills its window, so the middle of the window is over the child.
    plainChild->setGeometry(0, 0, 200, 100);
    QWidget& plain = *plainChild;
    crossed.show();
    window.show();
    // Lets the windows be shown before the cursor is applied and the pointer moves.
    QCoreApplication::processEvents();
    // Made on the heap so that it can be destroyed while the cursor is applied to it.
    auto* gone = new QWidget;
    cursor.apply(&crossed);
    cursor.apply(&plain);
    // Applying twice must keep what was saved the first time. If the animated cursor were saved as
    // the widget's own, stop would leave the child with it.
    cursor.apply(&plain);
    cursor.apply(gone);
    // A null widget is ignored.
    cursor.apply(nullptr);
    // Active means that the cursor is applied somewhere, not that it is moving: the timer may be
    // stopped, as it is just below.
    EXPECT_TRUE(cursor.isActive());
    EXPECT_EQ(crossed.cursor().hotSpot(), QPoint(5, 6));
    EXPECT_EQ(plain.cursor().hotSpot(), QPoint(5, 6));
    // The later steps and the final stop go over the remaining widgets and must no longer touch
    // this one.
    delete gone;
    EXPECT_FALSE(timer->isActive()) << "the pointer is over none of the widgets";
    QElapsedTimer waited;
    waited.start();
    // At 16 ms a step, this wait is long enough for about six steps if the timer were running.
    while (waited.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(cursor.currentStep(), 0);

    QCursor::setPos(crossed.geometry().center());
    ASSERT_TRUE(RunUntil([&] { return cursor.currentStep() == 2; }));
    EXPECT_EQ(crossed.cursor().hotSpot(), QPoint(3, 4));
    // Both widgets take the new frame, including the one the pointer is not over, so they never
    // differ in step.
    EXPECT_EQ(plain.cursor().hotSpot(), QPoint(3, 4));
    // The pointer goes straight from one widget to the other. Reaching step 0 from step 2 means
    // that the steps went on and wrapped round under the second widget.
    QCursor::setPos(window.geometry().center());
    ASSERT_TRUE(RunUntil([&] { return cursor.currentStep() == 0; }));
    EXPECT_EQ(plain.cursor().hotSpot(), QPoint(5, 6));
    QCursor::setPos(700, 500);
    // Gives the leave event a chance to be handled before the timer is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(timer->isActive()) << "the pointer left the widgets";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    cursor.stop();
    EXPECT_EQ(crossed.cursor().shape(), Qt::CrossCursor);
    // The child had no cursor of its own, so the attribute is cleared. Setting an arrow instead
    // would stop it from inheriting its parent's cursor.
    EXPECT_FALSE(plain.testAttribute(Qt::WA_SetCursor));
    EXPECT_FALSE(cursor.isActive());
}

// A refused file is invalid with the component's reader's reason, and shows nothing.
TEST_F(AnimatedCursorTest, ARefusedFileSaysWhyAndShowsNothing)
{
    anitest::Bytes good = ThreeFrames({ 1, 1, 1, 1 });
    // The first half of a good file: its beginning is right and its data ends too soon.
    anitest::Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    for (const Case& c : { Case { "empty", QByteArray() }, Case { "text", QByteArray("hello, world") },
             Case { "cut in half", Bytes(cut) },
             Case { "a junk entry",
                 Bytes(anitest::Ani().Anih(1, 6, 1, 1).Chunk("JUNK", { 1, 2, 3, 4 }).Bytes()) },
             Case { "a frame that is no icon",
                 Bytes(anitest::Ani()
                           .Anih(1, 6, 1, 1)
                           .List("fram")
                           .Icon({ 9, 9, 9, 9, 9, 9 })
                           .End()
                           .Bytes()) } }) {
        // The expected reason comes from the reader itself, so the wording is not repeated here.
        // The check that it is not empty proves that the reader really refuses the case.
        std::string reason = ReaderRefusal(c.Bytes);
        ASSERT_FALSE(reason.empty()) << c.Name;
        // QBuffer needs an array it may write to, and the case is const.
        QByteArray bytes = c.Bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        AnimatedCursor cursor(&buffer);
        EXPECT_FALSE(cursor.isValid()) << c.Name;
        EXPECT_EQ(cursor.errorString().toStdString(), "Error reading cursor file: " + reason) << c.Name;
        EXPECT_EQ(cursor.stepCount(), 0) << c.Name;
        QWidget widget;
        // Both ways of showing are tried, and an invalid cursor must leave the widget and the
        // application as they were.
        cursor.apply(&widget);
        cursor.setOverride();
        EXPECT_FALSE(widget.testAttribute(Qt::WA_SetCursor)) << c.Name;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.Name;
        EXPECT_FALSE(cursor.isActive()) << c.Name;
    }
    AnimatedCursor missing(QStringLiteral("/nonexistent/none.ani"));
    EXPECT_FALSE(missing.isValid());
    // Only the start is compared, because the rest is the system's own wording.
    EXPECT_TRUE(missing.errorString().startsWith(QStringLiteral("cannot open /nonexistent/none.ani: ")))
        << missing.errorString().toStdString();
    // The cast chooses the constructor that takes a device; a null device is reported and not
    // followed.
    AnimatedCursor closed(static_cast<QIODevice*>(nullptr));
    EXPECT_EQ(closed.errorString(), QStringLiteral("the device is not open for reading"));
}

// A small file of large, well-compressed frames holds no more as a cursor than the system's
// loader takes: the reader accepts it, the cursor refuses it, saying why.
TEST_F(AnimatedCursorTest, FramesOfMorePixelsThanACursorHoldsAreRefused)
{
    anitest::Bytes large
        = anitest::Ico().Png(1024, 1024, std::vector<uint32_t>(size_t { 1024 } * 1024, 0)).Bytes();
    anitest::Ani ani;
    ani.Anih(17, 6, 17, 1).List("fram");
    // One frame has 1024 x 1024 = 1048576 pixels. Sixteen of them are exactly 16777216, which is
    // not more than the limit, so seventeen is the smallest number refused.
    for (int i = 0; i < 17; ++i)
        ani.Icon(large);
    QByteArray bytes = Bytes(ani.End().Bytes());
    // Shows that the refusal below is the cursor's own limit and not the reader's.
    ASSERT_EQ(ReaderRefusal(bytes), "");
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    AnimatedCursor cursor(&buffer);
    EXPECT_FALSE(cursor.isValid());
    EXPECT_EQ(cursor.errorString(),
        QStringLiteral("Error reading cursor file: the frames hold more than 16777216 pixels"));
}

// Frames decoded already, as the platform's screen cursors hand them over.
TEST_F(AnimatedCursorTest, DecodedFramesMakeACursorOrSayWhyNot)
{
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(0xFFFF0000);
    const AnimatedCursor::Frame frame { { red, QPoint(2, 3), 32 } };
    // A delay of 0 is raised to 1 ms, while 40 stays as it is.
    AnimatedCursor good({ frame, frame }, { { 1, 0 }, { 0, 40 } });
    ASSERT_TRUE(good.isValid());
    EXPECT_EQ(good.step(0).delay, 1);
    EXPECT_EQ(good.step(1).delay, 40);
    EXPECT_EQ(good.cursor().hotSpot(), QPoint(2, 3));
    struct Case {
        QList<AnimatedCursor::Frame> Frames;
        QList<AnimatedCursor::Step> Steps;
        const char* Error;
    };
    // Steps and frames are numbered from 0, so with one frame, frame 1 is already out of range. In
    // the last case frame 1 is refused for its null image although no step shows it.
    for (const Case& c :
        { Case { {}, { { 0, 10 } }, "the cursor has no frames" },
            Case { { frame }, {}, "the cursor has no steps" },
            Case { { frame }, { { 0, 10 }, { 1, 10 } }, "step 1 shows frame 1, but the cursor has 1 frames" },
            Case { { frame }, { { -1, 10 } }, "step 0 shows frame -1, but the cursor has 1 frames" },
            Case { { frame, { { QImage(), QPoint(), 32 } } }, { { 0, 10 } }, "frame 1 has no image" } }) {
        AnimatedCursor cursor(c.Frames, c.Steps);
        EXPECT_FALSE(cursor.isValid()) << c.Error;
        EXPECT_EQ(cursor.errorString().toStdString(), c.Error);
    }
}

// Every file of the shared corpus plays as the component's reader reads it: the same steps,
// frames and rates, or refused with the same reason.
TEST_F(AnimatedCursorTest, CorpusFilesPlayAsTheReaderReadsThem)
{
    std::filesystem::path corpus = std::filesystem::path(ANI_SHARED_DIR) / "corpus" / "ani";
    if (!std::filesystem::is_directory(corpus)) {
        // On a build server a missing corpus is a failure, so the test cannot be skipped there
        // unnoticed; elsewhere it is only skipped.
        if (qgetenv("CI") == "true")
            FAIL() << "the shared corpus is not beside the checkout (" << corpus << "), and CI=true";
        GTEST_SKIP() << "the shared corpus is not beside the checkout (" << corpus << ")";
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus))
        if (entry.is_regular_file() && entry.path().extension() == ".ani")
            files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the order of the messages the same from run to
    // run.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    int played = 0;
    for (const std::filesystem::path& path : files) {
        QFile file(QString::fromStdString(path.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        QByteArray bytes = file.readAll();
        // The cursor opens the file by its path while the reader below gets the same bytes
        // directly, so each result is reached separately.
        AnimatedCursor cursor(QString::fromStdString(path.string()));
        ANICursorList::TANICursor read;
        ANICursorList::TANIReadReport report;
        read.LoadData(bytes.constData(), bytes.size());
        try {
            read.SetFields(&report);
        } catch (const std::exception&) {
            EXPECT_FALSE(cursor.isValid()) << path;
            EXPECT_EQ(cursor.errorString().toStdString(), "Error reading cursor file: " + report.Reason)
                << path;
            // A refused file ends here and is not counted as played.
            continue;
        }
        ASSERT_TRUE(cursor.isValid()) << path << ": " << cursor.errorString().toStdString();
        ++played;
        EXPECT_EQ(cursor.frameCount(), static_cast<int>(report.Frames.size())) << path;
        // Fatal, because the loop below uses the cursor's step count to index the reader's
        // sequence and rates.
        ASSERT_EQ(cursor.stepCount(), read.GetStepCount()) << path;
        std::vector<int32_t> sequence = read.Sequence();
        std::vector<int32_t> rates = read.Rates();
        for (int i = 0; i < cursor.stepCount(); ++i) {
            // The rate is made unsigned first and then widened, since a large rate times 1000 does
            // not fit in 32 bits. The result is held between 1 and INT_MAX: rate 0 gives 0 and
            // becomes 1, and rate 3 gives 50.
            uint64_t delay = uint64_t { static_cast<uint32_t>(rates[static_cast<size_t>(i)]) } * 1000 / 60;
            EXPECT_EQ(cursor.step(i).frame, sequence[static_cast<size_t>(i)]) << path << " step " << i;
            EXPECT_EQ(
                cursor.step(i).delay, std::max<int>(1, static_cast<int>(std::min<uint64_t>(delay, INT_MAX))))
                << path << " step " << i;
        }
        for (int i = 0; i < cursor.frameCount(); ++i) {
            AnimatedCursor::Frame frame = cursor.frame(i);
            // Stops at an empty frame, since the loop over its images would otherwise pass without
            // checking anything.
            ASSERT_FALSE(frame.isEmpty()) << path << " frame " << i;
            for (const AnimatedCursor::FrameImage& image : frame)
                EXPECT_FALSE(image.image.isNull()) << path << " frame " << i;
        }
    }
    // A corpus in which every file was refused would satisfy the checks above, so at least one
    // must have played.
    EXPECT_GT(played, 0);
}

int main(int argc, char** argv)
{
    // GoogleTest takes its own options out of argv here, before Qt reads the rest, and the flag
    // tested below is set by this call.
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as CTest does at build time) must not need a display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // One application serves all the tests and outlives them; the widgets, cursors and timers need
    // it.
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
