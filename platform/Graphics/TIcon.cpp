#include "platform/Graphics/TIcon.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TStream.h"
#include "platform/Graphics/IconDecoder.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace vcl {

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

void TIcon::LoadFromStream(TStream* stream)
{
    int64_t remaining = stream->Size() - stream->Position();
    if (remaining <= 0)
        throw EInvalidGraphic("Invalid icon image: the data is empty");
    // A memory stream is decoded where it lies; any other is read into a buffer first.
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(stream)) {
        const uint8_t* data = memory->Memory() + memory->Position();
        memory->Seek(0, TSeekOrigin::soEnd);
        FImage = DecodeIconImage(data, size_t(remaining));
        return;
    }
    // Read into a buffer that is not filled with zeros first: every byte used is overwritten.
    const auto size = size_t(remaining);
    std::unique_ptr<uint8_t[]> bytes;
    try {
        bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(Format(
            "Out of memory: cannot read an icon image of %lld bytes", static_cast<long long>(remaining)));
    }
    size_t done = 0;
    while (done < size) {
        auto chunk = static_cast<int32_t>(std::min<size_t>(size - done, std::numeric_limits<int32_t>::max()));
        int32_t read = stream->Read(bytes.get() + done, chunk);
        if (read <= 0)
            break;
        done += size_t(read);
    }
    FImage = DecodeIconImage(bytes.get(), done);
}

int TIcon::Width() const
{
    return FImage ? FImage->Width : 0;
}
int TIcon::Height() const
{
    return FImage ? FImage->Height : 0;
}

} // namespace vcl
