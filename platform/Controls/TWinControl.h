#pragma once

#include "platform/Controls/TControl.h"
#include "platform/Widgetset.h"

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

protected:
    virtual void CreateHandle();
    virtual void DestroyHandle();

private:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    HWND FHandle = nullptr;
    std::vector<TControl*> FControls;
};

} // namespace vcl
