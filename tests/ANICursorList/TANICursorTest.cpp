// The animated cursor: construction and destruction, the accessors, and drawing one step.
#include "ANICursorList/TANICursor.h"
#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"
#include "platform/Controls/TTimer.h"
#include "platform/Controls/TWinControl.h"
#include "tests/support/TANICursorTestPeer.h"
#include "tests/support/TestPlatform.h"

#include <algorithm>
#include <array>
#include <climits>
#include <gtest/gtest.h>
#include <memory>

using ANICursorList::TANICursor;
using anitest::Ani;

namespace {

using CursorPeer = ANICursorList::TANICursorTestPeer;

// Colours are written as 0xAARRGGBB with full alpha, so they can be compared directly with what
// Sheet::At returns. They differ from each other and from Paper, so a pixel's colour tells which
// frame, or which background, was painted there.
constexpr uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, Yellow = 0xFFFFFF00;
constexpr uint32_t Paper = 0xFF808080; // what the bitmap holds before a step is drawn

// Goes through the same two calls for each test file: the bytes are handed over first, because
// SetFields takes no argument and works on what the cursor already holds. The caller owns the
// result.
std::unique_ptr<TANICursor> ReadCursor(const anitest::Bytes& file)
{
    auto cursor = std::make_unique<TANICursor>();
    anitest::SetData(*cursor, file);
    cursor->SetFields();
    return cursor;
}

// Four frames told apart by colour and size, shown in reverse: step s shows frame 3 - s.
std::unique_ptr<TANICursor> FourFramesReversed()
{
    return ReadCursor(Ani()
                          .Anih(4, 10)
                          .Seq({ 3, 2, 1, 0 })
                          .Frame(4, 4, Red)
                          .Frame(6, 6, Green)
                          .Frame(8, 8, Blue)
                          .Frame(10, 10, Yellow)
                          .Bytes());
}

// Looks a frame up by its place in the icon list, bypassing the sequence, so that GetIcon has
// something independent to be compared with. The pointer belongs to the cursor and the cast is
// unchecked.
vcl::TIcon* IconAt(const TANICursor& cursor, int index)
{
    return static_cast<vcl::TIcon*>(CursorPeer::Icons(cursor)->Get(index));
}

// A bitmap of paper colour to draw on.
class Sheet {
public:
    Sheet(int width, int height)
        : FBitmap(width, height)
    {
        // This colour has to match Paper, since Untouched compares with that constant. The canvas
        // brush keeps it afterwards, so a test that wants to see the canvas brush at work must set
        // another colour first.
        FBitmap.Canvas()->Brush()->SetColor(vcl::RGB(0x80, 0x80, 0x80));
        FBitmap.Canvas()->FillRect({ 0, 0, width, height });
    }
    vcl::TCanvas* Canvas() { return FBitmap.Canvas(); }
    uint32_t At(int x, int y) const { return FBitmap.Pixel(x, y); }

    // The smallest rectangle holding every pixel of the colour, as left, top, width, height.
    std::array<int, 4> Extent(uint32_t pixel) const
    {
        // The bounds start inverted so that the first match replaces all four. If the colour is
        // absent they stay that way: a 20 x 20 sheet then gives { 20, 20, -20, -20 }, which equals
        // no expected rectangle.
        int left = FBitmap.Width(), top = FBitmap.Height(), right = -1, bottom = -1;
        for (int y = 0; y < FBitmap.Height(); ++y)
            for (int x = 0; x < FBitmap.Width(); ++x)
                if (At(x, y) == pixel) {
                    left = std::min(left, x), top = std::min(top, y);
                    right = std::max(right, x), bottom = std::max(bottom, y);
                }
        // Right and bottom are the last matching pixels themselves, hence the + 1: columns 3 to 12
        // make a width of 10. The result is a bounding box only, so pixels of other colours inside
        // it go unnoticed.
        return { left, top, right - left + 1, bottom - top + 1 };
    }
    bool Untouched() const
    {
        for (uint32_t pixel : FBitmap.Pixels())
            if (pixel != Paper)
                return false;
        return true;
    }

private:
    vcl::TBitmap FBitmap;
};

// A control that counts the requests to repaint it and notes the cursor's timer state then.
class WatchedControl : public vcl::TWinControl {
public:
    WatchedControl()
        : vcl::TWinControl(nullptr)
    {
    }
    // Runs while the cursor is being destroyed, so it may only look at parts of the cursor that
    // still exist then; the timer is one of them. The inherited Invalidate is not called.
    void Invalidate() override
    {
        ++Invalidations;
        if (Watched != nullptr)
            TimerEnabledWhenInvalidated = CursorPeer::Timer(*Watched)->Enabled();
    }
    int Invalidations = 0;
    // Borrowed, and may be left null, in which case only the calls are counted.
    const TANICursor* Watched = nullptr;
    // Starts as true so that a later false can only come from an Invalidate call that found the
    // timer disabled.
    bool TimerEnabledWhenInvalidated = true;
};

TEST(TANICursor, StartsEmptyAndUnbound)
{
    // The pointer checks below use ASSERT, which ends the test before a null list or timer would
    // be dereferenced; the plain values use EXPECT, so one mismatch does not hide the others.
    TANICursor cursor;
    ASSERT_NE(CursorPeer::Data(cursor), nullptr);
    EXPECT_EQ(CursorPeer::Data(cursor)->Size(), 0);
    ASSERT_NE(CursorPeer::Icons(cursor), nullptr);
    EXPECT_EQ(CursorPeer::Icons(cursor)->Count(), 0);
    ASSERT_NE(CursorPeer::Rates(cursor), nullptr);
    EXPECT_EQ(CursorPeer::Rates(cursor)->Count(), 0);
    ASSERT_NE(CursorPeer::Sequence(cursor), nullptr);
    EXPECT_EQ(CursorPeer::Sequence(cursor)->Count(), 0);
    EXPECT_EQ(cursor.GetStepCount(), 0);
    EXPECT_EQ(CursorPeer::DefaultRate(cursor), 0);
    EXPECT_EQ(cursor.GetTitle(), "");
    EXPECT_EQ(cursor.GetAuthor(), "");
    EXPECT_FALSE(CursorPeer::Animated(cursor));
    EXPECT_EQ(CursorPeer::Control(cursor), nullptr);
    EXPECT_EQ(CursorPeer::Brush(cursor), nullptr);
    for (int field : { CursorPeer::X(cursor), CursorPeer::Y(cursor), CursorPeer::Width(cursor),
             CursorPeer::Height(cursor), CursorPeer::Step(cursor) })
        EXPECT_EQ(field, 0);
    ASSERT_NE(CursorPeer::Timer(cursor), nullptr);
    EXPECT_EQ(CursorPeer::Timer(cursor)->Owner(), nullptr);
    EXPECT_FALSE(CursorPeer::Timer(cursor)->Enabled());
    // The handler is already bound to this very object while the timer is still disabled, so
    // starting an animation needs no further wiring.
    EXPECT_TRUE(
        CursorPeer::Timer(cursor)->OnTimer() == vcl::TNotifyEvent::Bind(&cursor, &TANICursor::TimerEvent));
}

TEST(TANICursor, AccessorsAnswerWhatWasRead)
{
    // The header announces 3 steps but the file holds one frame, which shows that the step count
    // comes from the header and not from the number of icons. The title has bytes beyond ASCII to
    // check that they come back unchanged.
    auto cursor = ReadCursor(Ani().Info("Busy \xE9t\xE9", "Somebody").Anih(3, 10).Frame(4, 4, Red).Bytes());
    EXPECT_EQ(cursor->GetTitle(), "Busy \xE9t\xE9");
    EXPECT_EQ(cursor->GetAuthor(), "Somebody");
    EXPECT_EQ(cursor->GetStepCount(), 3);
}

TEST(TANICursor, DestroyingRunningAnimationDisablesTimerThenInvalidatesControl)
{
    // Declared before the cursor so that it outlives it: the cursor's destructor calls back into
    // this control.
    WatchedControl control;
    auto cursor = FourFramesReversed();
    CursorPeer::Control(*cursor) = &control;
    CursorPeer::Animated(*cursor) = true;
    CursorPeer::Timer(*cursor)->SetEnabled(true);
    // A raw pointer is needed because reset() empties the unique_ptr before the destructor runs,
    // so the control could not reach the cursor through it.
    control.Watched = cursor.get();
    cursor.reset();
    EXPECT_EQ(control.Invalidations, 1);
    EXPECT_FALSE(control.TimerEnabledWhenInvalidated);
}

TEST(TANICursor, DestroyingStoppedAnimationTouchesNoControl)
{
    WatchedControl control;
    auto cursor = FourFramesReversed();
    // The control is bound but Animated stays false, so a bound control alone must not cause a
    // repaint request.
    CursorPeer::Control(*cursor) = &control;
    cursor.reset();
    EXPECT_EQ(control.Invalidations, 0);
}

TEST(TANICursor, FreshCursorIsDestroyedWithoutError)
{
    auto cursor = std::make_unique<TANICursor>();
    EXPECT_NO_THROW(cursor.reset());
}

TEST(TANICursor, GetIconFollowsTheSequence)
{
    auto cursor = FourFramesReversed();
    // Compares pointers, so GetIcon must hand out the list's own icon and not a copy. Step 0 gives
    // frame 3, the one 10 pixels wide.
    for (int step = 0; step < 4; ++step)
        EXPECT_EQ(cursor->GetIcon(step), IconAt(*cursor, 3 - step)) << "step " << step;
    EXPECT_EQ(cursor->GetIcon(0)->Width(), 10);
}

// Unlike DrawIcon, GetIcon does not clamp. The number in the message tells which lookup failed: in
// the last case step 1 is valid, but its sequence value 2 is past the two frames, so the message
// names 2 and not 1.
TEST(TANICursor, GetIconRaisesTheListErrorOutsideTheLists)
{
    struct Case {
        const char* Name;
        anitest::Bytes File;
        int Step;
        const char* Message;
    } cases[] = {
        { "step equal to the sequence length", Ani().Anih(2, 5).Frame(4, 4, Red).Frame(4, 4, Green).Bytes(),
            2, "List index out of bounds (2)" },
        { "negative step", Ani().Anih(2, 5).Frame(4, 4, Red).Bytes(), -1, "List index out of bounds (-1)" },
        { "sequence value equal to the frame count",
            Ani().Anih(2, 5).Seq({ 0, 2 }).Frame(4, 4, Red).Frame(4, 4, Green).Bytes(), 1,
            "List index out of bounds (2)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto cursor = ReadCursor(c.File);
        try {
            cursor->GetIcon(c.Step);
            ADD_FAILURE() << "no error";
        } catch (const vcl::EListError& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
    }
}

TEST(TANICursor, DrawIconClampsTheStep)
{
    // With four steps the valid range is 0 to 3. Step -5 becomes 0, which shows frame 3 (yellow,
    // 10 pixels), and step 1000 becomes 3, which shows frame 0 (red, 4 pixels).
    auto cursor = FourFramesReversed();
    struct Case {
        int Step;
        uint32_t Shown;
        int Size;
    } cases[] = { { -5, Yellow, 10 }, { 0, Yellow, 10 }, { 2, Green, 6 }, { 3, Red, 4 }, { 4, Red, 4 },
        { 1000, Red, 4 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Step);
        Sheet sheet(20, 20);
        vcl::TBrush brush;
        cursor->DrawIcon(sheet.Canvas(), 3, 2, c.Step, -1, -1, &brush);
        EXPECT_EQ(sheet.Extent(c.Shown), (std::array<int, 4> { 3, 2, c.Size, c.Size }));
    }
}

// The clamp takes the step count - 1 in wrapping 32-bit arithmetic: for the lowest count the
// last step is the highest one, so step 0 and the steps after it are drawn as they are.
TEST(TANICursor, DrawIconWithTheLowestStepCountDrawsStepZero)
{
    // INT_MIN - 1 wraps to INT_MAX, so the upper limit lets any step through while negative ones
    // still become 0. The sequence swaps the two frames, so step 0 is the green one of 6 pixels.
    auto cursor
        = ReadCursor(Ani().Anih(INT_MIN, 10).Seq({ 1, 0 }).Frame(4, 4, Red).Frame(6, 6, Green).Bytes());
    EXPECT_EQ(cursor->ClampedStep(0), 0);
    EXPECT_EQ(cursor->ClampedStep(-5), 0);
    EXPECT_EQ(cursor->ClampedStep(INT_MAX), INT_MAX);
    struct Case {
        int Step;
        uint32_t Shown;
        int Size;
    } cases[] = { { 0, Green, 6 }, { -5, Green, 6 }, { 1, Red, 4 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Step);
        Sheet sheet(20, 20);
        vcl::TBrush brush;
        cursor->DrawIcon(sheet.Canvas(), 3, 2, c.Step, -1, -1, &brush);
        EXPECT_EQ(sheet.Extent(c.Shown), (std::array<int, 4> { 3, 2, c.Size, c.Size }));
    }
    // Step 2 is below the limit of INT_MAX and passes unchanged, but the sequence has entries only
    // for 0 and 1, so the list lookup raises the error.
    Sheet sheet(20, 20);
    EXPECT_THROW(cursor->DrawIcon(sheet.Canvas(), 0, 0, 2, -1, -1, nullptr), vcl::EListError)
        << "a step beyond the sequence is not clamped";
}

TEST(TANICursor, DrawIconTakesTheFramesOwnSizeForEachNegativeDimension)
{
    // Step 0 is the yellow frame of 10 x 10. Each dimension is settled on its own, and any
    // negative value counts, not just -1: { -1, 20 } keeps the width of 10 and stretches the
    // height to 20.
    auto cursor = FourFramesReversed();
    struct Case {
        int Width, Height;
        std::array<int, 4> Extent;
    } cases[] = {
        { -1, 20, { 1, 1, 10, 20 } }, { 20, -1, { 1, 1, 20, 10 } }, { -7, -1, { 1, 1, 10, 10 } },
        { 5, 3, { 1, 1, 5, 3 } },
        { 0, 0, { 1, 1, 10, 10 } }, // a size of 0 stays 0, which draws at the icon's own size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
        // Large enough for the biggest case, which ends at 1 + 20 = 21, so clipping cannot shorten
        // an extent.
        Sheet sheet(30, 30);
        vcl::TBrush brush;
        cursor->DrawIcon(sheet.Canvas(), 1, 1, 0, c.Width, c.Height, &brush);
        EXPECT_EQ(sheet.Extent(Yellow), c.Extent);
    }
}

TEST(TANICursor, DrawIconPaintsTheBackgroundWithTheBrushOrTheCanvasBrush)
{
    // A frame transparent but for its top-left pixel: the rest of it shows the background.
    std::vector<uint32_t> pixels(16, 0x00000000);
    pixels[0] = Red;
    auto cursor = ReadCursor(Ani().Anih(1, 5).Icon(anitest::Ico().Bmp32(4, 4, pixels).Bytes()).Bytes());

    Sheet withBrush(8, 8);
    vcl::TBrush blue;
    blue.SetColor(vcl::clBlue);
    cursor->DrawIcon(withBrush.Canvas(), 2, 2, 0, -1, -1, &blue);
    EXPECT_EQ(withBrush.At(2, 2), Red);
    // The box is the full 4 x 4 although its corner pixel is red, because the other pixels of that
    // row and column are blue.
    EXPECT_EQ(withBrush.Extent(Blue), (std::array<int, 4> { 2, 2, 4, 4 }));

    Sheet withoutBrush(8, 8);
    // Set after the constructor has filled the sheet, so a background painted with this brush
    // stands out from the paper. clLime is the colour that reads back as Green.
    withoutBrush.Canvas()->Brush()->SetColor(vcl::clLime);
    cursor->DrawIcon(withoutBrush.Canvas(), 2, 2, 0, -1, -1, nullptr);
    EXPECT_EQ(withoutBrush.At(2, 2), Red);
    // The last pixel of the icon: 2 + 4 - 1 = 5 in both directions.
    EXPECT_EQ(withoutBrush.At(5, 5), Green);
    EXPECT_EQ(withoutBrush.Extent(Green), (std::array<int, 4> { 2, 2, 4, 4 }));
    EXPECT_EQ(withoutBrush.At(0, 0), Paper);
}

TEST(TANICursor, DrawIconWithoutStepsRaisesTheListErrorAndDrawsNothing)
{
    // With a step count of 0 the last step is 0 - 1 = -1, and both steps end up there, hence the
    // same message for 0 and 3. The file does hold a frame, so the error comes from the step and
    // not from a lack of icons.
    auto cursor = ReadCursor(Ani().Anih(0, 5).Frame(4, 4, Red).Bytes());
    for (int step : { 0, 3 }) {
        SCOPED_TRACE(step);
        Sheet sheet(8, 8);
        try {
            cursor->DrawIcon(sheet.Canvas(), 0, 0, step, -1, -1, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const vcl::EListError& error) {
            EXPECT_EQ(error.Message(), "List index out of bounds (-1)");
        }
        EXPECT_TRUE(sheet.Untouched());
    }
}

} // namespace
