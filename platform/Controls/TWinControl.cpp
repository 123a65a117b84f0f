#include "platform/Controls/TWinControl.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TList.h"
#include "platform/Controls/TApplication.h"

#include <algorithm>

namespace vcl {

namespace {

// The part of a device context that a control without a window of its own paints on:
// coordinates from the control's corner, clipped to the control.
class TControlDC : public TDeviceContext {
public:
    TControlDC(HDC target, int left, int top, int width, int height)
        : FTarget(target)
        , FLeft(left)
        , FTop(top)
        , FWidth(width)
        , FHeight(height)
    {
    }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }

    void PutPixels(int x, int y, int w, int h, const uint32_t* pixels, int stride) override
    {
        int x0 = std::max(x, 0), y0 = std::max(y, 0);
        int x1 = std::min(x + w, FWidth), y1 = std::min(y + h, FHeight);
        if (x0 >= x1 || y0 >= y1)
            return;
        const uint32_t* first = pixels + static_cast<ptrdiff_t>(y0 - y) * stride + (x0 - x);
        FTarget->PutPixels(FLeft + x0, FTop + y0, x1 - x0, y1 - y0, first, stride);
    }

    void FillRect(int x, int y, int w, int h, uint32_t pixel) override
    {
        int x0 = std::max(x, 0), y0 = std::max(y, 0);
        int x1 = std::min(x + w, FWidth), y1 = std::min(y + h, FHeight);
        if (x0 < x1 && y0 < y1)
            FTarget->FillRect(FLeft + x0, FTop + y0, x1 - x0, y1 - y0, pixel);
    }

    bool GetPixels(int x, int y, int w, int h, uint32_t* pixels, int stride) const override
    {
        if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > FWidth || int64_t(y) + h > FHeight)
            throw EInvalidOperation(
                Format("GetPixels: the block %d x %d at (%d, %d) lies outside the %d x %d control", w, h, x,
                    y, FWidth, FHeight));
        return FTarget->GetPixels(FLeft + x, FTop + y, w, h, pixels, stride);
    }

private:
    HDC FTarget;
    int FLeft, FTop, FWidth, FHeight;
};

} // namespace

TWinControl::TWinControl(TComponent* owner)
    : TControl(owner)
{
}

TWinControl::~TWinControl()
{
    while (!FControls.empty())
        delete FControls.back();
    // Only this class's DestroyHandle can run in its destructor; naming it says so.
    TWinControl::DestroyHandle();
}

TControl* TWinControl::Controls(int index) const
{
    if (index < 0 || index >= ControlCount())
        TList::Error(index);
    return FControls[static_cast<size_t>(index)];
}

void TWinControl::GetChildren(const TGetChildProc& proc, TComponent* root)
{
    for (TControl* control : FControls)
        if (control->Owner() == root)
            proc(control);
}

void TWinControl::InsertControl(TControl* control)
{
    FControls.push_back(control);
}

void TWinControl::RemoveControl(TControl* control)
{
    std::erase(FControls, control);
}

HWND TWinControl::Handle()
{
    HandleNeeded();
    return FHandle;
}

void TWinControl::HandleNeeded()
{
    if (FHandle == nullptr)
        CreateHandle();
}

void TWinControl::CreateHandle()
{
    HWND parent = FParent != nullptr ? FParent->Handle() : nullptr;
    // Making the parent's window makes its children's, this one's among them.
    if (FHandle != nullptr)
        return;
    TWidgetset& widgetset = Widgetset();
    FHandle = widgetset.CreateWindowHandle(this, parent, FLeft, FTop, FWidth, FHeight);
    widgetset.ShowWindowHandle(FHandle, FVisible);
    widgetset.UpdateWindow(FHandle);
    for (TControl* control : FControls)
        if (auto* child = dynamic_cast<TWinControl*>(control))
            child->HandleNeeded();
}

void TWinControl::DestroyHandle()
{
    if (FHandle == nullptr)
        return;
    for (TControl* control : FControls)
        if (auto* child = dynamic_cast<TWinControl*>(control))
            child->DestroyHandle();
    HWND handle = FHandle;
    FHandle = nullptr;
    if (TWidgetset* widgetset = InstalledWidgetset())
        widgetset->DestroyWindowHandle(handle);
}

void TWinControl::SetParent(TWinControl* parent)
{
    if (parent == FParent)
        return;
    // The window belongs to the old parent's window; it is made again under the new one.
    DestroyHandle();
    TControl::SetParent(parent);
    if (FParent != nullptr && FParent->HandleAllocated())
        HandleNeeded();
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    // The backend repaints a window whose size changed.
    if (FHandle != nullptr)
        Widgetset().SetWindowBounds(FHandle, left, top, width, height);
}

void TWinControl::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    FVisible = value;
    if (FHandle != nullptr)
        Widgetset().ShowWindowHandle(FHandle, value);
}

void TWinControl::Invalidate()
{
    if (FHandle != nullptr)
        Widgetset().InvalidateWindow(FHandle);
}

void TWinControl::Paint(TCanvas* canvas)
{
    canvas->Brush()->SetColor(FColor);
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas->FillRect(ClientRect());
}

void TWinControl::PaintClient(HDC dc)
{
    // The window system calls in here; an error must not leave through it.
    try {
        TCanvas canvas;
        canvas.SetHandle(dc);
        Paint(&canvas);
        for (TControl* control : FControls) {
            if (!control->Visible() || dynamic_cast<TWinControl*>(control) != nullptr)
                continue;
            TControlDC controlDC(dc, control->Left(), control->Top(), control->Width(), control->Height());
            TCanvas controlCanvas;
            controlCanvas.SetHandle(&controlDC);
            control->Paint(&controlCanvas);
        }
    } catch (...) {
        Application()->HandleException(this);
    }
}

void TWinControl::WindowClosed()
{
    FVisible = false;
}

} // namespace vcl
