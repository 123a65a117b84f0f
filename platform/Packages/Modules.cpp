/*
 * Keeps the process-wide list of registered modules and answers resource lookups from it. Modules
 * enter and leave the list by pointer, so it owns none of them and each must stay alive while it
 * is registered. A lookup by name alone walks the list from its newest entry and applies the
 * per-module lookup to each, which tries the replacement table before the module's own resources.
 * The locale code serves a separate step, finding and loading a library that supplies such a
 * table. TResourceStream puts the list-wide lookup behind a stream.
 */
#include "platform/Packages/Modules.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Packages/ElfImage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace vcl {

namespace {

// Never destroyed: a package still loaded when the program ends unregisters its module from its
// library's detach, which runs after the program's static objects are gone.
std::vector<const TModule*>& ModuleList()
{
    static auto* modules = new std::vector<const TModule*>();
    return *modules;
}

// The lengths are compared first, so the three-iterator std::equal cannot run past the end of a.
// Capitals are folded byte by byte with toupper, which needs the cast because a negative char is
// outside its range.
bool SameName(const char* a, const std::string& b)
{
    size_t length = std::char_traits<char>::length(a);
    return length == b.size() && std::equal(b.begin(), b.end(), a, [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

} // namespace

void RegisterModule(const TModule* module)
{
    auto& modules = ModuleList();
    // A second entry for the same pointer would make Modules() list the module twice.
    if (module != nullptr && std::find(modules.begin(), modules.end(), module) == modules.end())
        modules.push_back(module);
}

void UnregisterModule(const TModule* module)
{
    std::erase(ModuleList(), module);
}

const TModule* FindModule(HMODULE instance)
{
    // Modules inside a program carry a null Instance, so a null handle must match nothing instead
    // of the first of them.
    for (const TModule* module : ModuleList())
        if (module->Instance == instance && instance != nullptr)
            return module;
    return nullptr;
}

std::vector<const TModule*> Modules()
{
    // Returns a copy, so a caller may load or unload libraries while walking it without upsetting
    // the iteration. The pointers in it still end with their modules.
    return { ModuleList().rbegin(), ModuleList().rend() };
}

const TModuleResource* FindOwnResource(const TModule& module, const std::string& name)
{
    for (const TModuleResource& resource : module.Resources)
        if (SameName(resource.Name, name))
            return &resource;
    return nullptr;
}

const TModuleResource* FindResource(const TModule& module, const std::string& name)
{
    // A name missing from the replacement table falls through to the module's own resource, so a
    // resource library need hold only what differs.
    if (const TResourceTable* replacement = module.ResResources)
        for (size_t i = 0; i < replacement->Count; ++i)
            if (SameName(replacement->Resources[i].Name, name))
                return &replacement->Resources[i];
    return FindOwnResource(module, name);
}

const TModuleResource* FindResource(const std::string& name)
{
    const auto& modules = ModuleList();
    for (auto module = modules.rbegin(); module != modules.rend(); ++module)
        if (const TModuleResource* resource = FindResource(**module, name))
            return resource;
    return nullptr;
}

namespace {

// "de_DE.UTF-8@euro" gives "de_DE" and "de"; the C and POSIX locales give nothing.
std::vector<std::string> LocaleSuffixes()
{
    const char* locale = nullptr;
    // The first variable that is set and not empty decides alone. With LC_ALL=C and LANG=de_DE the
    // result is no suffix at all, because the later variables are not consulted.
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    std::vector<std::string> suffixes;
    if (locale == nullptr)
        return suffixes;
    std::string name(locale);
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return suffixes;
    suffixes.push_back(name);
    size_t underscore = name.find('_');
    // A name without an underscore, such as "de", gives just one suffix, and one that starts with
    // an underscore gives no empty language.
    if (underscore != std::string::npos && underscore > 0)
        suffixes.push_back(name.substr(0, underscore));
    return suffixes;
}

} // namespace

HMODULE LoadResourceModule(const char* moduleName, const TResourceTable** table)
{
    *table = nullptr;
    // The suffixes run from the fuller to the shorter, so a regional library wins over one for the
    // language alone. Each failure moves on to the next suffix, and *table stays null unless a
    // library is returned.
    for (const std::string& suffix : LocaleSuffixes()) {
        std::string candidate = std::string(moduleName) + "." + suffix;
        std::error_code error;
        if (!std::filesystem::is_regular_file(candidate, error))
            continue;
        // A resource library cut short would kill the process as it is mapped; the module's own
        // resources serve instead, as for a locale without one.
        if (!ElfLibraryFileFault(candidate).empty())
            continue;
        HMODULE library = LoadLibraryA(candidate.c_str());
        if (library == nullptr)
            continue;
        // The exported symbol is the table itself, so its address is used directly. It lies in the
        // loaded library and is valid only until that library is freed.
        auto* found = static_cast<const TResourceTable*>(GetProcAddress(library, ResourceModuleTableName));
        if (found == nullptr) {
            FreeLibrary(library);
            continue;
        }
        *table = found;
        return library;
    }
    return nullptr;
}

TResourceStream::TResourceStream(const std::string& name)
{
    // With equal names in several modules, the stream opens the resource of the module registered
    // last.
    const TModuleResource* resource = FindResource(name);
    if (resource == nullptr)
        throw EResNotFound(Format("Resource %s not found", name.c_str()));
    // The bytes belong to the module and are only read through this stream.
    SetPointer(const_cast<uint8_t*>(resource->Data), static_cast<int64_t>(resource->Size));
}

int32_t TResourceStream::Write(const void*, int32_t)
{
    throw EStreamError("Can't write to a read-only resource stream");
}

} // namespace vcl
