#include "platform/Packages/Modules.h"

#include "platform/Classes/SysUtils.h"

#include <algorithm>
#include <cctype>

namespace vcl {

namespace {

std::vector<const TModule*>& ModuleList()
{
    static std::vector<const TModule*> modules;
    return modules;
}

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
    if (module != nullptr && std::find(modules.begin(), modules.end(), module) == modules.end())
        modules.push_back(module);
}

void UnregisterModule(const TModule* module)
{
    std::erase(ModuleList(), module);
}

const TModuleResource* FindResource(const std::string& name)
{
    const auto& modules = ModuleList();
    for (auto module = modules.rbegin(); module != modules.rend(); ++module)
        for (const TModuleResource& resource : (*module)->Resources)
            if (SameName(resource.Name, name))
                return &resource;
    return nullptr;
}

TResourceStream::TResourceStream(const std::string& name)
{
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
