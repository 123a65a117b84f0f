// Playback of a cursor's animation on a windowed control: the step clock and the painting of
// one step straight into the control's client area.
#include "ANICursorList/TANICursor.h"

#include "platform/Controls/TTimer.h"
#include "platform/Controls/TWinControl.h"
#include "platform/Windows/Windows.h"

#include <memory>

namespace ANICursorList {

// One jiffy of a file's display rate is this many milliseconds of timer interval.
constexpr uint32_t JiffyMilliseconds = 14;

// The interval of a step: its rate times 14 in 32-bit arithmetic, wrapping as the platform's
// integers do, and handed to the timer unchanged.
static uint32_t StepInterval(const vcl::TList* rates, int step)
{
    return static_cast<uint32_t>(rates->GetInteger(step)) * JiffyMilliseconds;
}

void TANICursor::Animate(
    vcl::TWinControl* control, int x, int y, int width, int height, vcl::TBrush* brush, bool show)
{
    if (control == nullptr)
        return;
    HideAnimation();
    WatchControl(control);
    FControl = control;
    FX = x;
    FY = y;
    FWidth = width < 0 ? Frame(0)->Width() : width;
    FHeight = height < 0 ? Frame(0)->Height() : height;
    FBrush = brush;
    FStep = 0;
    if (show)
        ShowAnimation();
}

// The cursor hears of the control's freeing from the control itself, and forgets the control
// it painted on before.
void TANICursor::WatchControl(vcl::TWinControl* control)
{
    if (control == FControl)
        return;
    if (FControl != nullptr)
        FControlWatch.RemoveFreeNotification(FControl);
    FControlWatch.FreeNotification(control);
}

// A control freed under a running animation takes the animation with it: the timer stops, and
// the cursor is unbound, to be started again only on a control that Animate gives it.
void TANICursor::ControlFreed(vcl::TComponent* control)
{
    if (control != FControl)
        return;
    if (FTimer)
        FTimer->SetEnabled(false);
    FAnimated = false;
    FControl = nullptr;
}

void TControlWatch::Notification(vcl::TComponent* component, vcl::TOperation operation)
{
    if (operation == vcl::opRemove)
        FCursor->ControlFreed(component);
}

void TANICursor::ShowAnimation()
{
    SetAnimation(true);
}

void TANICursor::HideAnimation()
{
    SetAnimation(false);
}

void TANICursor::SetAnimation(bool value)
{
    if (value == FAnimated)
        return;
    if (FControl == nullptr)
        return;
    FAnimated = value;
    if (value) {
        FStep = 0;
        DrawCurIcon();
        Timer().SetInterval(StepInterval(FRates.get(), 0));
        Timer().SetEnabled(true);
    } else {
        if (FTimer)
            FTimer->SetEnabled(false);
        FControl->Invalidate();
    }
}

void TANICursor::TimerEvent(vcl::TObject*)
{
    if (FStep < LastStep())
        ++FStep;
    else
        FStep = 0;
    DrawCurIcon();
    Timer().SetInterval(StepInterval(FRates.get(), FStep));
}

void TANICursor::DrawCurIcon()
{
    auto canvas = std::make_unique<vcl::TCanvas>();
    try {
        canvas->SetHandle(vcl::GetDC(FControl->Handle()));
        DrawIcon(canvas.get(), FX, FY, FStep, FWidth, FHeight, FBrush);
    } catch (...) {
        vcl::ReleaseDC(FControl->Handle(), canvas->Handle());
        throw;
    }
    vcl::ReleaseDC(FControl->Handle(), canvas->Handle());
}

} // namespace ANICursorList
