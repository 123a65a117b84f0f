#pragma once

#include "platform/Classes/TStream.h"
#include "platform/Windows/Modules.h"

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
struct TModule;

// The resources of a resource library (a satellite beside a library, the library's file name
// with a language suffix), which it exports under the C name ResourceModuleTableName.
struct TResourceTable {
    const TModuleResource* Resources;
    size_t Count;
};
inline constexpr const char* ResourceModuleTableName = "ResourceModuleTable";

struct TModule {
    std::string Name;
    std::vector<TModuleResource> Resources;
    // A library's own module handle (null for a unit's module inside a program), and the module
    // its resources come from: a resource library found for it, else the library itself.
    HMODULE Instance = nullptr;
    HMODULE ResInstance = nullptr;
    // The resource library's resources, which take the place of the module's own of the same
    // name; null when there is none.
    const TResourceTable* ResResources = nullptr;
    bool IsLibrary = false;
    bool IsPackage = false;
};

// Registering a module already registered does nothing; unregistering an unknown one neither.
void RegisterModule(const TModule* module);
void UnregisterModule(const TModule* module);
// The registered module of a library, or null.
const TModule* FindModule(HMODULE instance);
// The registered modules, the one registered last first.
std::vector<const TModule*> Modules();

// The resource of that name (capitals and small letters are the same), looked for in the
// registered modules, the one registered last first, in each the resource library's before the
// module's own; null when none has it.
const TModuleResource* FindResource(const std::string& name);
// The same in one module.
const TModuleResource* FindResource(const TModule& module, const std::string& name);
// A resource compiled into the module itself, whatever its resource library holds.
const TModuleResource* FindOwnResource(const TModule& module, const std::string& name);

// Looks beside moduleName for its resource library ("libX.so.de_DE", then "libX.so.de", after
// the locale of LC_ALL, LC_MESSAGES or LANG) and loads it; null when there is none or it exports
// no resource table. The table goes to table; the caller frees the library with FreeLibrary.
HMODULE LoadResourceModule(const char* moduleName, const TResourceTable** table);

// A read-only stream over a resource, as the platform's TResourceStream: raises EResNotFound
// "Resource NAME not found" when no registered module has it.
class TResourceStream : public TCustomMemoryStream {
public:
    explicit TResourceStream(const std::string& name);
    std::string ClassName() const override { return "TResourceStream"; }
    int32_t Write(const void* buffer, int32_t count) override;
};

} // namespace vcl
