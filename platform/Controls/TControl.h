#pragma once

#include "platform/Classes/TComponent.h"
#include "platform/Graphics/TCanvas.h"
#include "platform/Graphics/TColor.h"

namespace vcl {

class TWinControl;

// A visual control: a rectangle on its parent, with a colour. A control without a window of
// its own paints inside its parent's client area, in its parent's painting.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;
    std::string ClassName() const override { return "TControl"; }

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);
    // In a form stream a control is written inside its parent, and read back onto it.
    bool HasParent() const override { return true; }
    void SetParentComponent(TComponent* parent) override;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect ClientRect() const { return { 0, 0, FWidth, FHeight }; }

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);

    // Asks for the control to be painted again, the next time messages are processed.
    virtual void Invalidate();
    // Paints the control's client area; the canvas's origin is the control's top-left corner.
    // A plain control paints nothing; windowed controls fill with their Color.
    virtual void Paint(TCanvas* canvas);

protected:
    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    TColor FColor = clBtnFace;
};

} // namespace vcl
