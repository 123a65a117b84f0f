// A package's module as the host's loader reads it: resources compiled into the module and a
// resource library's table that replaces some of them, found by name whatever the case, read
// through resource streams, and the package's declarations (information, name, description).
//
// The input is a list of resources, each a byte whose high bit puts it in the resource
// library's table and whose low seven bits give its name's length, the name, a 16-bit
// little-endian size and that many bytes.
#include "fuzz/FuzzOutcome.h"
#include "platform/Classes/LittleEndian.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Packages/Modules.h"
#include "platform/Packages/PackageLoader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct TResources {
    std::vector<std::string> Names; // kept apart so that the resources' name pointers stay put
    std::vector<vcl::TModuleResource> Own;
    std::vector<vcl::TModuleResource> Replacing;
};

void Split(const uint8_t* data, size_t size, TResources& resources)
{
    std::vector<std::pair<bool, size_t>> where; // per resource: replacing?, index of its name
    std::vector<std::pair<const uint8_t*, size_t>> bytes;
    size_t at = 0;
    while (at < size) {
        bool replacing = (data[at] & 0x80) != 0;
        size_t length = data[at] & 0x7F;
        if (size - at - 1 < length + 2)
            break;
        // Names are C strings: one stops at its first zero.
        std::string name(reinterpret_cast<const char*>(data + at + 1), length);
        resources.Names.push_back(name.substr(0, name.find('\0')));
        uint16_t count = vcl::ReadLE16(data + at + 1 + length);
        at += 1 + length + 2;
        size_t taken = std::min<size_t>(count, size - at);
        where.emplace_back(replacing, resources.Names.size() - 1);
        bytes.emplace_back(data + at, taken);
        at += taken;
    }
    for (size_t i = 0; i < where.size(); ++i) {
        vcl::TModuleResource resource { resources.Names[where[i].second].c_str(), bytes[i].first,
            bytes[i].second };
        (where[i].first ? resources.Replacing : resources.Own).push_back(resource);
    }
}

// The module entered for the input's life and taken out again, as a library's entry does.
class TEnteredModule {
public:
    explicit TEnteredModule(const vcl::TModule* module)
        : FModule(module)
    {
        vcl::RegisterModule(module);
    }
    ~TEnteredModule() { vcl::UnregisterModule(FModule); }
    TEnteredModule(const TEnteredModule&) = delete;
    TEnteredModule& operator=(const TEnteredModule&) = delete;

private:
    const vcl::TModule* FModule;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TResources resources;
    Split(data, size, resources);
    vcl::TResourceTable replacing { resources.Replacing.data(), resources.Replacing.size() };
    vcl::TModule module;
    module.Name = "Fuzz";
    module.Resources = resources.Own;
    module.ResResources = resources.Replacing.empty() ? nullptr : &replacing;
    module.IsLibrary = module.IsPackage = true;
    TEnteredModule entered(&module);
    // The host looks up a few names; the first ones of the input stand for them.
    const size_t looked = std::min<size_t>(resources.Names.size(), 32);
    for (size_t i = 0; i < looked; ++i) {
        const std::string& name = resources.Names[i];
        // Every name finds a resource of that name, the resource library's first.
        const vcl::TModuleResource* found = vcl::FindResource(name);
        if (found == nullptr || !vcl::SameText(found->Name, name) || vcl::FindResource(module, name) != found)
            __builtin_trap();
        try {
            vcl::TResourceStream stream(name);
            std::vector<uint8_t> read(found->Size);
            if (stream.Read(read.data(), static_cast<int32_t>(read.size()))
                != static_cast<int32_t>(found->Size))
                __builtin_trap();
        } catch (const vcl::Exception&) {
            __builtin_trap();
        }
    }
    try {
        vcl::TPackageDeclarations declarations = vcl::ReadPackageDeclarations(module, "fuzz.so");
        if (declarations.Name.empty() && !declarations.Information.Contains.empty())
            for (const vcl::TPackageUnit& unit : declarations.Information.Contains)
                if ((unit.Flags & vcl::ufMainUnit) != 0 && !unit.Name.empty())
                    __builtin_trap();
    } catch (const vcl::EPackageError&) {
        return fuzz::Refused();
    }
    return fuzz::Accepted();
}
