#pragma once

#include "platform/Controls/TControl.h"
#include "platform/Widgetset.h"

#include <optional>
#include <vector>

namespace vcl {

// A control with a window of its own. The window is made when its handle is first needed
// (after the parent's), painted by the control itself through Paint, and destroyed with the
// control or when the control leaves its parent. A control frees the children still on it
// when it is freed.
class TWinControl : public TControl, public IWindowClient {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;
    std::string ClassName() const override { return "TWinControl"; }

    HWND Handle();
    void HandleNeeded();
    bool HandleAllocated() const { return FHandle != nullptr; }

    void SetParent(TWinControl* parent) override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool value) override;
    void Invalidate() override;
    void Paint(TCanvas* canvas) override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const;
    // In a form stream: the controls on this one that belong to the root.
    void GetChildren(const TGetChildProc& proc, TComponent* root) override;

    // IWindowClient: the window asks for its client area, or the user closed the window.
    void PaintClient(HDC dc) override;
    void WindowClosed() override;

    // The place among its siblings that Tab moves to (0 first); -1 for a control that Tab
    // skips (one that takes no focus). Setting it moves the others along, as the platform does.
    int TabOrder() const;
    void SetTabOrder(int value);
    virtual bool CanFocus() const { return false; }
    // The windowed controls on this one in tab order.
    std::vector<TWinControl*> TabList() const;
    void SetFocus();

protected:
    virtual void CreateHandle();
    virtual void DestroyHandle();
    // A standard control names its kind; its window is then the backend's control of that
    // kind, and InitializeHandle gives it the control's state once it is made.
    virtual std::optional<TControlKind> ControlKind() const { return std::nullopt; }
    virtual void InitializeHandle();
    void StateChanged() override;

private:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    HWND FHandle = nullptr;
    std::vector<TControl*> FControls;
    std::vector<TWinControl*> FTabList;
};

} // namespace vcl
