#pragma once

#include "platform/Classes/TComponent.h"
#include "platform/Graphics/TCanvas.h"
#include "platform/Graphics/TColor.h"
#include "platform/Graphics/TFont.h"

namespace vcl {

class TWinControl;
class TCustomForm;
class TClassInfo;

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

    // A disabled control ignores the user and shows itself greyed.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // The text of a control (a form's title, a button's or a label's caption).
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value);
    // The tip shown when the mouse rests on the control, where hints are shown: the parent's
    // setting when ParentShowHint, else the control's own ShowHint.
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);
    bool HintShown() const;
    // The font the control draws with: its parent's, up to the form's.
    virtual const TFont& DrawingFont() const;
    // The form the control is on (itself for a form), or null.
    TCustomForm* ParentForm();

    // Asks for the control to be painted again, the next time messages are processed.
    virtual void Invalidate();
    // Paints the control's client area; the canvas's origin is the control's top-left corner.
    // A plain control paints nothing; windowed controls fill with their Color.
    virtual void Paint(TCanvas* canvas);

protected:
    // Called after the enabled state, caption, hint or its showing changed.
    virtual void StateChanged() { Invalidate(); }

    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    TColor FColor = clBtnFace;
    bool FEnabled = true;
    std::string FCaption;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
};

// The class references of TControl and TWinControl, with their published properties.
const TClassInfo& TControlClass();
const TClassInfo& TWinControlClass();

} // namespace vcl
