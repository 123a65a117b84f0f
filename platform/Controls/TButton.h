#pragma once

#include "platform/Classes/Events.h"
#include "platform/Controls/TWinControl.h"

namespace vcl {

class TClassInfo;

// A push button. Pressing it (Click) gives the form its ModalResult, when that is not mrNone,
// and then runs OnClick; a disabled button ignores the user.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    std::string ClassName() const override { return "TButton"; }

    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(const TNotifyEvent& handler) { FOnClick = handler; }
    void Click();

    bool CanFocus() const override { return true; }
    void ControlClicked() override;
    void KeyPressed(int key) override;
    void Paint(TCanvas* canvas) override;

protected:
    std::optional<TControlKind> ControlKind() const override { return ckButton; }

private:
    int FModalResult = 0;
    TNotifyEvent FOnClick;
};

const TClassInfo& TButtonClass();

// The button face of the platform's own look, with a raised 3D border, for controls that
// paint themselves.
void PaintButtonFace(TCanvas* canvas, const TRect& rect);

} // namespace vcl
