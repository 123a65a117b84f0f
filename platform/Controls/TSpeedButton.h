#pragma once

#include "platform/Classes/Events.h"
#include "platform/Controls/TWinControl.h"
#include "platform/Graphics/TBitmap.h"

#include <memory>

namespace vcl {

class TClassInfo;

// A tool button that takes no focus and shows a glyph: NumGlyphs images side by side in one
// bitmap (the first while enabled, the second while disabled), every pixel of the bitmap's
// bottom-left colour drawn transparent. A disabled speed button ignores the user.
class TSpeedButton : public TWinControl {
public:
    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;
    std::string ClassName() const override { return "TSpeedButton"; }

    TBitmap* Glyph() { return FGlyph.get(); }
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(const TNotifyEvent& handler) { FOnClick = handler; }
    void Click();
    // The index of the image shown now, and that image's pixels with the transparent ones as
    // the button face: what the button paints.
    int ShownGlyph() const;
    void ControlClicked() override;
    void Paint(TCanvas* canvas) override;
    // After the glyph's bitmap changed.
    void GlyphChanged();

protected:
    std::optional<TControlKind> ControlKind() const override { return ckSpeedButton; }
    void InitializeHandle() override;

private:
    std::unique_ptr<TBitmap> FGlyph;
    int FNumGlyphs = 1;
    TNotifyEvent FOnClick;
};

const TClassInfo& TSpeedButtonClass();

} // namespace vcl
