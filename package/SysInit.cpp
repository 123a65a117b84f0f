// The package's start-up unit: the library entry, run by the system's loader when the package is
// loaded into a process (attach) and unloaded from it (detach).
#include "package/Pellmoor.h"

#include "platform/Windows/Modules.h"

namespace Pellmoor {

namespace {

constexpr int DLL_PROCESS_DETACH = 0;
constexpr int DLL_PROCESS_ATTACH = 1;

// A resource library loaded beside the package, freed at detach.
vcl::HMODULE ResourceLibrary = nullptr;

bool DllEntry(vcl::HMODULE instance, int reason)
{
    vcl::TModule& module = PackageModule();
    module.IsLibrary = true;
    module.IsPackage = true;
    module.Instance = instance;
    switch (reason) {
    case DLL_PROCESS_ATTACH: {
        char fileName[261] = {};
        vcl::GetModuleFileNameA(instance, fileName, sizeof fileName);
        module.Name = "Pellmoor";
        const vcl::TResourceTable& own = PackageResources();
        module.Resources.assign(own.Resources, own.Resources + own.Count);
        const vcl::TResourceTable* replacement = nullptr;
        ResourceLibrary = vcl::LoadResourceModule(fileName, &replacement);
        module.ResInstance = ResourceLibrary != nullptr ? ResourceLibrary : instance;
        module.ResResources = replacement;
        vcl::RegisterModule(&module);
        break;
    }
    case DLL_PROCESS_DETACH:
        vcl::UnregisterModule(&module);
        module.ResResources = nullptr;
        if (ResourceLibrary != nullptr) {
            vcl::FreeLibrary(ResourceLibrary);
            ResourceLibrary = nullptr;
        }
        break;
    default:
        break;
    }
    return true;
}

// The system's loader knows no entry with a reason; the library's constructor and destructor are
// its attach and detach.
__attribute__((constructor)) void ProcessAttach()
{
    DllEntry(vcl::ModuleOfAddress(reinterpret_cast<const void*>(&DllEntry)), DLL_PROCESS_ATTACH);
}

__attribute__((destructor)) void ProcessDetach()
{
    DllEntry(vcl::ModuleOfAddress(reinterpret_cast<const void*>(&DllEntry)), DLL_PROCESS_DETACH);
}

} // namespace

} // namespace Pellmoor
