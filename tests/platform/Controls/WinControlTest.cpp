/*
 * Runs controls against a headless platform that keeps windows, their pixel surfaces and
 * per-window counters in memory. A typical test sets up a control, forces its window with Handle()
 * or HandleNeeded(), changes something, and calls ProcessMessages() before reading pixels, because
 * repainting is queued and not done at once. Small subclasses replace Paint() or count live
 * objects to show when painting happens and who frees whom. Windows live in one shared platform,
 * so the tests that compare WindowCount() rely on no windows being left from before.
 */
#include "platform/Controls/TApplication.h"
#include "platform/Controls/TForm.h"
#include "platform/Controls/TWinControl.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/Windows/Windows.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace {

using vcl::ColorToPixel;
using vcl::TWinControl;

// Surface pixels carry 0xFF in their top byte when opaque, so plain 0 would not match painted
// black.
constexpr uint32_t Black = 0xFF000000u;

// The control has no owner, so the returned pointer frees it. A parent also frees the children
// still on it, so a child's pointer must be declared after its parent's: locals are destroyed in
// reverse order, and the child then leaves the parent before the parent goes. The parent is set
// last because a parent that already has a window gives the child one at once, which should start
// with the right colour and size.
std::unique_ptr<TWinControl> MakeControl(
    vcl::TColor color, int width = 40, int height = 30, TWinControl* parent = nullptr)
{
    auto control = std::make_unique<TWinControl>(nullptr);
    control->SetColor(color);
    control->SetBounds(5, 6, width, height);
    control->SetParent(parent);
    return control;
}

// Draws straight onto the window's surface through a borrowed device context, bypassing the
// control's Paint(). The context has to go back to the same window, and a result of 1 says that it
// was accepted.
void PaintFromOutside(TWinControl& control, int x, int y, int w, int h, uint32_t pixel)
{
    vcl::HDC dc = vcl::GetDC(control.Handle());
    dc->FillRect(x, y, w, h, pixel);
    EXPECT_EQ(vcl::ReleaseDC(control.Handle(), dc), 1);
}

// Setting colour and bounds needs no window. The first Handle() call makes it, and later calls
// return the same one.
TEST(WinControl, WindowIsMadeWhenTheHandleIsFirstNeeded)
{
    auto control = MakeControl(vcl::clLime);
    auto& headless = anitest::Headless();
    EXPECT_FALSE(control->HandleAllocated());
    EXPECT_EQ(headless.WindowCount(), 0);
    vcl::HWND handle = control->Handle();
    EXPECT_TRUE(control->HandleAllocated());
    EXPECT_EQ(control->Handle(), handle);
    EXPECT_EQ(headless.WindowCount(), 1);
    auto bounds = headless.Bounds(handle);
    EXPECT_EQ(bounds.Left, 5);
    EXPECT_EQ(bounds.Top, 6);
    EXPECT_EQ(bounds.Width, 40);
    EXPECT_EQ(bounds.Height, 30);
    // The surface starts as the control's own painting.
    EXPECT_EQ(headless.SurfacePixel(handle, 0, 0), ColorToPixel(vcl::clLime));
    // The last pixel of a 40 x 30 surface, so the whole area has been painted and not just its
    // corner.
    EXPECT_EQ(headless.SurfacePixel(handle, 39, 29), ColorToPixel(vcl::clLime));
    // Making the window paints it once by itself, with no ProcessMessages() call.
    EXPECT_EQ(headless.Counts(handle).Paints, 1);
}

TEST(WinControl, PaintingFromOutsideStaysUntilTheControlIsInvalidated)
{
    auto control = MakeControl(vcl::clWhite);
    auto& headless = anitest::Headless();
    vcl::HWND handle = control->Handle();
    PaintFromOutside(*control, 10, 10, 5, 5, Black);
    headless.Advance(1000);
    EXPECT_EQ(headless.SurfacePixel(handle, 12, 12), Black)
        << "nothing repaints a window that was not invalidated";

    // Invalidate() only marks the window. The black square survives until the messages are
    // processed.
    control->Invalidate();
    EXPECT_EQ(headless.SurfacePixel(handle, 12, 12), Black) << "the painting waits for the loop";
    EXPECT_TRUE(headless.NeedsPaint(handle));
    headless.ProcessMessages();
    EXPECT_EQ(headless.SurfacePixel(handle, 12, 12), ColorToPixel(vcl::clWhite));
    EXPECT_FALSE(headless.NeedsPaint(handle));

    auto counts = headless.Counts(handle);
    EXPECT_EQ(counts.GetDCs, 1);
    EXPECT_EQ(counts.ReleaseDCs, 1);
    EXPECT_EQ(counts.Invalidations, 1);
    // One painting came from making the window and one from the invalidation. The fill from
    // outside does not count as a painting.
    EXPECT_EQ(counts.Paints, 2);
    EXPECT_EQ(headless.BorrowedDCs(), 0);
}

TEST(WinControl, DeviceContextIsClippedToTheClientArea)
{
    auto parent = MakeControl(vcl::clWhite, 100, 100);
    auto child = MakeControl(vcl::clBlue, 20, 20, parent.get());
    auto& headless = anitest::Headless();
    vcl::HDC dc = vcl::GetDC(child->Handle());
    EXPECT_EQ(dc->Width(), 20);
    EXPECT_EQ(dc->Height(), 20);
    // In the child's coordinates this fill runs from -10 to 190. The child sits at (5, 6) in its
    // parent, so without clipping the fill would also cover the parent's pixel (50, 50), which is
    // checked below to be still white.
    dc->FillRect(-10, -10, 200, 200, Black);
    vcl::ReleaseDC(child->Handle(), dc);
    EXPECT_EQ(headless.SurfacePixel(child->Handle(), 19, 19), Black);
    EXPECT_EQ(headless.SurfacePixel(parent->Handle(), 50, 50), ColorToPixel(vcl::clWhite));
}

TEST(WinControl, ReleaseDCReturnsOnlyWhatWasBorrowedFromThatWindow)
{
    auto a = MakeControl(vcl::clWhite);
    auto b = MakeControl(vcl::clWhite);
    vcl::HDC dc = vcl::GetDC(a->Handle());
    // A context offered to the wrong window is refused and stays borrowed, which is why the later
    // release to its own window still succeeds.
    EXPECT_EQ(vcl::ReleaseDC(b->Handle(), dc), 0);
    EXPECT_EQ(vcl::ReleaseDC(a->Handle(), nullptr), 0);
    EXPECT_EQ(vcl::ReleaseDC(a->Handle(), dc), 1);
    EXPECT_EQ(vcl::ReleaseDC(a->Handle(), dc), 0);
    // Of the three releases tried on this window only the accepted one is counted.
    EXPECT_EQ(anitest::Headless().Counts(a->Handle()).ReleaseDCs, 1);
}

TEST(WinControl, ResizeRepaintsAtTheNewSize)
{
    auto control = MakeControl(vcl::clRed, 10, 10);
    auto& headless = anitest::Headless();
    vcl::HWND handle = control->Handle();
    // A change of size marks the window for painting, and the surface is read at its new size
    // after the messages have run. Pixel (29, 19) is the last one of 30 x 20 and lies outside the
    // old 10 x 10 area.
    control->SetBounds(0, 0, 30, 20);
    EXPECT_TRUE(headless.NeedsPaint(handle));
    headless.ProcessMessages();
    EXPECT_EQ(headless.Surface(handle).Width(), 30);
    EXPECT_EQ(headless.Surface(handle).Height(), 20);
    EXPECT_EQ(headless.SurfacePixel(handle, 29, 19), ColorToPixel(vcl::clRed));
    // Only the position changes here. The window's bounds follow at once, with no message
    // processing and no repaint.
    control->SetLeft(7);
    EXPECT_EQ(headless.Bounds(handle).Left, 7);
    EXPECT_FALSE(headless.NeedsPaint(handle)) << "moving a window does not change its client area";
}

TEST(WinControl, ColorChangeRepaints)
{
    auto control = MakeControl(vcl::clRed);
    vcl::HWND handle = control->Handle();
    // The setter invalidates the window itself, so no explicit Invalidate() is needed before
    // processing.
    control->SetColor(vcl::clBlue);
    anitest::Headless().ProcessMessages();
    EXPECT_EQ(anitest::Headless().SurfacePixel(handle, 3, 3), ColorToPixel(vcl::clBlue));
}

// A control with a painting of its own: a black bar over its top rows.
class Striped : public TWinControl {
public:
    using TWinControl::TWinControl;
    // The inherited painting fills the background and so has to come first, or it would cover the
    // bar. The rectangle's bottom edge is exclusive: 0 to 2 blackens rows 0 and 1, and row 2 keeps
    // the control's colour.
    void Paint(vcl::TCanvas* canvas) override
    {
        TWinControl::Paint(canvas);
        canvas->Brush()->SetColor(vcl::clBlack);
        canvas->FillRect({ 0, 0, Width(), 2 });
    }
};

TEST(WinControl, OwnPaintingCoversTheWholeClientArea)
{
    Striped control(nullptr);
    control.SetColor(vcl::clWhite);
    control.SetBounds(0, 0, 8, 8);
    auto& headless = anitest::Headless();
    EXPECT_EQ(headless.SurfacePixel(control.Handle(), 4, 1), Black);
    EXPECT_EQ(headless.SurfacePixel(control.Handle(), 4, 2), ColorToPixel(vcl::clWhite));
}

// A control whose painting can be made to fail on demand.
class Exploding : public TWinControl {
public:
    using TWinControl::TWinControl;
    // Starts false so that the painting done while the window is made succeeds. The error then
    // comes only from a painting run by the message loop.
    bool Explode = false;
    void Paint(vcl::TCanvas* canvas) override
    {
        if (Explode)
            throw vcl::EInvalidGraphic("cannot paint");
        TWinControl::Paint(canvas);
    }
};

TEST(WinControl, ErrorWhilePaintingIsHandledByTheApplication)
{
    Exploding control(nullptr);
    control.SetBounds(0, 0, 8, 8);
    // The window has to exist before Explode is set, or the exception would be thrown while the
    // window is being made and not from ProcessMessages().
    control.HandleNeeded();
    control.Explode = true;
    control.Invalidate();
    // The exception does not leave the loop. It ends up as one message box holding the exception's
    // own text.
    EXPECT_NO_THROW(anitest::Headless().ProcessMessages());
    ASSERT_EQ(anitest::Headless().MessageBoxes().size(), 1u);
    EXPECT_EQ(anitest::Headless().MessageBoxes()[0].Text, "cannot paint");
}

// Invalidates itself whenever it paints.
class Restless : public TWinControl {
public:
    using TWinControl::TWinControl;
    int Paints = 0;
    void Paint(vcl::TCanvas* canvas) override
    {
        ++Paints;
        TWinControl::Paint(canvas);
        // This marks the window again while it is being painted. A loop that ran until no window
        // needed painting would never finish, so the new request has to wait for the next round.
        Invalidate();
    }
};

// Making the window gives the first painting, and each ProcessMessages() call adds exactly one: 1,
// 2, 3.
TEST(WinControl, ControlInvalidatingItselfPaintsOncePerProcessing)
{
    Restless control(nullptr);
    control.SetBounds(0, 0, 4, 4);
    control.HandleNeeded();
    EXPECT_EQ(control.Paints, 1);
    anitest::Headless().ProcessMessages();
    EXPECT_EQ(control.Paints, 2);
    anitest::Headless().ProcessMessages();
    EXPECT_EQ(control.Paints, 3);
}

TEST(WinControl, ChildWindowsLiveInTheirParentsWindow)
{
    auto parent = MakeControl(vcl::clWhite, 100, 100);
    auto child = MakeControl(vcl::clBlue, 20, 20, parent.get());
    auto& headless = anitest::Headless();
    EXPECT_EQ(parent->ControlCount(), 1);
    EXPECT_EQ(parent->Controls(0), child.get());
    // With one child, index 0 is the only valid one. An index past the end throws and does not
    // return null.
    EXPECT_THROW(parent->Controls(1), vcl::EListError);
    // Being put on a parent that has no window yet does not make one for the child.
    EXPECT_FALSE(child->HandleAllocated());

    vcl::HWND childHandle = child->Handle();
    EXPECT_TRUE(parent->HandleAllocated()) << "a child's window needs its parent's";
    EXPECT_EQ(headless.WindowParent(childHandle), parent->Handle());
    EXPECT_EQ(headless.SurfacePixel(childHandle, 0, 0), ColorToPixel(vcl::clBlue));

    // The parent has its window by now, so SetParent() inside MakeControl() makes this one's
    // window without anyone asking for its handle.
    auto late = MakeControl(vcl::clRed, 10, 10, parent.get());
    EXPECT_TRUE(late->HandleAllocated()) << "a child put on a parent with a window gets one at once";
}

// Windows are made downwards as well: asking for the parent's makes those of the children already
// on it.
TEST(WinControl, ParentWindowMakesTheChildrensWindows)
{
    auto parent = MakeControl(vcl::clWhite, 100, 100);
    auto child = MakeControl(vcl::clBlue, 20, 20, parent.get());
    parent->HandleNeeded();
    EXPECT_TRUE(child->HandleAllocated());
}

TEST(WinControl, HiddenParentHidesItsChildren)
{
    auto parent = MakeControl(vcl::clWhite, 100, 100);
    auto child = MakeControl(vcl::clBlue, 20, 20, parent.get());
    auto& headless = anitest::Headless();
    vcl::HWND childHandle = child->Handle();
    EXPECT_TRUE(headless.IsWindowVisible(childHandle));
    // The child's own Visible setting is not touched. Its window counts as hidden because its
    // parent's is.
    parent->SetVisible(false);
    EXPECT_FALSE(headless.IsWindowVisible(childHandle));

    // Changed while hidden, the child keeps its old blue surface even after the messages are
    // processed. The new colour appears only once the parent is shown and the messages run again.
    child->SetColor(vcl::clRed);
    headless.ProcessMessages();
    EXPECT_EQ(headless.SurfacePixel(childHandle, 0, 0), ColorToPixel(vcl::clBlue))
        << "a hidden window waits to be painted";
    parent->SetVisible(true);
    headless.ProcessMessages();
    EXPECT_EQ(headless.SurfacePixel(childHandle, 0, 0), ColorToPixel(vcl::clRed));
}

// Counts how many of its kind are alive, to see who frees whom.
class Counted : public TWinControl {
public:
    // Shared by all tests that use this class, so each of them has to bring it back to 0 before it
    // ends.
    static inline int Alive = 0;
    explicit Counted(vcl::TComponent* owner)
        : TWinControl(owner)
    {
        ++Alive;
    }
    ~Counted() override { --Alive; }
};

TEST(WinControl, FreeingAControlFreesItsChildrenAndTheirWindows)
{
    // Raw pointers, since deleting the parent frees the whole chain and smart pointers for the
    // children would free them a second time.
    auto* parent = new Counted(nullptr);
    parent->SetBounds(0, 0, 50, 50);
    auto* child = new Counted(nullptr);
    child->SetParent(parent);
    auto* grandchild = new Counted(nullptr);
    grandchild->SetParent(child);
    // Asking for the lowest window makes those of both ancestors first, which gives the three
    // windows counted next.
    grandchild->HandleNeeded();
    EXPECT_EQ(anitest::Headless().WindowCount(), 3);
    delete parent;
    EXPECT_EQ(Counted::Alive, 0);
    EXPECT_EQ(anitest::Headless().WindowCount(), 0);
}

TEST(WinControl, FreeingAChildTakesItOffItsParent)
{
    auto parent = MakeControl(vcl::clWhite, 100, 100);
    // The parent is both owner and parent here, so the child stands in two lists. Deleting it must
    // clear both, or the parent would later free a dead pointer.
    auto* child = new Counted(parent.get());
    child->SetParent(parent.get());
    parent->HandleNeeded();
    EXPECT_EQ(anitest::Headless().WindowCount(), 2);
    delete child;
    EXPECT_EQ(parent->ControlCount(), 0);
    EXPECT_EQ(parent->ComponentCount(), 0);
    EXPECT_EQ(anitest::Headless().WindowCount(), 1);
}

// The parent reaches this child as owned component and as child control, yet may free it only
// once. A second run of the destructor would also take Alive below 0.
TEST(WinControl, ChildOwnedByItsParentIsFreedOnce)
{
    auto* parent = new Counted(nullptr);
    auto* child = new Counted(parent);
    child->SetParent(parent);
    delete parent;
    EXPECT_EQ(Counted::Alive, 0);
}

TEST(WinControl, LeavingTheParentDestroysTheWindow)
{
    auto parent = MakeControl(vcl::clWhite, 100, 100);
    auto child = MakeControl(vcl::clBlue, 20, 20, parent.get());
    child->HandleNeeded();
    // The control itself lives on. Only its window goes, leaving the parent's as the single one,
    // and the next Handle() call makes another without a parent window.
    child->SetParent(nullptr);
    EXPECT_FALSE(child->HandleAllocated());
    EXPECT_EQ(anitest::Headless().WindowCount(), 1);
    EXPECT_EQ(anitest::Headless().WindowParent(child->Handle()), nullptr)
        << "made again as a top-level window";
}

// A cycle would leave any walk up the parents without an end. Both the indirect and the direct
// case throw, and the refused call leaves Parent() as it was.
TEST(WinControl, ControlCannotBeItsOwnAncestor)
{
    auto parent = MakeControl(vcl::clWhite, 100, 100);
    auto child = MakeControl(vcl::clBlue, 20, 20, parent.get());
    EXPECT_THROW(parent->SetParent(child.get()), vcl::EInvalidOperation);
    EXPECT_THROW(parent->SetParent(parent.get()), vcl::EInvalidOperation);
    EXPECT_EQ(parent->Parent(), nullptr);
}

// A window that is made later paints itself at that moment, so there is nothing to remember for
// it.
TEST(WinControl, InvalidateWithoutAWindowDoesNotMakeOne)
{
    auto control = MakeControl(vcl::clWhite);
    control->Invalidate();
    EXPECT_FALSE(control->HandleAllocated());
}

TEST(WinControl, ClosedWindowIsHidden)
{
    auto control = MakeControl(vcl::clWhite);
    control->HandleNeeded();
    // Calls the window client's notification directly, with no message loop. The control must
    // record the closing in its own Visible state.
    static_cast<vcl::IWindowClient*>(control.get())->WindowClosed();
    EXPECT_FALSE(control->Visible());
}

TEST(Control, PlainControlPaintsInsideItsParent)
{
    // A control without a window of its own, drawn on its parent's surface. It fills far more than
    // its own area so that the clipping shows.
    class Box : public vcl::TControl {
    public:
        using TControl::TControl;
        void Paint(vcl::TCanvas* canvas) override
        {
            canvas->Brush()->SetColor(vcl::clBlack);
            canvas->FillRect({ -5, -5, 100, 100 });
        }
    };
    auto parent = MakeControl(vcl::clWhite, 50, 50);
    // A local object, so it must leave the parent before the parent frees its children. Being
    // declared after the parent takes care of that.
    Box box(nullptr);
    box.SetBounds(10, 10, 5, 5);
    box.SetParent(parent.get());
    auto& headless = anitest::Headless();
    vcl::HWND handle = parent->Handle();
    // The box covers 5 x 5 pixels from (10, 10), so 10 to 14 are black while 9 and 15 keep the
    // parent's white.
    EXPECT_EQ(headless.SurfacePixel(handle, 10, 10), Black);
    EXPECT_EQ(headless.SurfacePixel(handle, 14, 14), Black);
    EXPECT_EQ(headless.SurfacePixel(handle, 15, 15), ColorToPixel(vcl::clWhite)) << "clipped to the control";
    EXPECT_EQ(headless.SurfacePixel(handle, 9, 9), ColorToPixel(vcl::clWhite));

    // Hiding the box has to repaint the parent, as the black pixels lie on the parent's surface.
    box.SetVisible(false);
    headless.ProcessMessages();
    EXPECT_EQ(headless.SurfacePixel(handle, 10, 10), ColorToPixel(vcl::clWhite));
}

TEST(WinControl, FormStreamSeesTheControlsOfTheRootOnIt)
{
    vcl::TComponent root(nullptr);
    auto* panel = new TWinControl(&root);
    auto* mine = new TWinControl(&root);
    // Sits on the same panel but is not owned by root, so GetChildren() must leave it out when
    // asked on behalf of root.
    TWinControl foreign(nullptr);
    mine->SetParentComponent(panel);
    foreign.SetParentComponent(panel);
    EXPECT_EQ(mine->Parent(), panel);
    EXPECT_TRUE(mine->HasParent());
    std::vector<vcl::TComponent*> children;
    panel->GetChildren([&](vcl::TComponent* child) { children.push_back(child); }, &root);
    EXPECT_EQ(children, (std::vector<vcl::TComponent*> { mine }));
    // A local object must not be on the panel when root frees the panel, because the panel frees
    // the controls it still holds.
    foreign.SetParent(nullptr);
}

TEST(Headless, UnknownWindowHandlesAreRefused)
{
    auto control = MakeControl(vcl::clWhite);
    vcl::HWND handle = control->Handle();
    // Freeing the control destroys its window, so the handle kept above now names nothing.
    control.reset();
    EXPECT_THROW(vcl::GetDC(handle), vcl::EInvalidOperation);
    EXPECT_EQ(vcl::ReleaseDC(handle, nullptr), 0);
    // What a control being freed asks of its window does nothing once the window is gone.
    EXPECT_NO_THROW(anitest::Headless().InvalidateWindow(handle));
    EXPECT_NO_THROW(anitest::Headless().DestroyWindowHandle(handle));
}

} // namespace

// A form centred on the screen is placed by its size as a form stream gives it, whatever that is.
TEST(Form, CentringAFormOfAnySizeDoesNotOverflow)
{
    int screenWidth = 0, screenHeight = 0;
    vcl::Widgetset().ScreenSize(screenWidth, screenHeight);
    // The smallest int is the hard case: with a screen 1000 wide, 1000 - (-2147483648) is
    // 2147484648, too large for an int, while its half, 1073742324, fits. The expected values are
    // therefore worked out in 64 bits and narrowed only after the division.
    for (int size : { std::numeric_limits<int>::min(), -1, 0 }) {
        SCOPED_TRACE(size);
        vcl::TForm form(nullptr);
        form.SetPosition(vcl::poScreenCenter);
        form.SetBounds(0, 0, size, size);
        form.Show();
        // Uses the width the form reports and not the one it was given, so the check holds even if
        // the form adjusts its size.
        EXPECT_EQ(form.Left(), static_cast<int>((int64_t { screenWidth } - form.Width()) / 2));
        EXPECT_EQ(form.Top(), static_cast<int>((int64_t { screenHeight } - form.Height()) / 2));
    }
}
