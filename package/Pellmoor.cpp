#include "package/Pellmoor.h"

#include <vector>

namespace Pellmoor {

namespace {

// The package's own units only keep their start counters: none has start-up work, so that
// loading the package changes nothing until the host calls Register.
template <int Unit> struct TOwnUnit {
    static vcl::TUnitCounter& Counter()
    {
        static vcl::TUnitCounter counter;
        return counter;
    }
    static void Initialization() { Counter().Start(); }
    static void Finalization() { Counter().Stop(); }
};

using TSysInitUnit = TOwnUnit<0>;
using TANICursorListDlgUnit = TOwnUnit<1>;
using TANICursorListUnit = TOwnUnit<2>;

std::vector<vcl::TUnitEntry> BuildUnitTable()
{
    std::vector<vcl::TUnitEntry> units;
    units.push_back({ &TSysInitUnit::Initialization, &TSysInitUnit::Finalization });
    for (const std::string& name : vcl::PlatformUnitNames())
        units.push_back(vcl::PlatformUnit(name));
    units.push_back({ &TANICursorListDlgUnit::Initialization, &TANICursorListDlgUnit::Finalization });
    units.push_back({ &TANICursorListUnit::Initialization, &TANICursorListUnit::Finalization });
    return units;
}

} // namespace

const vcl::TPackageInfoTable* GetPackageInfoTable()
{
    static const std::vector<vcl::TUnitEntry> units = BuildUnitTable();
    static const vcl::TPackageInfoTable table { static_cast<int32_t>(units.size()), units.data() };
    return &table;
}

void Initialize()
{
    vcl::PackageLoad(GetPackageInfoTable());
}

void Finalize()
{
    vcl::PackageUnload(GetPackageInfoTable());
}

vcl::TModule& PackageModule()
{
    static vcl::TModule module;
    return module;
}

} // namespace Pellmoor

// The plain names a host calls. The platform's own name of the table's export begins with an at
// sign, which an ELF dynamic symbol cannot carry (the linker reads '@' as a version), so it is
// exported as GetPackageInfoTable.
extern "C" {
__attribute__((visibility("default"))) void Initialize()
{
    Pellmoor::Initialize();
}
__attribute__((visibility("default"))) void Finalize()
{
    Pellmoor::Finalize();
}
__attribute__((visibility("default"))) const vcl::TPackageInfoTable* GetPackageInfoTable()
{
    return Pellmoor::GetPackageInfoTable();
}
}
