#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/IconCompositor.h"
#include "platform/Graphics/TIcon.h"
#include "platform/Windows/Windows.h"

namespace vcl {

// Every call computes its picture afresh; nothing of it is kept. With a brush the picture is
// computed over the brush colour and copied to dc in one PutPixels. Without one it is drawn
// over what dc already shows, which needs a device context that can be read back (a bitmap's
// can; a window's cannot, and raises EInvalidOperation). DI_IMAGE alone copies the colours
// (an alpha image is still blended); DI_MASK alone draws the mask, white where the background
// shows. Returns false, drawing nothing, for a null dc or icon, a frame step other than 0, a
// negative size or flags without DI_IMAGE and DI_MASK.
bool DrawIconEx(
    HDC dc, int x, int y, HICON icon, int cx, int cy, unsigned stepIfAniCur, HBRUSH brush, unsigned flags)
{
    // An icon holds one image, so there is no other frame to step to.
    if (dc == nullptr || icon == nullptr || stepIfAniCur != 0 || cx < 0 || cy < 0 || (flags & DI_NORMAL) == 0)
        return false;
    if (cx == 0)
        cx = icon->Width;
    if (cy == 0)
        cy = icon->Height;
    const bool image = flags & DI_IMAGE, mask = flags & DI_MASK;
    // An alpha image is blended whenever its image is drawn; its mask plays no part then.
    const bool blended = image && (mask || icon->Alpha);
    TIconComposition composition = TIconComposition::MaskOnly;
    if (blended)
        composition = brush ? TIconComposition::OverBrush : TIconComposition::OverSurface;
    else if (image)
        composition = TIconComposition::ImageOnly;
    const uint32_t background = brush ? brush->Pixel() : 0;
    if (!ComposeIcon(*dc, *icon, x, y, cx, cy, composition, background))
        throw EInvalidOperation(
            "DrawIconEx: this device context cannot be read back; pass a background brush");
    return true;
}

} // namespace vcl
