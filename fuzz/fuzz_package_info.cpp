// The package information resource ("PACKAGEINFO") and the description ("DESCRIPTION"), as a
// host reads them from a package: what decodes must encode back to the same bytes.
#include "fuzz/FuzzOutcome.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Packages/PackageInfo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

bool InformationReads(const uint8_t* data, size_t size)
{
    try {
        vcl::TPackageInformation info = vcl::TPackageInformation::Decode(data, size);
        if (info.Encode() != std::vector<uint8_t>(data, data + size))
            __builtin_trap();
        return true;
    } catch (const vcl::EReadError&) {
        return false;
    }
}

bool DescriptionReads(const uint8_t* data, size_t size)
{
    try {
        std::string text = vcl::DecodeDescription(data, size);
        // The text ends at the first zero unit: its encoding is the input up to and with it.
        std::vector<uint8_t> again = vcl::EncodeDescription(text);
        if (again.size() > size || !std::equal(again.begin(), again.end(), data))
            __builtin_trap();
        return true;
    } catch (const vcl::EReadError&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool information = InformationReads(data, size);
    const bool description = DescriptionReads(data, size);
    return information || description ? fuzz::Accepted() : fuzz::Refused();
}
