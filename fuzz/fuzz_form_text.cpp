// Text forms: text to binary to text to binary must come back to the same binary form.
#include "platform/Streaming.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

bool Convert(
    void (*convert)(vcl::TStream*, vcl::TStream*), const uint8_t* data, size_t size, vcl::TMemoryStream& out)
{
    vcl::TMemoryStream in;
    in.WriteBuffer(data, static_cast<int32_t>(size));
    in.SetPosition(0);
    try {
        convert(&in, &out);
    } catch (const vcl::Exception&) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()) / 4)
        return 0;
    vcl::TMemoryStream binary, text, again;
    if (!Convert(vcl::ObjectTextToBinary, data, size, binary))
        return 0;
    if (!Convert(vcl::ObjectBinaryToText, binary.Memory(), static_cast<size_t>(binary.Size()), text))
        __builtin_trap();
    if (!Convert(vcl::ObjectTextToBinary, text.Memory(), static_cast<size_t>(text.Size()), again))
        __builtin_trap();
    if (again.Size() != binary.Size()
        || std::memcmp(again.Memory(), binary.Memory(), static_cast<size_t>(binary.Size())) != 0)
        __builtin_trap();
    return 0;
}
