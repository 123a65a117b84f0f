/*
 * Draws filled rectangles and single lines of text on a borrowed device context, and measures text
 * through the widgetset. Drawing first passes through RequireHandle, which raises without a handle
 * and else lets Handle copy the current font and colours into the context. Measuring needs no
 * handle.
 */
#include "platform/Graphics/TCanvas.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Widgetset.h"

namespace vcl {

HDC TCanvas::Handle() const
{
    if (FHandle != nullptr) {
        FHandle->Font = FFont.Description();
        FHandle->TextColor = ColorToPixel(FFont.Color());
        FHandle->BkColor = FBrush.Pixel();
        FHandle->BkOpaque = FBrush.Style() == TBrushStyle::bsSolid;
    }
    return FHandle;
}

HDC TCanvas::RequireHandle(const char* operation) const
{
    if (FHandle == nullptr)
        throw EInvalidOperation(std::string("Canvas does not allow drawing (") + operation + ")");
    return Handle();
}

void TCanvas::FillRect(const TRect& rect)
{
    HDC dc = RequireHandle("FillRect");
    // Comes after the handle check, so a clear brush still raises on a canvas without a handle.
    if (FBrush.Style() == TBrushStyle::bsClear)
        return;
    dc->FillRect(rect.Left, rect.Top, rect.Width(), rect.Height(), FBrush.Pixel());
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    HDC dc = RequireHandle("TextOut");
    TWidgetset& widgetset = Widgetset();
    // The background goes first, or it would cover the text.
    if (dc->BkOpaque) {
        int width = widgetset.TextWidth(dc->Font, text);
        int height = widgetset.TextMetric(dc->Font).Height;
        dc->FillRect(x, y, width, height, dc->BkColor);
    }
    widgetset.TextOut(dc, x, y, dc->Font, dc->TextColor, text, 0, 0, dc->Width(), dc->Height());
}

int TCanvas::TextWidth(const std::string& text) const
{
    return Widgetset().TextWidth(FFont.Description(), text);
}

int TCanvas::TextHeight(const std::string&) const
{
    return Widgetset().TextMetric(FFont.Description()).Height;
}

} // namespace vcl
