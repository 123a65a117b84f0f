/*
 * Draws a caption over what the base class paints, and registers the label class with its Caption
 * property.
 */
#include "platform/Controls/TLabel.h"

#include "platform/Classes/TClassInfo.h"
#include "platform/Windows/Windows.h"

namespace vcl {

TLabel::TLabel(TComponent* owner)
    : TWinControl(owner)
{
}

void TLabel::Paint(TCanvas* canvas)
{
    TWinControl::Paint(canvas);
    // The font is copied afresh at each paint, so the grey set below for a disabled label does not
    // outlast its being enabled again.
    canvas->Font()->Assign(DrawingFont());
    if (!FEnabled)
        canvas->Font()->SetColor(clGrayText);
    canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    TRect rect = ClientRect();
    DrawTextA(canvas->Handle(), FCaption.c_str(), -1, &rect, DT_LEFT);
}

const TClassInfo& TLabelClass()
{
    static const TClassInfo info(
        "TLabel", &TControlClass(), [](TComponent* owner) { return new TLabel(owner); },
        [](TClassInfo& c) { c.String<TControl>("Caption", &TControl::Caption, &TControl::SetCaption); });
    return info;
}

static const TClassRegistrar Registrar(TLabelClass);

} // namespace vcl
