#include "platform/Graphics/TCanvas.h"

#include "platform/Classes/SysUtils.h"

namespace vcl {

void TCanvas::FillRect(const TRect& rect)
{
    if (FHandle == nullptr)
        throw EInvalidOperation("Canvas does not allow drawing");
    if (FBrush.Style() == TBrushStyle::bsClear)
        return;
    FHandle->FillRect(rect.Left, rect.Top, rect.Width(), rect.Height(), FBrush.Pixel());
}

} // namespace vcl
