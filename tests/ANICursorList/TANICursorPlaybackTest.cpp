// Playback on the headless backend's virtual clock: which step is painted when, where, at what
// size, and what the timer and the control see in every state.
#include "ANICursorList/TANICursor.h"
#include "ANICursorList/TANICursorList.h"
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TTimer.h"
#include "platform/Controls/TWinControl.h"
#include "platform/Graphics/TBitmap.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TANICursorTestPeer.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using CursorPeer = ANICursorList::TANICursorTestPeer;

using ANICursorList::TANICursor;
using anitest::Ani;

// Colours are compared as 32-bit pixels with alpha in the top byte; FF there means opaque.
constexpr uint32_t Red = 0xFFFF0000u;
constexpr uint32_t Green = 0xFF00FF00u;
constexpr uint32_t Blue = 0xFF0000FFu;
constexpr uint32_t Yellow = 0xFFFFFF00u;
constexpr uint32_t White = 0xFFFFFFFFu;
// Indexed by frame number, so a painted pixel tells which frame was drawn.
constexpr uint32_t FrameColors[] = { Red, Green, Blue, Yellow };
// The colour MakeControl gives its controls, as a surface pixel. Finding it means that no frame
// covers the spot, or that the control has painted itself again.
const uint32_t Background = vcl::ColorToPixel(vcl::clSilver); // NOLINT(cert-err58-cpp): cannot throw

// Argb has no default, so a braced value has to name the size first.
struct FrameLook {
    int Width = 8, Height = 8;
    uint32_t Argb;
};

// A cursor read from an ANI file with the given header, rates, sequence and frames.
std::unique_ptr<TANICursor> MakeCursor(int steps, const std::vector<FrameLook>& frames,
    std::initializer_list<int32_t> rates, std::initializer_list<int32_t> sequence = {},
    int32_t defaultRate = 10)
{
    Ani ani;
    // The step count goes into the header as given, while the frame count is taken from the list.
    // That lets a test ask for more steps than there are frames, for none, or for a negative
    // number.
    ani.Anih(steps, defaultRate, static_cast<int32_t>(frames.size()));
    // Without rates the block is left out and every step takes the header's default: 10, which is
    // 140 ms.
    if (rates.size() != 0)
        ani.Rate(rates);
    // Without a sequence, step i shows frame i.
    if (sequence.size() != 0)
        ani.Seq(sequence);
    ani.List("fram");
    for (const FrameLook& frame : frames)
        ani.Frame(frame.Width, frame.Height, frame.Argb);
    ani.End();
    auto cursor = std::make_unique<TANICursor>();
    anitest::SetData(*cursor, ani.Bytes());
    // Has to follow SetData, as it fills the cursor's fields from the bytes stored there.
    cursor->SetFields();
    return cursor;
}

// count may be 0 to 4, the number of entries in FrameColors; the loop does not check it.
std::vector<FrameLook> Frames(int count)
{
    std::vector<FrameLook> frames;
    frames.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        frames.push_back({ 8, 8, FrameColors[i] });
    return frames;
}

// Holds two controls and a cursor that paints on them. Time passes only when a test advances the
// headless clock, so steps, pixels and due times can be compared exactly.
class Playback : public testing::Test {
protected:
    void SetUp() override
    {
        Control = MakeControl();
        Other = MakeControl();
        // Asking for the handle creates Control's window. Other is left without one, which the
        // test of a window made by painting depends on.
        Window = Control->Handle();
    }
    // Frees the cursor while both controls still exist.
    void TearDown() override { Cursor.reset(); }

    static std::unique_ptr<vcl::TWinControl> MakeControl()
    {
        auto control = std::make_unique<vcl::TWinControl>(nullptr);
        control->SetColor(vcl::clSilver);
        // Every position the tests paint at or read lies within these 64 x 48 pixels.
        control->SetBounds(0, 0, 64, 48);
        return control;
    }

    vcl::THeadlessWidgetset& Headless() { return anitest::Headless(); }
    uint32_t Pixel(int x, int y) { return Headless().SurfacePixel(Window, x, y); }
    uint32_t PixelOf(vcl::TWinControl& control, int x, int y)
    {
        return Headless().SurfacePixel(control.Handle(), x, y);
    }
    // Each painting borrows one device context from the window, so their number is the number of
    // paintings, including those that failed after borrowing.
    int Paintings() { return Headless().Counts(Window).GetDCs; }
    int Invalidations(vcl::TWinControl& control) { return Headless().Counts(control.Handle()).Invalidations; }
    bool TimerArmed() { return Headless().TimerArmed(TimerId()); }
    // The cursor's timer: the one set last.
    vcl::TTimerId TimerId()
    {
        // Reads the recorded settings, so it gives 0 once ClearTimerSettings has run; a test that
        // needs the id afterwards has to fetch it first.
        const auto& settings = Headless().TimerSettings();
        return settings.empty() ? 0 : settings.back().Timer;
    }
    // The totals cover all windows, so a context kept after a failed painting shows up whichever
    // control it came from.
    void ExpectDCsReturned()
    {
        EXPECT_EQ(Headless().BorrowedDCs(), 0);
        EXPECT_EQ(Headless().TotalCounts().GetDCs, Headless().TotalCounts().ReleaseDCs);
    }

    // Each painted step, as the clock moves from event to event.
    struct Painted {
        uint64_t Time;
        int Step;
        uint32_t Color;
        bool operator==(const Painted&) const = default;
    };
    // Fires the given number of timer events and notes the state after each. The painting done by
    // the start itself is not among them, so a list begins with the step that follows step 0.
    std::vector<Painted> RunEvents(int events, int x, int y)
    {
        std::vector<Painted> painted;
        for (int i = 0; i < events; ++i) {
            EXPECT_TRUE(Headless().AdvanceToNextTimer());
            painted.push_back({ Headless().Now(), CursorPeer::Step(*Cursor), Pixel(x, y) });
        }
        return painted;
    }

    // Both outlive the cursor, which may paint on them to the end.
    std::unique_ptr<vcl::TWinControl> Control;
    std::unique_ptr<vcl::TWinControl> Other;
    vcl::HWND Window = nullptr;
    // Declared after the controls, so it would also be destroyed before them, members going in
    // reverse order.
    std::unique_ptr<TANICursor> Cursor;
};

TEST_F(Playback, StepsAppearAtTheirRatesTimesFourteen)
{
    Cursor = MakeCursor(3, Frames(3), { 10, 20, 10 });
    // The two -1 stand for the size of the first frame, here 8 x 8.
    Cursor->Animate(Control.get(), 4, 5, -1, -1, nullptr, true);
    EXPECT_EQ(Pixel(4, 5), Red) << "step 0 is painted at once";
    EXPECT_EQ(CursorPeer::Timer(*Cursor)->Interval(), 140u);
    struct Expected {
        uint64_t Time;
        int Step;
        uint32_t Color;
        uint32_t Interval;
    };
    // A step stays for its own rate times 14 ms: step 1 comes at 140, lasts 20 x 14 = 280 and
    // gives way at 420; step 2 lasts 140, and at 560 the animation is back at step 0. The last
    // column is the wait that begins with the step.
    const Expected expected[]
        = { { 140, 1, Green, 280 }, { 420, 2, Blue, 140 }, { 560, 0, Red, 140 }, { 700, 1, Green, 280 } };
    for (const Expected& e : expected) {
        ASSERT_TRUE(Headless().AdvanceToNextTimer());
        EXPECT_EQ(Headless().Now(), e.Time);
        EXPECT_EQ(CursorPeer::Step(*Cursor), e.Step);
        EXPECT_EQ(Pixel(4, 5), e.Color) << "at " << e.Time;
        EXPECT_EQ(CursorPeer::Timer(*Cursor)->Interval(), e.Interval);
        EXPECT_TRUE(CursorPeer::Timer(*Cursor)->Enabled());
    }
    // One painting at the start and one for each of the four events.
    EXPECT_EQ(Paintings(), 5);
    ExpectDCsReturned();
}

TEST_F(Playback, FourStepsWrapOneStepPerEvent)
{
    Cursor = MakeCursor(4, Frames(4), {});
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
    auto painted = RunEvents(6, 0, 0);
    std::vector<int> steps;
    for (const Painted& p : painted) {
        steps.push_back(p.Step);
        EXPECT_EQ(p.Color, FrameColors[p.Step]);
    }
    EXPECT_EQ(steps, (std::vector<int> { 1, 2, 3, 0, 1, 2 }));
    // Six events at the default rate: 6 x 140 = 840.
    EXPECT_EQ(painted.back().Time, 6 * 140u);
}

// The last step is the step count - 1 in wrapping 32-bit arithmetic: for the lowest count it
// is the highest step, so the animation runs on past step 0 as far as the sequence reaches.
TEST_F(Playback, LowestStepCountRunsOnFromStepZero)
{
    // INT_MIN - 1 wraps to INT_MAX, so step 0 is not taken for the last step.
    Cursor = MakeCursor(INT_MIN, Frames(3), { 10, 20, 30 }, { 0, 1, 2 });
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
    EXPECT_EQ(Pixel(0, 0), Red);
    EXPECT_EQ(CursorPeer::Timer(*Cursor)->Interval(), 140u);
    // Two events and no more, since the sequence ends at step 2. The second comes at 140 + 20 x 14
    // = 420, and the wait set after it is 30 x 14 = 420.
    auto painted = RunEvents(2, 0, 0);
    EXPECT_EQ(painted, (std::vector<Painted> { { 140, 1, Green }, { 420, 2, Blue } }));
    EXPECT_EQ(CursorPeer::Timer(*Cursor)->Interval(), 420u);
}

TEST_F(Playback, SequenceChoosesTheFramePaintedAtEachStep)
{
    // Steps 0 and 1 both show frame 2, blue, and step 2 shows frame 0, red. The third event wraps
    // to step 0, so blue returns.
    Cursor = MakeCursor(3, Frames(3), {}, { 2, 2, 0 });
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
    EXPECT_EQ(Pixel(0, 0), Blue);
    auto painted = RunEvents(3, 0, 0);
    EXPECT_EQ(painted[0].Color, Blue);
    EXPECT_EQ(painted[1].Color, Red);
    EXPECT_EQ(painted[2].Color, Blue);
}

TEST_F(Playback, OneStepRepaintsStepZeroAtEveryEvent)
{
    // The only step is also the last, so each event wraps to it and paints again: 3 x 14 = 42 ms
    // apart, with the start making the fourth painting.
    Cursor = MakeCursor(1, Frames(1), { 3 });
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
    auto painted = RunEvents(3, 0, 0);
    EXPECT_EQ(painted, (std::vector<Painted> { { 42, 0, Red }, { 84, 0, Red }, { 126, 0, Red } }));
    EXPECT_EQ(Paintings(), 4);
    EXPECT_EQ(CursorPeer::Timer(*Cursor)->Interval(), 42u);
}

TEST_F(Playback, IntervalIsTheRateTimesFourteenIn32Bits)
{
    struct Case {
        int32_t Rate;
        uint32_t Interval;
    };
    // The product keeps its low 32 bits and is read as unsigned. -1 gives -14, which is 4294967296
    // - 14 = 4294967282. 306783379 x 14 = 4294967306 is 10 above 2^32, so 10 remains. INT_MAX
    // leaves -14 again, and INT_MIN a multiple of 2^32, so 0.
    const Case cases[] = { { 10, 140 }, { 1, 14 }, { 0, 0 }, { -1, 4294967282u }, { 306783379, 10 },
        { INT_MAX, 4294967282u }, { INT_MIN, 0 } };
    for (const Case& c : cases) {
        auto cursor = MakeCursor(2, Frames(2), { c.Rate, c.Rate });
        // Emptied per case, so the last setting below belongs to this cursor's start.
        Headless().ClearTimerSettings();
        cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
        EXPECT_EQ(CursorPeer::Timer(*cursor)->Interval(), c.Interval) << "rate " << c.Rate;
        ASSERT_FALSE(Headless().TimerSettings().empty());
        EXPECT_TRUE(Headless().TimerSettings().back().Enabled);
        EXPECT_EQ(Headless().TimerSettings().back().Interval, c.Interval) << "handed to the timer unchanged";
        cursor->HideAnimation();
    }
}

TEST_F(Playback, RateOfZeroSetsAnIntervalOfZero)
{
    // Just step 0 has the rate 0; step 1 must come back to 10 x 14 = 140.
    Cursor = MakeCursor(2, Frames(2), { 0, 10 });
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
    EXPECT_EQ(CursorPeer::Timer(*Cursor)->Interval(), 0u);
    EXPECT_TRUE(CursorPeer::Timer(*Cursor)->Enabled());
    // The platform's timer waits its minimum for an interval of 0; the animation goes on.
    ASSERT_TRUE(Headless().AdvanceToNextTimer());
    EXPECT_EQ(Headless().Now(), vcl::TimerMinimumInterval);
    EXPECT_EQ(CursorPeer::Step(*Cursor), 1);
    EXPECT_EQ(CursorPeer::Timer(*Cursor)->Interval(), 140u);
}

TEST_F(Playback, ShowAnimationOnANewCursorDoesNothing)
{
    Cursor = MakeCursor(2, Frames(2), {});
    // Cleared here so that an empty list below speaks for the two calls alone.
    Headless().ClearTimerSettings();
    // No control has been bound by Animate yet, so there is nothing to paint on, and the cursor
    // must not even count as running.
    Cursor->ShowAnimation();
    Cursor->SetAnimation(true);
    EXPECT_FALSE(CursorPeer::Animated(*Cursor));
    EXPECT_EQ(CursorPeer::Control(*Cursor), nullptr);
    EXPECT_TRUE(Headless().TimerSettings().empty());
    EXPECT_EQ(Headless().TotalCounts().GetDCs, 0);
}

TEST_F(Playback, ShowAnimationWhileRunningNeitherRestartsNorRepaints)
{
    Cursor = MakeCursor(3, Frames(3), {});
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
    // Moves on to step 1, because a restart would be visible as a return to step 0.
    Headless().Advance(140);
    // Fetched before the settings are cleared, as TimerId finds the timer through them.
    vcl::TTimerId timer = TimerId();
    uint64_t due = Headless().TimerDue(timer);
    int paintings = Paintings();
    Headless().ClearTimerSettings();
    Cursor->ShowAnimation();
    EXPECT_EQ(CursorPeer::Step(*Cursor), 1);
    EXPECT_EQ(Paintings(), paintings);
    EXPECT_TRUE(Headless().TimerSettings().empty());
    EXPECT_EQ(Headless().TimerDue(timer), due);
}

TEST_F(Playback, HideAnimationWhenStoppedDoesNotInvalidate)
{
    Cursor = MakeCursor(2, Frames(2), {});
    // No control is bound yet, so this call has to return before it reaches for one; the two
    // further down have a control but no running animation.
    Cursor->HideAnimation();
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, false);
    int invalidations = Invalidations(*Control);
    Cursor->HideAnimation();
    Cursor->SetAnimation(false);
    EXPECT_EQ(Invalidations(*Control), invalidations);
}

TEST_F(Playback, HideAnimationStopsAndTheControlCoversTheLastStep)
{
    Cursor = MakeCursor(2, Frames(2), {});
    // Drawn 16 x 16 from (10, 10), the frame covers 10 to 25 both ways, which makes (25, 25) its
    // last pixel.
    Cursor->Animate(Control.get(), 10, 10, 16, 16, nullptr, true);
    Headless().Advance(140);
    EXPECT_EQ(Pixel(25, 25), Green);
    int invalidations = Invalidations(*Control);
    Cursor->HideAnimation();
    EXPECT_FALSE(CursorPeer::Animated(*Cursor));
    EXPECT_FALSE(CursorPeer::Timer(*Cursor)->Enabled());
    EXPECT_EQ(Invalidations(*Control), invalidations + 1);
    EXPECT_EQ(CursorPeer::Step(*Cursor), 1) << "the step is left as it was";
    // Hiding merely invalidates the control; the frame disappears when the control handles its
    // paint message here.
    Headless().ProcessMessages();
    EXPECT_EQ(Pixel(10, 10), Background);
    EXPECT_EQ(Pixel(25, 25), Background);
    int paintings = Paintings();
    Headless().Advance(10000);
    EXPECT_EQ(Paintings(), paintings) << "a disabled timer delivers nothing";
}

TEST_F(Playback, HideThenShowRestartsAtStepZeroAndPaintsAtOnce)
{
    Cursor = MakeCursor(3, Frames(3), { 10, 20, 30 });
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
    // 140 + 280 = 420 ms brings the cursor to step 2, far enough from step 0 for the restart to
    // show.
    Headless().Advance(420);
    EXPECT_EQ(CursorPeer::Step(*Cursor), 2);
    Cursor->HideAnimation();
    Headless().ProcessMessages();
    Cursor->ShowAnimation();
    EXPECT_EQ(CursorPeer::Step(*Cursor), 0);
    EXPECT_EQ(Pixel(0, 0), Red);
    EXPECT_EQ(CursorPeer::Timer(*Cursor)->Interval(), 140u);
    // The new wait counts from the restart at 420 and uses the rate of step 0, 140 ms, not the 420
    // ms of the step it was hidden at.
    EXPECT_EQ(Headless().TimerDue(TimerId()), 420u + 140u);
}

TEST_F(Playback, AnimateOnARunningAnimationMovesItToTheNewControl)
{
    Cursor = MakeCursor(3, Frames(3), {});
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
    Headless().Advance(280);
    int invalidations = Invalidations(*Control);
    // Animate stops the running animation first, which invalidates the control it was on, and then
    // starts from step 0 on the new one.
    Cursor->Animate(Other.get(), 20, 30, -1, -1, nullptr, true);
    EXPECT_EQ(Invalidations(*Control), invalidations + 1) << "the old control is invalidated";
    EXPECT_EQ(CursorPeer::Control(*Cursor), Other.get());
    EXPECT_EQ(CursorPeer::Step(*Cursor), 0);
    EXPECT_EQ(PixelOf(*Other, 20, 30), Red) << "step 0 is painted at the new place at once";
    EXPECT_EQ(PixelOf(*Other, 0, 0), Background);
    Headless().Advance(140);
    EXPECT_EQ(PixelOf(*Other, 20, 30), Green);
    // The old control has painted over the frame in the meantime, without a ProcessMessages call
    // in the test.
    EXPECT_EQ(Pixel(0, 0), Background);
}

TEST_F(Playback, AnimateWithoutShowLeavesTheAnimationStopped)
{
    Cursor = MakeCursor(2, Frames(2), {});
    // The first round meets a cursor that was never started and binds the control; the second can
    // then start it with ShowAnimation and has Animate stop it.
    for (bool running : { false, true }) {
        if (running)
            Cursor->ShowAnimation();
        Cursor->Animate(Control.get(), 3, 4, 5, 6, nullptr, false);
        EXPECT_FALSE(CursorPeer::Animated(*Cursor));
        EXPECT_FALSE(CursorPeer::Timer(*Cursor)->Enabled());
        EXPECT_EQ(CursorPeer::X(*Cursor), 3);
        EXPECT_EQ(CursorPeer::Y(*Cursor), 4);
        EXPECT_EQ(CursorPeer::Width(*Cursor), 5);
        EXPECT_EQ(CursorPeer::Height(*Cursor), 6);
    }
}

TEST_F(Playback, AnimateWithoutAControlChangesNothing)
{
    vcl::TBrush brush;
    Cursor = MakeCursor(2, Frames(2), {});
    Cursor->Animate(Control.get(), 1, 2, 3, 4, &brush, true);
    Headless().Advance(140);
    // A null control makes Animate return before it stops the animation or stores any argument,
    // even though the last argument asks for no showing.
    Cursor->Animate(nullptr, 9, 9, 9, 9, nullptr, false);
    EXPECT_TRUE(CursorPeer::Animated(*Cursor));
    EXPECT_EQ(CursorPeer::Control(*Cursor), Control.get());
    EXPECT_EQ(CursorPeer::X(*Cursor), 1);
    EXPECT_EQ(CursorPeer::Y(*Cursor), 2);
    EXPECT_EQ(CursorPeer::Width(*Cursor), 3);
    EXPECT_EQ(CursorPeer::Height(*Cursor), 4);
    EXPECT_EQ(CursorPeer::Brush(*Cursor), &brush);
    EXPECT_EQ(CursorPeer::Step(*Cursor), 1);
    Headless().Advance(140);
    EXPECT_EQ(CursorPeer::Step(*Cursor), 0) << "the animation runs on";
}

TEST_F(Playback, NegativeSizeIsTheSizeOfFrameIconZero)
{
    // Step 0 shows the second frame, which is larger; the first frame decides the size.
    Cursor = MakeCursor(2, { { 6, 4, Red }, { 12, 12, Green } }, {}, { 1, 0 });
    Cursor->Animate(Control.get(), 2, 2, -1, -1, nullptr, true);
    // 6 x 4 from (2, 2) ends at x = 7 and y = 5, so the larger green frame is shrunk into that
    // area, and the pixels at 8 and 6 stay background.
    EXPECT_EQ(CursorPeer::Width(*Cursor), 6);
    EXPECT_EQ(CursorPeer::Height(*Cursor), 4);
    EXPECT_EQ(Pixel(7, 5), Green);
    EXPECT_EQ(Pixel(8, 5), Background);
    EXPECT_EQ(Pixel(7, 6), Background);

    // Width and height are settled separately: the -1 becomes 6 and the 9 is kept.
    Cursor->Animate(Control.get(), 2, 2, -1, 9, nullptr, false);
    EXPECT_EQ(CursorPeer::Width(*Cursor), 6);
    EXPECT_EQ(CursorPeer::Height(*Cursor), 9);
}

TEST_F(Playback, WidthOfZeroReachesDrawIconAsZero)
{
    Cursor = MakeCursor(1, { { 6, 6, Red } }, {});
    Cursor->Animate(Control.get(), 0, 0, 0, 3, nullptr, true);
    // Just a negative size is replaced by the frame's; 0 is stored and passed on.
    EXPECT_EQ(CursorPeer::Width(*Cursor), 0);
    // DrawIconEx takes a width of 0 as the icon's own.
    EXPECT_EQ(Pixel(5, 2), Red);
    EXPECT_EQ(Pixel(6, 2), Background);
    EXPECT_EQ(Pixel(5, 3), Background);
}

TEST_F(Playback, BrushFillsWhereTheFrameIsTransparent)
{
    // A 2 x 2 frame with one opaque red pixel, drawn 8 x 8.
    auto frame = anitest::Ico().Bmp32(2, 2, { Red, 0, 0, 0 }).Bytes();
    Cursor = std::make_unique<TANICursor>();
    anitest::SetData(*Cursor, Ani().Anih(1, 10, 1).List("fram").Icon(frame).End().Bytes());
    Cursor->SetFields();
    vcl::TBrush brush;
    brush.SetColor(vcl::clBlue);
    // Each source pixel grows to 4 x 4, so (0, 0) lies in the opaque red one and (7, 7) in a
    // transparent one, where the brush shows.
    Cursor->Animate(Control.get(), 0, 0, 8, 8, &brush, true);
    EXPECT_EQ(Pixel(0, 0), Red);
    EXPECT_EQ(Pixel(7, 7), Blue);
    // Without a brush the background is that of a fresh canvas, not the control's colour.
    Cursor->Animate(Control.get(), 20, 20, 8, 8, nullptr, true);
    EXPECT_EQ(Pixel(20, 20), Red);
    EXPECT_EQ(Pixel(27, 27), White);
}

TEST_F(Playback, PaintingMakesTheControlsWindowWhenNeeded)
{
    // Checked first, because a window that already existed would make the test prove nothing.
    EXPECT_FALSE(Other->HandleAllocated());
    Cursor = MakeCursor(1, Frames(1), {});
    Cursor->Animate(Other.get(), 0, 0, -1, -1, nullptr, true);
    EXPECT_TRUE(Other->HandleAllocated());
    EXPECT_EQ(PixelOf(*Other, 0, 0), Red);
}

TEST_F(Playback, FailedFirstPaintingLeavesTheStartHalfDone)
{
    // No steps: the step is clamped to -1 and the look-up fails.
    Cursor = MakeCursor(0, Frames(1), {});
    // A marker value: the start sets the interval after painting, so 777 surviving shows that it
    // never got that far.
    CursorPeer::Timer(*Cursor)->SetInterval(777);
    EXPECT_THROW(Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true), vcl::EListError);
    // The cursor counts as running before step 0 is painted, so a failed painting leaves it
    // running with its timer off. Callers that catch the error have to hide it before a new start
    // can do anything.
    EXPECT_TRUE(CursorPeer::Animated(*Cursor));
    EXPECT_EQ(CursorPeer::Step(*Cursor), 0);
    EXPECT_FALSE(CursorPeer::Timer(*Cursor)->Enabled());
    EXPECT_EQ(CursorPeer::Timer(*Cursor)->Interval(), 777u);
    ExpectDCsReturned();
    // The context was borrowed before the look-up failed, so the attempt counts, and it has been
    // given back.
    EXPECT_EQ(Paintings(), 1);

    Cursor->ShowAnimation();
    EXPECT_EQ(Paintings(), 1) << "counts as running: no second start";

    int invalidations = Invalidations(*Control);
    Cursor->HideAnimation();
    EXPECT_FALSE(CursorPeer::Animated(*Cursor));
    EXPECT_EQ(Invalidations(*Control), invalidations + 1);
    EXPECT_FALSE(CursorPeer::Timer(*Cursor)->Enabled());

    EXPECT_THROW(Cursor->ShowAnimation(), vcl::EListError) << "a start can be tried again";
    EXPECT_EQ(Paintings(), 2);
    ExpectDCsReturned();
}

TEST_F(Playback, FrameWithoutIconFailsThePaintingOfItsStep)
{
    // Step 1 asks for frame 5 where there is just frame 0.
    Cursor = MakeCursor(2, Frames(1), {}, { 0, 5 });
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
    Headless().Advance(140);
    // The error went to the application; the step has advanced and the timer runs on.
    ASSERT_EQ(Headless().MessageBoxes().size(), 1u);
    EXPECT_EQ(Headless().MessageBoxes()[0].Text, "List index out of bounds (5)");
    EXPECT_EQ(CursorPeer::Step(*Cursor), 1);
    EXPECT_TRUE(CursorPeer::Timer(*Cursor)->Enabled());
    EXPECT_EQ(CursorPeer::Timer(*Cursor)->Interval(), 140u);
    // The next event wraps to step 0, whose frame exists, so the painting works again.
    Headless().Advance(140);
    EXPECT_EQ(CursorPeer::Step(*Cursor), 0);
    EXPECT_EQ(Pixel(0, 0), Red);
    ExpectDCsReturned();
}

TEST_F(Playback, MissingFirstRateFailsTheStartAfterStepZeroIsPainted)
{
    Cursor = MakeCursor(2, Frames(2), {});
    // Empties the rates so that the look-up for step 0 fails.
    CursorPeer::Rates(*Cursor)->Clear();
    EXPECT_THROW(Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true), vcl::EListError);
    // The frame is painted before its rate is looked up. The error therefore leaves red on the
    // control, the cursor counting as running, and the timer off.
    EXPECT_EQ(Pixel(0, 0), Red);
    EXPECT_TRUE(CursorPeer::Animated(*Cursor));
    EXPECT_FALSE(CursorPeer::Timer(*Cursor)->Enabled());
    Cursor->HideAnimation();
    EXPECT_FALSE(CursorPeer::Animated(*Cursor));
}

TEST_F(Playback, MissingLaterRateFailsTheEventAfterItsStepIsPainted)
{
    // Three steps and only one rate: the reader keeps the short list.
    Cursor = MakeCursor(3, Frames(3), { 10 });
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
    Headless().Advance(140);
    EXPECT_EQ(Pixel(0, 0), Green);
    EXPECT_EQ(CursorPeer::Step(*Cursor), 1);
    ASSERT_EQ(Headless().MessageBoxes().size(), 1u);
    EXPECT_EQ(Headless().MessageBoxes()[0].Text, "List index out of bounds (1)");
    // The look-up for step 1 fails before a new interval is set, so the timer goes on with the 140
    // ms of step 0.
    EXPECT_EQ(CursorPeer::Timer(*Cursor)->Interval(), 140u) << "the previous interval stays";
    Headless().Advance(140);
    EXPECT_EQ(Pixel(0, 0), Blue);
    EXPECT_EQ(Headless().MessageBoxes().size(), 2u);
    // Back at step 0 the one rate is found again, so no third message appears.
    Headless().Advance(140);
    EXPECT_EQ(CursorPeer::Step(*Cursor), 0);
    EXPECT_EQ(Headless().MessageBoxes().size(), 2u);
}

TEST_F(Playback, CursorWithoutFramesGivenANegativeSize)
{
    vcl::TBrush first;
    Cursor = MakeCursor(1, {}, {});
    // With a size given and no showing, no frame is needed, so this binds the control without an
    // error.
    Cursor->Animate(Control.get(), 1, 2, 7, 8, &first, false);
    // Control, X and Y are stored before the frame is asked for its width, and width, height and
    // brush after it. The failure thus leaves a mix: the new place with the old size and brush.
    // Even the valid height 5 is not taken over.
    EXPECT_THROW(Cursor->Animate(Other.get(), 3, 4, -1, 5, nullptr, true), vcl::EListError);
    EXPECT_EQ(CursorPeer::Control(*Cursor), Other.get());
    EXPECT_EQ(CursorPeer::X(*Cursor), 3);
    EXPECT_EQ(CursorPeer::Y(*Cursor), 4);
    EXPECT_EQ(CursorPeer::Width(*Cursor), 7);
    EXPECT_EQ(CursorPeer::Height(*Cursor), 8);
    EXPECT_EQ(CursorPeer::Brush(*Cursor), &first);
    EXPECT_FALSE(CursorPeer::Animated(*Cursor));
    EXPECT_FALSE(CursorPeer::Timer(*Cursor)->Enabled());

    // A half-done start counts as running: a failing Animate still stops it first.
    EXPECT_THROW(Cursor->Animate(Control.get(), 0, 0, 7, 8, nullptr, true), vcl::EListError);
    EXPECT_TRUE(CursorPeer::Animated(*Cursor));
    int invalidations = Invalidations(*Control);
    // Two things happen in order: the cursor is hidden, which invalidates Control, and then the
    // missing frame makes the size fail. Since the failure comes before the start, the cursor ends
    // up stopped.
    EXPECT_THROW(Cursor->Animate(Other.get(), 0, 0, -1, -1, nullptr, true), vcl::EListError);
    EXPECT_EQ(Invalidations(*Control), invalidations + 1);
    EXPECT_FALSE(CursorPeer::Animated(*Cursor));
}

TEST_F(Playback, DestroyedCursorPaintsNoMore)
{
    Cursor = MakeCursor(2, Frames(2), {});
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
    Headless().Advance(140);
    int paintings = Paintings();
    Cursor.reset();
    // Destroying a running cursor invalidates its control, and the background returns with the
    // paint message.
    Headless().ProcessMessages();
    EXPECT_EQ(Pixel(0, 0), Background);
    Headless().Advance(1000);
    EXPECT_EQ(Paintings(), paintings);
}

TEST_F(Playback, CursorsOnOneControlPaintIndependently)
{
    Cursor = MakeCursor(2, Frames(2), { 10, 10 });
    // Placed at x = 4, the second cursor covers 4 to 11 and the first 0 to 7, so they share 4 to
    // 7.
    auto second = MakeCursor(2, { { 8, 8, Blue }, { 8, 8, Yellow } }, { 15, 15 });
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
    second->Animate(Control.get(), 4, 0, -1, -1, nullptr, true);
    EXPECT_EQ(Pixel(3, 0), Red);
    EXPECT_EQ(Pixel(4, 0), Blue) << "the later one paints over the earlier";
    // At 140 the first cursor is due and paints green over the shared part. The second, with 15 x
    // 14 = 210, follows 70 ms later and covers it with yellow.
    Headless().Advance(140);
    EXPECT_EQ(Pixel(0, 0), Green);
    EXPECT_EQ(Pixel(4, 0), Green) << "each paints over the other where they overlap";
    EXPECT_EQ(Pixel(8, 0), Blue);
    Headless().Advance(70);
    EXPECT_EQ(Pixel(4, 0), Yellow);
    EXPECT_EQ(Pixel(0, 0), Green);
    EXPECT_EQ(CursorPeer::Step(*Cursor), 1);
    EXPECT_EQ(CursorPeer::Step(*second), 1);
}

// The control is freed first while the cursor still counts as running, after a start whose
// painting failed (a cursor without steps) or during a running animation: the cursor forgets
// it at once, stops, and neither a later start nor its own destruction reaches for it (which
// the sanitizer build would see).
TEST_F(Playback, ControlFreedFirstIsNeverTouchedAgain)
{
    struct Case {
        const char* Name;
        int Steps;
        bool StartFails;
    };
    const Case cases[] = { { "failed start", 0, true }, { "running", 2, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doomed = MakeControl();
        Cursor = MakeCursor(c.Steps, Frames(2), {});
        // A cursor without steps fails in its first painting but still counts as running, so both
        // cases reach the freeing in the same state.
        if (c.StartFails)
            EXPECT_THROW(Cursor->Animate(doomed.get(), 0, 0, -1, -1, nullptr, true), vcl::EListError);
        else
            Cursor->Animate(doomed.get(), 0, 0, -1, -1, nullptr, true);
        ASSERT_TRUE(Cursor->Animated());
        doomed.reset();
        EXPECT_FALSE(Cursor->Animated());
        EXPECT_EQ(CursorPeer::Control(*Cursor), nullptr);
        EXPECT_FALSE(CursorPeer::Timer(*Cursor)->Enabled());
        // Taken after the control has gone, so any later painting, by the timer or by
        // ShowAnimation, would raise it.
        int dcs = Headless().TotalCounts().GetDCs;
        Headless().Advance(1000);
        // With no control bound any more this start has to do nothing, just as on a new cursor.
        Cursor->ShowAnimation();
        Cursor->HideAnimation();
        EXPECT_EQ(Headless().TotalCounts().GetDCs, dcs) << "nothing painted on the control that went";
        Cursor.reset();
        ExpectDCsReturned();
    }
}

// Only the control the cursor paints on takes it along: one it has left, or another cursor's,
// may go without stopping it; a cursor freed first is forgotten by its control.
TEST_F(Playback, OnlyTheBoundControlsFreeingStopsTheAnimation)
{
    auto left = MakeControl();
    Cursor = MakeCursor(2, Frames(2), {});
    auto second = MakeCursor(2, Frames(2), {});
    // Cursor starts on left and then moves to Control, while the second cursor stays on left.
    // Freeing left must stop the second and let the first run on.
    Cursor->Animate(left.get(), 0, 0, -1, -1, nullptr, true);
    Cursor->Animate(Control.get(), 0, 0, -1, -1, nullptr, true);
    second->Animate(left.get(), 0, 0, -1, -1, nullptr, true);
    left.reset();
    EXPECT_FALSE(second->Animated());
    EXPECT_TRUE(Cursor->Animated());
    EXPECT_EQ(CursorPeer::Control(*Cursor), Control.get());
    Headless().Advance(140);
    EXPECT_EQ(CursorPeer::Step(*Cursor), 1);
    EXPECT_EQ(Pixel(0, 0), Green);

    // Freed before its control, the cursor leaves nothing behind that the control would call.
    Cursor.reset();
    second.reset();
    // Both cursors are gone, so the control must not try to notify them while it is destroyed.
    EXPECT_NO_THROW(Control.reset());
}

// As a finished program's form is freed: the list was read first, the control made after it
// goes first, while a cursor whose start failed still counts as running on it.
TEST_F(Playback, AFormFreesTheControlBeforeTheListThatPlaysOnIt)
{
    anitest::ScopedTempDir dir;
    std::string file = (dir / "no-steps.ani").string();
    // No steps but one valid frame: the list accepts the file, and the error does not come until
    // painting.
    anitest::Bytes bytes = Ani().Anih(0, 10, 1).List("fram").Frame(4, 4, Red).End().Bytes();
    // The temporary stream closes at the end of the statement, so the file is complete before Add
    // opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto form = std::make_unique<vcl::TComponent>(nullptr);
    // Owned by the form from here on, as is the control below; nothing in the test deletes either
    // of them.
    auto* list = new ANICursorList::TANICursorList(form.get());
    list->Add(file);
    ASSERT_EQ(list->GetCount(), 1);
    auto* cell = new vcl::TWinControl(form.get());
    cell->SetBounds(0, 0, 32, 32);
    // The cursor keeps a pointer to the brush, which therefore has to exist until the form is
    // freed below.
    vcl::TBrush brush;
    EXPECT_THROW(list->Animate(0, cell, 0, 0, 32, 32, &brush, true), vcl::EListError);
    EXPECT_TRUE(list->GetAnimation(0));
    // The owner frees the control while the list's cursor is still bound to it, and then the list,
    // whose cursor must have let go of the control by then.
    EXPECT_NO_THROW(form.reset());
    ExpectDCsReturned();
}

} // namespace
