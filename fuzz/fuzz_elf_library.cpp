// The check of a library's ELF headers that runs before the system's loader maps a package:
// the input is the file. A file that passes holds its headers and every segment's bytes.
#include "fuzz/FuzzOutcome.h"
#include "platform/Packages/ElfImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string fault = vcl::ElfLibraryFault(size, [&](uint64_t offset, void* out, size_t count) {
        // The check reads only what it has held to the file's size.
        if (offset > size || count > size - offset)
            __builtin_trap();
        std::memcpy(out, data + offset, count);
        return true;
    });
    return fault.empty() ? fuzz::Accepted() : fuzz::Refused();
}
