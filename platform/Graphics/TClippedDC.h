/*
 * Forwards drawing to a rectangle of another device context, moving coordinates by the rectangle's
 * corner and cutting off what falls outside its size. The target may itself be a TClippedDC, in
 * which case the offsets add up and each level clips in turn. The target is held by plain pointer
 * and must outlive this object.
 */
#pragma once

#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/DeviceContext.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vcl {

// A rectangle of another device context as a device context of its own: coordinates from the
// rectangle's corner, drawing clipped to it. Controls painted inside their parent's window
// and a control's client area inside its border draw through one.
class TClippedDC : public TDeviceContext {
public:
    TClippedDC(HDC target, int left, int top, int width, int height)
        : FTarget(target)
        , FLeft(left)
        , FTop(top)
        , FWidth(width)
        , FHeight(height)
    {
        // Copied once: later changes of the target's font or colours do not reach this context,
        // nor the other way round.
        Font = target->Font;
        TextColor = target->TextColor;
        BkColor = target->BkColor;
        BkOpaque = target->BkOpaque;
    }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    HDC Target() const { return FTarget; }

    void PutPixels(int x, int y, int w, int h, const uint32_t* pixels, int stride) override
    {
        int x0 = std::max(x, 0), y0 = std::max(y, 0);
        int x1 = std::min(x + w, FWidth), y1 = std::min(y + h, FHeight);
        if (x0 >= x1 || y0 >= y1)
            return;
        // Skips the source rows and columns cut off above and to the left: at x -2, y -1 reading
        // starts one stride plus 2 pixels in.
        const uint32_t* first = pixels + static_cast<ptrdiff_t>(y0 - y) * stride + (x0 - x);
        FTarget->PutPixels(FLeft + x0, FTop + y0, x1 - x0, y1 - y0, first, stride);
    }

    void FillRect(int x, int y, int w, int h, uint32_t pixel) override
    {
        int x0 = std::max(x, 0), y0 = std::max(y, 0);
        int x1 = std::min(x + w, FWidth), y1 = std::min(y + h, FHeight);
        if (x0 < x1 && y0 < y1)
            FTarget->FillRect(FLeft + x0, FTop + y0, x1 - x0, y1 - y0, pixel);
    }

    bool GetPixels(int x, int y, int w, int h, uint32_t* pixels, int stride) const override
    {
        // Refused rather than clipped, since a partial read would leave pixels of the caller's
        // buffer unset.
        if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > FWidth || int64_t(y) + h > FHeight)
            throw EInvalidOperation(
                Format("GetPixels: the block %d x %d at (%d, %d) lies outside the %d x %d area", w, h, x, y,
                    FWidth, FHeight));
        return FTarget->GetPixels(FLeft + x, FTop + y, w, h, pixels, stride);
    }

private:
    HDC FTarget;
    int FLeft, FTop, FWidth, FHeight;
};

} // namespace vcl
