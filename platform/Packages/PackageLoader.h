#pragma once

// The host's side of packages: loading a package library, reading what it declares, starting it
// and calling its units' Register, and at the end finalising and unloading it, taking away
// everything it registered.

#include "platform/Classes/SysUtils.h"
#include "platform/Packages/Modules.h"
#include "platform/Packages/PackageInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

VCL_DECLARE_EXCEPTION(EPackageError, Exception);

// The name under which the platform's runtime is required by packages.
inline constexpr const char* RuntimePackageName = "vcl30";

// The exported name of a unit's registration procedure, Unit::Register(), as the compiler
// mangles it.
std::string RegisterProcName(const std::string& unitName);

// What a package's module declares in its resources, as the loader reads them: its package
// information (the module's own, never a resource library's), its name (the main unit's, else
// the file's base name) and its description (empty without one). Raises EPackageError
// "<file>: <reason>" for a module without package information, with information that does not
// read or does not mark a package module, or with a description that does not read.
struct TPackageDeclarations {
    TPackageInformation Information;
    std::string Name;
    std::string Description;
};
TPackageDeclarations ReadPackageDeclarations(const TModule& module, const std::string& fileName);

// One loaded package.
class TPackage {
public:
    // Loads the library and reads its package information and description; its library entry has
    // run, nothing else. Raises EPackageError "<file>: <reason>" for a missing file, a library
    // that cannot be loaded (a file whose ELF headers or segments reach past its end is refused
    // before the system's loader maps it), one that is not a package (no module registered, no package
    // information, not a package module) or lacks an entry routine, and for a required package
    // that is not loaded; nothing is left loaded then.
    static std::unique_ptr<TPackage> Open(const std::string& fileName);
    // Open, Initialize and RegisterUnits: the whole start of a package in a host.
    static std::unique_ptr<TPackage> Load(const std::string& fileName);
    // Finalises the package when it was initialised, takes away what it registered, unloads it.
    ~TPackage();
    TPackage(const TPackage&) = delete;
    TPackage& operator=(const TPackage&) = delete;

    // Runs the export Initialize (the units' start-up, in table order).
    void Initialize();
    // Calls Register of every unit the package contains that has one, in the order of its units,
    // each recorded as registered by this package. When one fails, what the package registered
    // is taken away again and the failure passes on.
    void RegisterUnits();

    const std::string& FileName() const { return FFileName; }
    HMODULE Module() const { return FModule; }
    const TModule& ModuleEntry() const { return *FModuleEntry; }
    const TPackageInformation& Information() const { return FInformation; }
    // The package name: the unit flagged as the main unit, else the file's base name.
    const std::string& Name() const { return FName; }
    // The text of "DESCRIPTION", empty when the package has none.
    const std::string& Description() const { return FDescription; }
    const TPackageInfoTable* UnitTable() const { return FUnitTable; }
    // The units that have a Register procedure, in the order they were called.
    const std::vector<std::string>& RegisteredUnits() const { return FRegisteredUnits; }
    bool Initialized() const { return FInitialized; }

private:
    TPackage(std::string fileName, HMODULE module);
    void ReadDeclarations();
    void* Entry(const char* name) const;

    std::string FFileName;
    HMODULE FModule;
    const TModule* FModuleEntry = nullptr;
    TPackageInformation FInformation;
    std::string FName;
    std::string FDescription;
    void (*FInitialize)() = nullptr;
    void (*FFinalize)() = nullptr;
    const TPackageInfoTable* FUnitTable = nullptr;
    std::vector<std::string> FRegisteredUnits;
    bool FInitialized = false;
};

// The packages loaded by this program (through TPackage), oldest first.
std::vector<TPackage*> LoadedPackages();

} // namespace vcl
