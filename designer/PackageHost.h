#pragma once

// The designer's packages: loaded from the command line and from the packages folder beside the
// program, added and removed while it runs, each through the platform's package loader.

#include "platform/Packages/PackageLoader.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace designer {

class TPackageHost {
public:
    TPackageHost() = default;
    // Finalises and unloads every package, the last loaded first.
    ~TPackageHost();
    TPackageHost(const TPackageHost&) = delete;
    TPackageHost& operator=(const TPackageHost&) = delete;

    // Loads, initialises and registers a package; raises vcl::EPackageError naming the file
    // and the reason, with nothing of it left loaded.
    vcl::TPackage& Add(const std::string& fileName);
    // Unloads the package; its palette entries and editors go with it.
    void Remove(vcl::TPackage* package);
    const std::vector<std::unique_ptr<vcl::TPackage>>& Packages() const { return FPackages; }
    // The package that registered the class, or null (a class of the designer itself).
    vcl::TPackage* PackageOfModule(vcl::HMODULE module) const;

private:
    std::vector<std::unique_ptr<vcl::TPackage>> FPackages;
};

// The packages folder beside the program: "packages" in the program's directory.
std::string DefaultPackagesFolder();
// The package libraries in a folder (files named *.so), sorted; none for a missing folder.
std::vector<std::string> PackagesInFolder(const std::string& folder);

// designer --list-packages: for each package its name, description, requirements, units,
// palette pages with their components and editors with their verbs. A package that cannot be
// loaded is named with the reason on errors. Returns 0, or 1 when any could not be loaded.
int ListPackages(const std::vector<std::string>& fileNames, std::FILE* out, std::FILE* errors);

} // namespace designer
