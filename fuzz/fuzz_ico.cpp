// The ICO/CUR decoder on arbitrary bytes, and the drawing of whatever it accepts: at the
// image's own size, enlarged, shrunk and clipped, over a brush and over the surface.
#include "fuzz/FuzzOutcome.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/TBitmap.h"
#include "platform/Graphics/TIcon.h"
#include "platform/Windows/Windows.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        auto image = vcl::DecodeIconImage(data, size);
        vcl::TBitmap bitmap(48, 48);
        vcl::TBrush brush;
        vcl::HDC dc = bitmap.Canvas()->Handle();
        vcl::DrawIconEx(dc, 0, 0, image.get(), 0, 0, 0, brush.Handle(), vcl::DI_NORMAL);
        vcl::DrawIconEx(dc, -5, 3, image.get(), 64, 64, 0, brush.Handle(), vcl::DI_NORMAL);
        vcl::DrawIconEx(dc, 7, -2, image.get(), 37, 23, 0, nullptr, vcl::DI_NORMAL);
        vcl::DrawIconEx(dc, 1, 1, image.get(), 5, 3, 0, brush.Handle(), vcl::DI_MASK);
        image->StraightArgb();
    } catch (const vcl::Exception&) {
        return fuzz::Refused();
    }
    return fuzz::Accepted();
}
