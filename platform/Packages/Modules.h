#pragma once

#include "platform/Classes/TStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

// One named resource of a module: bytes compiled into it.
struct TModuleResource {
    const char* Name;
    const uint8_t* Data;
    size_t Size;
};

// A module (a program or a library) as the platform knows it: a name and its resources. A
// module registers itself when it is loaded and unregisters before it goes, so that forms find
// their descriptions wherever they were compiled.
struct TModule {
    std::string Name;
    std::vector<TModuleResource> Resources;
};

// Registering a module already registered does nothing; unregistering an unknown one neither.
void RegisterModule(const TModule* module);
void UnregisterModule(const TModule* module);

// The resource of that name (capitals and small letters are the same), looked for in the
// registered modules, the one registered last first; null when none has it.
const TModuleResource* FindResource(const std::string& name);

// A read-only stream over a resource, as the platform's TResourceStream: raises EResNotFound
// "Resource NAME not found" when no registered module has it.
class TResourceStream : public TCustomMemoryStream {
public:
    explicit TResourceStream(const std::string& name);
    std::string ClassName() const override { return "TResourceStream"; }
    int32_t Write(const void* buffer, int32_t count) override;
};

} // namespace vcl
