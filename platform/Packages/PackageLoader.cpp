/*
 * Loads package libraries into the host, checks what they declare, starts them and takes them down
 * again. Open validates the file, loads it and reads its declarations, and only then enters the
 * package in the list of loaded ones; Load adds the units' start-up and their registration. The
 * module found for the library handle is the one the library registered while it was being loaded,
 * and its resources supply the package's name, units and required packages. The caller owns the
 * package, while the list holds bare pointers that the destructor removes.
 */
#include "platform/Packages/PackageLoader.h"

#include "platform/Classes/SysUtils.h"
#include "platform/DesignIntf/ComponentEditors.h"
#include "platform/Packages/ElfImage.h"

#include <algorithm>
#include <filesystem>

namespace vcl {

namespace {

std::vector<TPackage*>& Packages()
{
    static std::vector<TPackage*> packages;
    return packages;
}

// Names are compared without regard to capitals. The runtime counts as loaded although it never
// appears in the list.
bool RequiredPackageLoaded(const std::string& name)
{
    if (SameText(name, RuntimePackageName))
        return true;
    for (TPackage* package : Packages())
        if (SameText(package->Name(), name))
            return true;
    return false;
}

} // namespace

// Builds the mangled form of a function without parameters inside a namespace or class named after
// the unit. "MyUnit" gives "_ZN6MyUnit8RegisterEv", where 6 and 8 are the lengths of the two
// names.
std::string RegisterProcName(const std::string& unitName)
{
    return "_ZN" + std::to_string(unitName.size()) + unitName + "8RegisterEv";
}

TPackage::TPackage(std::string fileName, HMODULE module)
    : FFileName(std::move(fileName))
    , FModule(module)
{
}

std::unique_ptr<TPackage> TPackage::Open(const std::string& fileName)
{
    std::error_code error;
    if (!std::filesystem::exists(fileName, error))
        throw EPackageError(fileName + ": file not found");
    if (!std::filesystem::is_regular_file(fileName, error))
        throw EPackageError(fileName + ": not a regular file");
    // A name without a directory would send dlopen searching the library path.
    std::string path = std::filesystem::absolute(fileName, error).string();
    // The system's loader maps what the headers say without asking whether the file holds it.
    if (std::string fault = ElfLibraryFileFault(path); !fault.empty())
        throw EPackageError(fileName + ": cannot be loaded: " + fault);
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr)
        throw EPackageError(fileName + ": cannot be loaded: " + LastLibraryError());
    // Loading a library that is already in the process gives the same handle again and adds a
    // reference. The handle therefore shows a duplicate even under another path, and FreeLibrary
    // gives back just the extra reference.
    for (TPackage* loaded : Packages()) {
        if (loaded->Module() == module) {
            FreeLibrary(module);
            throw EPackageError(fileName + ": package " + loaded->Name() + " is loaded already");
        }
    }
    std::unique_ptr<TPackage> package(new TPackage(fileName, module));
    package->ReadDeclarations();
    // Entered last, so LoadedPackages and the check of required packages see only packages whose
    // declarations were read in full.
    Packages().push_back(package.get());
    return package;
}

std::unique_ptr<TPackage> TPackage::Load(const std::string& fileName)
{
    // If a later step throws, the pointer destroys the package on the way out, which finalises it
    // if it had been initialised and unloads it.
    std::unique_ptr<TPackage> package = Open(fileName);
    package->Initialize();
    package->RegisterUnits();
    return package;
}

void TPackage::ReadDeclarations()
{
    // Until the package is entered in the list, a failure here only unloads the library.
    struct TUnloadOnFailure {
        HMODULE Module;
        ~TUnloadOnFailure()
        {
            if (Module != nullptr)
                FreeLibrary(Module);
        }
    } guard { FModule };

    FModuleEntry = FindModule(FModule);
    if (FModuleEntry == nullptr)
        throw EPackageError(FFileName + ": not a package: its library entry registered no module");
    TPackageDeclarations declarations = ReadPackageDeclarations(*FModuleEntry, FFileName);
    // Checked together before any of them is called, so the error can name the entry that is
    // absent.
    for (const char* name : { "Initialize", "Finalize", "GetPackageInfoTable" })
        if (Entry(name) == nullptr)
            throw EPackageError(FFileName + ": missing entry " + name);
    FInitialize = reinterpret_cast<void (*)()>(Entry("Initialize"));
    FFinalize = reinterpret_cast<void (*)()>(Entry("Finalize"));
    auto getTable = reinterpret_cast<const TPackageInfoTable* (*)()>(Entry("GetPackageInfoTable"));
    // This already calls into the package, before its Initialize has run.
    FUnitTable = getTable();
    if (FUnitTable == nullptr || FUnitTable->UnitCount < 0)
        throw EPackageError(FFileName + ": not a package: GetPackageInfoTable gives no unit table");
    // The package itself is not in the list yet, so one that requires itself is refused. Required
    // packages are not loaded from here; the host has to load them first.
    for (const std::string& required : declarations.Information.Requires)
        if (!RequiredPackageLoaded(required))
            throw EPackageError(FFileName + ": requires package " + required + ", which is not loaded");
    FInformation = std::move(declarations.Information);
    FName = std::move(declarations.Name);
    FDescription = std::move(declarations.Description);
    guard.Module = nullptr;
}

TPackageDeclarations ReadPackageDeclarations(const TModule& module, const std::string& fileName)
{
    TPackageDeclarations declarations;
    // The package information is the module's own; a resource library only translates.
    const TModuleResource* info = FindOwnResource(module, "PACKAGEINFO");
    if (info == nullptr)
        throw EPackageError(fileName + ": not a package: no package information (PACKAGEINFO)");
    try {
        declarations.Information = TPackageInformation::Decode(info->Data, info->Size);
    } catch (const Exception& e) {
        throw EPackageError(fileName + ": not a package: " + e.Message());
    }
    const TPackageInformation& information = declarations.Information;
    // The two top bits hold the module type. Flags of 0x40000002 leave 0x40000000 and pass, while
    // a plain library's 0x80000000 is refused.
    if ((information.Flags & pfModuleTypeMask) != pfPackageModule)
        throw EPackageError(fileName + ": not a package: its information does not mark a package module");
    // Unlike the package information, the description may come from the resource library, so a
    // translated one takes precedence. Having none is no error, but one that does not decode is.
    if (const TModuleResource* description = FindResource(module, "DESCRIPTION")) {
        try {
            declarations.Description = DecodeDescription(description->Data, description->Size);
        } catch (const Exception& e) {
            throw EPackageError(fileName + ": " + e.Message());
        }
    }
    // The first unit with the flag gives the name. Without one, "dir/tools.so" gives "tools".
    auto main = std::find_if(information.Contains.begin(), information.Contains.end(),
        [](const TPackageUnit& unit) { return (unit.Flags & ufMainUnit) != 0; });
    declarations.Name
        = main != information.Contains.end() ? main->Name : std::filesystem::path(fileName).stem().string();
    return declarations;
}

void* TPackage::Entry(const char* name) const
{
    return GetProcAddress(FModule, name);
}

void TPackage::Initialize()
{
    if (FInitialized)
        return;
    FInitialize();
    // Set only after the routine returns, so a start-up that throws leaves the flag false and the
    // destructor does not call Finalize.
    FInitialized = true;
}

void TPackage::RegisterUnits()
{
    try {
        // Lives inside the try block, so it has ended before the handler below takes the
        // registrations away.
        TRegistrationScope scope(FModule);
        for (const TPackageUnit& unit : FInformation.Contains) {
            auto registerProc = reinterpret_cast<void (*)()>(Entry(RegisterProcName(unit.Name).c_str()));
            // Having no Register is normal for a unit, so it is passed over and left out of
            // RegisteredUnits.
            if (registerProc == nullptr)
                continue;
            registerProc();
            FRegisteredUnits.push_back(unit.Name);
        }
    } catch (...) {
        // Registrations are removed by module, which also catches those made by the unit that
        // failed halfway and was not yet recorded.
        UnregisterModuleRegistrations(FModule);
        FRegisteredUnits.clear();
        throw;
    }
}

TPackage::~TPackage()
{
    // A failing finalisation cannot stop the unload; the package goes all the same.
    if (FInitialized) {
        try {
            FFinalize();
        } catch (...) {
        }
    }
    // The library goes last, since finalising runs its code and the registrations were made by it.
    // Unloading it first would leave them pointing at memory that is no longer mapped.
    UnregisterModuleRegistrations(FModule);
    std::erase(Packages(), this);
    FreeLibrary(FModule);
}

std::vector<TPackage*> LoadedPackages()
{
    // A copy of the list, which stays as it was when packages come or go later. Its pointers are
    // good only as long as the packages' owners keep them.
    return Packages();
}

} // namespace vcl
