/*
 * Raises the failures that the icon decoders share, with one prefix for the messages and one check
 * of an image's size.
 */
#include "platform/Graphics/DecodedIcon.h"

#include "platform/Classes/SysUtils.h"

namespace vcl {

void InvalidIconImage(const std::string& what)
{
    throw EInvalidGraphic("Invalid icon image: " + what);
}

void CheckIconDimensions(int64_t width, int64_t height, const char* kind)
{
    if (width <= 0 || height <= 0)
        InvalidIconImage(Format(
            "bad %s size %lld x %lld", kind, static_cast<long long>(width), static_cast<long long>(height)));
    // A side of exactly MaxIconDimension passes. The sides arrive in 64 bits, so a huge one is
    // refused before it is narrowed.
    if (width > MaxIconDimension || height > MaxIconDimension)
        InvalidIconImage(Format("%s image of %lld x %lld is larger than the limit of %d x %d", kind,
            static_cast<long long>(width), static_cast<long long>(height), MaxIconDimension,
            MaxIconDimension));
}

} // namespace vcl
