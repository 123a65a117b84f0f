/*
 * Keeps a control's native window in step with its fields and with its place in the tree of
 * controls. Windows are made late: Handle goes through HandleNeeded to CreateHandle, which gets
 * the parent's window first and then has the windowed children make theirs. SetBounds and
 * SetVisible store the value and call the widgetset just when a window exists; CreateHandle passes
 * the stored values on later. FControls holds the children in painting order, FTabList the
 * windowed ones in tab order, and both must change together.
 */
#include "platform/Controls/TWinControl.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TList.h"
#include "platform/Controls/TApplication.h"
#include "platform/Graphics/TClippedDC.h"

#include <algorithm>
#include <iterator>

namespace vcl {

TWinControl::TWinControl(TComponent* owner)
    : TControl(owner)
{
}

TWinControl::~TWinControl()
{
    // Nothing in the loop shortens the list: it ends because a child takes itself off through
    // RemoveControl while it is being freed.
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
    if (auto* windowed = dynamic_cast<TWinControl*>(control))
        FTabList.push_back(windowed);
}

// A control is on its parent once. The search runs from the back, as a control frees its
// children last first, so freeing a window of many controls stays linear.
template <typename T> static void EraseFromBack(std::vector<T*>& list, const TControl* control)
{
    auto found = std::find(list.rbegin(), list.rend(), control);
    // A reverse iterator's base() points one place behind the element it names, hence the step
    // before it. For the last of three, base() would be end(), while next(found).base() is place
    // 2, the element itself. A control not in the list changes nothing, as when one without a
    // window is looked up in FTabList.
    if (found != list.rend())
        list.erase(std::next(found).base());
}

void TWinControl::RemoveControl(TControl* control)
{
    // Both lists are searched by address as TControl. A dynamic_cast to TWinControl would give
    // null once a control's destructor has come down to TControl, and its entry in FTabList would
    // stay behind.
    EraseFromBack(FControls, control);
    EraseFromBack(FTabList, control);
}

std::vector<TWinControl*> TWinControl::TabList() const
{
    return FTabList;
}

int TWinControl::TabOrder() const
{
    if (FParent == nullptr)
        return -1;
    const std::vector<TWinControl*>& list = FParent->FTabList;
    auto found = std::find(list.begin(), list.end(), this);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

void TWinControl::SetTabOrder(int value)
{
    if (FParent == nullptr)
        return;
    std::vector<TWinControl*>& list = FParent->FTabList;
    // Taken out first, so that value is the final place. With A, B, C, moving A to 2 leaves B, C
    // and inserts at 2, giving B, C, A. A value past the end is cut to the end, and a negative one
    // also means the end.
    std::erase(list, this);
    size_t place = value < 0 ? list.size() : std::min(static_cast<size_t>(value), list.size());
    list.insert(list.begin() + static_cast<ptrdiff_t>(place), this);
}

void TWinControl::SetFocus()
{
    // Handle makes the window, and those of its ancestors, if they do not exist yet.
    Widgetset().SetFocus(Handle());
}

void TWinControl::InitializeHandle()
{
    if (!ControlKind())
        return;
    TWidgetset& widgetset = Widgetset();
    widgetset.SetControlText(FHandle, FCaption);
    widgetset.SetControlEnabled(FHandle, FEnabled);
    widgetset.SetControlFont(FHandle, DrawingFont().Description());
    widgetset.SetControlHint(FHandle, HintShown() ? FHint : std::string());
}

void TWinControl::StateChanged()
{
    // Without a window there is nothing to update yet: CreateHandle calls InitializeHandle itself.
    if (FHandle != nullptr && ControlKind())
        InitializeHandle();
    Invalidate();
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
    // FHandle must be set before the children are visited below: each asks for its parent's
    // Handle, and a null one would start this method again.
    TWidgetset& widgetset = Widgetset();
    if (std::optional<TControlKind> kind = ControlKind())
        FHandle = widgetset.CreateControlHandle(*kind, this, parent, FLeft, FTop, FWidth, FHeight);
    else
        FHandle = widgetset.CreateWindowHandle(this, parent, FLeft, FTop, FWidth, FHeight);
    InitializeHandle();
    widgetset.ShowWindowHandle(FHandle, FVisible);
    widgetset.UpdateWindow(FHandle);
    std::vector<HWND> tabs;
    for (TControl* control : FControls)
        if (auto* child = dynamic_cast<TWinControl*>(control))
            child->HandleNeeded();
    // The loop above has asked for the children's windows, so FHandle can be read directly.
    // FTabList gives the order here, since SetTabOrder may have moved it away from that of
    // FControls.
    for (TWinControl* child : FTabList)
        if (child->CanFocus())
            tabs.push_back(child->FHandle);
    if (tabs.size() > 1)
        widgetset.SetTabOrder(tabs);
}

void TWinControl::DestroyHandle()
{
    if (FHandle == nullptr)
        return;
    // The children drop their handles first, so that none keeps one that lay inside a destroyed
    // window. Their fields become null, and HandleNeeded can make them again.
    for (TControl* control : FControls)
        if (auto* child = dynamic_cast<TWinControl*>(control))
            child->DestroyHandle();
    HWND handle = FHandle;
    // Cleared before the window goes, so that a call coming back into this control meanwhile finds
    // no handle to use.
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
    // Asks HandleAllocated and not Handle, which would force the new parent's window into being.
    // If the parent has none, this window waits for the parent's CreateHandle.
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
        // Drawn after the control's own surface and in list order, so a later child covers an
        // earlier one. Windowed children are left out, as they are painted through their own
        // windows.
        for (TControl* control : FControls) {
            if (!control->Visible() || dynamic_cast<TWinControl*>(control) != nullptr)
                continue;
            // Declared before the canvas that draws on it, so that it is destroyed after that
            // canvas.
            TClippedDC controlDC(dc, control->Left(), control->Top(), control->Width(), control->Height());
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
    // Set directly and not through SetVisible, so no ShowWindowHandle call goes back to the window
    // being closed. The handle is kept.
    FVisible = false;
}

const TClassInfo& TWinControlClass()
{
    static const TClassInfo info("TWinControl", &TControlClass(), nullptr, [](TClassInfo& c) {
        // Without a parent TabOrder gives -1 and SetTabOrder does nothing, so the value is stored
        // just for a control that has one.
        c.Integer<TWinControl>("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, -1)
            .StoredWhen([](TObject* o) { return static_cast<TWinControl*>(o)->Parent() != nullptr; });
    });
    return info;
}

} // namespace vcl
