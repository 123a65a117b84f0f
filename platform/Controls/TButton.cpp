/*
 * Implements a push button that paints itself, and publishes its properties for form streams. User
 * input arrives in ControlClicked, or in KeyPressed for the space bar, and reaches Click only
 * while the button is enabled. Click called from code makes no such check.
 */
#include "platform/Controls/TButton.h"

#include "platform/Classes/TClassInfo.h"
#include "platform/Controls/TForm.h"
#include "platform/Windows/Windows.h"

namespace vcl {

void PaintButtonFace(TCanvas* canvas, const TRect& rect)
{
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(rect);
    // Each edge is a filled rectangle one pixel thick. For a 75 by 25 face at the origin, the dark
    // shadow fills row 24 and column 74, and the lighter shadow lies just inside, in row 23 and
    // column 73.
    auto line = [&](int left, int top, int right, int bottom, TColor color) {
        canvas->Brush()->SetColor(color);
        canvas->FillRect({ left, top, right, bottom });
    };
    line(rect.Left, rect.Top, rect.Right - 1, rect.Top + 1, clBtnHighlight);
    line(rect.Left, rect.Top, rect.Left + 1, rect.Bottom - 1, clBtnHighlight);
    line(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom, cl3DDkShadow);
    line(rect.Right - 1, rect.Top, rect.Right, rect.Bottom, cl3DDkShadow);
    line(rect.Left + 1, rect.Bottom - 2, rect.Right - 1, rect.Bottom - 1, clBtnShadow);
    line(rect.Right - 2, rect.Top + 1, rect.Right - 1, rect.Bottom - 1, clBtnShadow);
}

TButton::TButton(TComponent* owner)
    : TWinControl(owner)
{
}

void TButton::Click()
{
    // The form gets its result before OnClick runs, so the handler can still change it.
    if (FModalResult != mrNone)
        if (TCustomForm* form = ParentForm())
            form->SetModalResult(FModalResult);
    FOnClick(this);
}

void TButton::ControlClicked()
{
    if (FEnabled)
        Click();
}

void TButton::KeyPressed(int key)
{
    if (key == VK_SPACE)
        ControlClicked();
}

void TButton::Paint(TCanvas* canvas)
{
    PaintButtonFace(canvas, ClientRect());
    // Assign must come before SetColor, or it would overwrite the text colour.
    canvas->Font()->Assign(DrawingFont());
    canvas->Font()->SetColor(FEnabled ? clBtnText : clGrayText);
    // With a clear brush the caption is drawn without covering the face behind it.
    canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    TRect rect = ClientRect();
    DrawTextA(canvas->Handle(), FCaption.c_str(), -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

const TClassInfo& TButtonClass()
{
    static const TClassInfo info(
        "TButton", &TWinControlClass(), [](TComponent* owner) { return new TButton(owner); },
        [](TClassInfo& c) {
            // Caption is published here through TControl's accessors because TControlClass does
            // not list it.
            c.String<TControl>("Caption", &TControl::Caption, &TControl::SetCaption);
            c.Integer<TButton>("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, 0);
            c.Event<TButton>("OnClick", &TButton::OnClick, &TButton::SetOnClick);
        });
    return info;
}

static const TClassRegistrar Registrar(TButtonClass);

} // namespace vcl
