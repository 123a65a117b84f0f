// Text forms: text to binary to text to binary must come back to the same binary form. A text
// that would grow past its stated multiple of the binary form may be refused on the way back.
#include "fuzz/FuzzOutcome.h"
#include "platform/Streaming.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

enum class TConverted { Ok, Refused, TooLarge };

TConverted Convert(
    void (*convert)(vcl::TStream*, vcl::TStream*), const uint8_t* data, size_t size, vcl::TMemoryStream& out)
{
    vcl::TMemoryStream in;
    in.WriteBuffer(data, static_cast<int32_t>(size));
    in.SetPosition(0);
    try {
        convert(&in, &out);
    } catch (const vcl::ETextTooLarge&) {
        return TConverted::TooLarge;
    } catch (const vcl::Exception&) {
        return TConverted::Refused;
    }
    return TConverted::Ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()) / 4)
        return fuzz::Refused();
    vcl::TMemoryStream binary, text, again;
    if (Convert(vcl::ObjectTextToBinary, data, size, binary) != TConverted::Ok)
        return fuzz::Refused();
    switch (Convert(vcl::ObjectBinaryToText, binary.Memory(), static_cast<size_t>(binary.Size()), text)) {
    case TConverted::Ok:
        break;
    case TConverted::TooLarge:
        if (text.Size() != 0)
            __builtin_trap();
        return fuzz::Refused();
    case TConverted::Refused:
        __builtin_trap();
    }
    if (Convert(vcl::ObjectTextToBinary, text.Memory(), static_cast<size_t>(text.Size()), again)
        != TConverted::Ok)
        __builtin_trap();
    if (again.Size() != binary.Size()
        || std::memcmp(again.Memory(), binary.Memory(), static_cast<size_t>(binary.Size())) != 0)
        __builtin_trap();
    return fuzz::Accepted();
}
