// Libraries that are not whole packages, one a build: FIXTURE_NoModule registers no module,
// FIXTURE_NoFinalize lacks the export Finalize, FIXTURE_NotPackageModule declares a plain library.
#include "platform/Packages/Modules.h"
#include "platform/Packages/PackageInfo.h"

#include <vector>

namespace {

// Made when first asked for: a global's constructor could run after the library's constructor.
vcl::TModule& Module()
{
    static vcl::TModule module;
    return module;
}
const vcl::TPackageInfoTable UnitTable { 0, nullptr };
#ifndef FIXTURE_NoModule
std::vector<uint8_t> Information;
#endif

__attribute__((constructor)) void Attach()
{
#ifndef FIXTURE_NoModule
    vcl::TPackageInformation info;
#ifdef FIXTURE_NotPackageModule
    info.Flags = vcl::pfLibraryModule;
#else
    info.Flags = vcl::pfPackageModule;
#endif
    info.Requires = { "vcl30" };
    info.Contains = { { "Fixture", vcl::ufMainUnit } };
    Information = info.Encode();
    Module().Name = "Fixture";
    Module().Resources = { { "PACKAGEINFO", Information.data(), Information.size() } };
    Module().Instance = vcl::ModuleOfAddress(reinterpret_cast<const void*>(&Attach));
    Module().ResInstance = Module().Instance;
    vcl::RegisterModule(&Module());
#endif
}

__attribute__((destructor)) void Detach()
{
    vcl::UnregisterModule(&Module());
}

} // namespace

extern "C" {
void Initialize() { }
#ifndef FIXTURE_NoFinalize
void Finalize() { }
#endif
const vcl::TPackageInfoTable* GetPackageInfoTable()
{
    return &UnitTable;
}
}
