/*
 * Keeps the loaded packages in load order in one vector of owning pointers: adding appends,
 * removing erases, and destruction runs from the back. Beside the class, free functions find
 * package files on disk and print what a package holds. The listing does without the host: it
 * loads one package at a time and picks that package's components out of the platform's palette by
 * module handle, then looks up their editors.
 */
#include "designer/PackageHost.h"

#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TComponent.h"
#include "platform/DesignIntf/ComponentEditors.h"
#include "platform/Windows/Modules.h"

#include <algorithm>
#include <filesystem>

namespace designer {

TPackageHost::~TPackageHost()
{
    // A vector does not promise the order in which it destroys its elements, so they are popped
    // from the back one by one.
    while (!FPackages.empty())
        FPackages.pop_back();
}

vcl::TPackage& TPackageHost::Add(const std::string& fileName)
{
    // When Load raises, push_back is not reached and the list stays as it was.
    FPackages.push_back(vcl::TPackage::Load(fileName));
    // The reference is to the package itself, not to the vector's slot, so it survives later
    // growth of the vector, until the package is removed.
    return *FPackages.back();
}

void TPackageHost::Remove(vcl::TPackage* package)
{
    // Erasing the owning pointer destroys the package, so the caller's pointer dangles afterwards.
    // A pointer that is not in the list removes nothing.
    std::erase_if(FPackages, [&](const std::unique_ptr<vcl::TPackage>& p) { return p.get() == package; });
}

vcl::TPackage* TPackageHost::PackageOfModule(vcl::HMODULE module) const
{
    for (const auto& package : FPackages)
        if (package->Module() == module)
            return package.get();
    return nullptr;
}

std::string DefaultPackagesFolder()
{
    char program[4096];
    // Zero means failure; the fallback is a relative path, resolved against the working directory.
    if (vcl::GetModuleFileNameA(nullptr, program, sizeof program) == 0)
        return "packages";
    return (std::filesystem::path(program).parent_path() / "packages").string();
}

std::vector<std::string> PackagesInFolder(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    // With an error code passed, a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".so" && entry.is_regular_file(error))
            files.push_back(entry.path().string());
    // Directory iteration has no specified order; sorting makes the load order repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "(none)" : text;
}

void PrintPackage(const vcl::TPackage& package, std::FILE* out)
{
    const vcl::TPackageInformation& info = package.Information();
    std::vector<std::string> units;
    for (const vcl::TPackageUnit& unit : info.Contains)
        units.push_back(unit.Name);
    // Design-only is tested first, so it wins if both flags are set; neither flag means design and
    // run.
    std::string kind = (info.Flags & vcl::pfDesignOnly) ? "design-only"
        : (info.Flags & vcl::pfRunOnly)                 ? "run-only"
                                                        : "design and run";
    std::fprintf(out, "package %s\n", package.FileName().c_str());
    std::fprintf(out, "  name: %s (%s)\n", package.Name().c_str(), kind.c_str());
    std::fprintf(out, "  description: %s\n", package.Description().c_str());
    std::fprintf(out, "  requires: %s\n", Joined(info.Requires).c_str());
    std::fprintf(out, "  units: %s\n", Joined(units).c_str());
    std::vector<const vcl::TClassInfo*> classes;
    for (const vcl::TPalettePage& page : vcl::PalettePages()) {
        std::vector<std::string> names;
        for (const vcl::TPaletteEntry& entry : page.Components) {
            // The palette may also hold entries of other modules; the handle tells whose each one
            // is.
            if (entry.Module != package.Module())
                continue;
            names.push_back(entry.Class->ClassName());
            classes.push_back(entry.Class);
        }
        if (!names.empty())
            std::fprintf(out, "  page %s: %s\n", page.Name.c_str(), Joined(names).c_str());
    }
    for (const vcl::TClassInfo* info : classes) {
        const vcl::TComponentEditorClass* editorClass = vcl::FindComponentEditorClass(*info);
        if (editorClass == nullptr)
            continue;
        // The verbs come from an editor on a component of the class, as in a form being designed.
        std::unique_ptr<vcl::TComponent> component(info->Create(nullptr));
        component->SetDesigning(true);
        // Declared after the component, so the editor is destroyed before the component it works
        // on.
        auto editor = editorClass->Create(component.get(), nullptr);
        std::string verbs;
        for (int i = 0; i < editor->GetVerbCount(); ++i)
            verbs += (verbs.empty() ? "\"" : ", \"") + editor->GetVerb(i) + "\"";
        std::fprintf(out, "  editor %s: %s, verbs %s\n", info->ClassName().c_str(),
            editorClass->ClassName().c_str(), verbs.empty() ? "(none)" : verbs.c_str());
    }
}

} // namespace

int ListPackages(const std::vector<std::string>& fileNames, std::FILE* out, std::FILE* errors)
{
    int status = 0;
    for (const std::string& fileName : fileNames) {
        try {
            // The package is local to the try block, so it is released before the next one is
            // loaded, and a failure does not stop the rest.
            auto package = vcl::TPackage::Load(fileName);
            PrintPackage(*package, out);
        } catch (const vcl::Exception& e) {
            std::fprintf(errors, "designer: %s\n", e.Message().c_str());
            status = 1;
        }
    }
    std::fflush(out);
    return status;
}

} // namespace designer
