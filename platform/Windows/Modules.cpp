/*
 * Loads shared libraries through dlopen and names each by the start address of its image.
 * LoadLibraryA turns the dlopen handle into that address and counts loads in a table that threads
 * share under one lock. GetProcAddress and FreeLibrary look the handle up there, so they work only
 * for modules that LoadLibraryA gave out. ModuleOfAddress and GetModuleFileNameA ask the system
 * instead of the table.
 */
#include "platform/Windows/Modules.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

namespace vcl {

namespace {

// The dlopen handles behind the modules that LoadLibraryA gave out, with their load counts.
struct TLoadedLibrary {
    void* Handle;
    // At least 1 whenever the lock is free: the entry is erased in the same locked step that
    // brings it to 0.
    int Loads;
};

std::mutex& LibrariesLock()
{
    static std::mutex lock;
    return lock;
}

std::map<HMODULE, TLoadedLibrary>& Libraries()
{
    static std::map<HMODULE, TLoadedLibrary> libraries;
    return libraries;
}

// Kept for each thread, so that one thread's failure does not replace another's. A later success
// does not clear it.
thread_local std::string LastError;

HMODULE ModuleOfHandle(void* handle)
{
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return nullptr;
    // The dynamic section lies inside the image; dladdr names the image's start.
    return ModuleOfAddress(map->l_ld);
}

} // namespace

HMODULE ModuleOfAddress(const void* address)
{
    Dl_info info {};
    if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

HMODULE LoadLibraryA(const char* fileName)
{
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        LastError = error != nullptr ? error : "cannot be loaded";
        return nullptr;
    }
    HMODULE module = ModuleOfHandle(handle);
    // Without an address the caller could never free the library, so the load is undone here.
    if (module == nullptr) {
        dlclose(handle);
        LastError = std::string(fileName) + ": no image found for the loaded library";
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(LibrariesLock());
    // A new entry starts at 0 and the increment below serves both cases. After two loads of one
    // library the table holds one handle with Loads 2, and the second FreeLibrary closes it.
    auto [entry, added] = Libraries().try_emplace(module, TLoadedLibrary { handle, 0 });
    if (!added)
        dlclose(handle); // dlopen counts loads itself; one handle a module is kept
    ++entry->second.Loads;
    return module;
}

bool FreeLibrary(HMODULE module)
{
    void* handle = nullptr;
    {
        std::lock_guard<std::mutex> guard(LibrariesLock());
        auto entry = Libraries().find(module);
        if (entry == Libraries().end())
            return false;
        if (--entry->second.Loads == 0) {
            handle = entry->second.Handle;
            Libraries().erase(entry);
        }
    }
    // Closed outside the lock: the library's unload code may load or free libraries itself.
    if (handle != nullptr)
        dlclose(handle);
    return true;
}

void* GetProcAddress(HMODULE module, const char* name)
{
    void* handle = nullptr;
    {
        std::lock_guard<std::mutex> guard(LibrariesLock());
        auto entry = Libraries().find(module);
        if (entry != Libraries().end())
            handle = entry->second.Handle;
    }
    if (handle == nullptr) {
        LastError = "module not loaded by LoadLibraryA";
        return nullptr;
    }
    // Clears any older error, so that the dlerror call below can only speak of this dlsym.
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        const char* error = dlerror();
        LastError = error != nullptr ? error : std::string(name) + ": not exported";
    }
    return symbol;
}

std::string LastLibraryError()
{
    return LastError;
}

uint32_t GetModuleFileNameA(HMODULE module, char* buffer, uint32_t bufferLength)
{
    if (buffer == nullptr || bufferLength == 0)
        return 0;
    std::error_code error;
    std::filesystem::path path;
    if (module == nullptr) {
        path = std::filesystem::read_symlink("/proc/self/exe", error);
    } else {
        Dl_info info {};
        // Only the exact start of an image is accepted, not just any address inside one.
        if (dladdr(module, &info) == 0 || info.dli_fname == nullptr || info.dli_fbase != module)
            return 0;
        path = std::filesystem::absolute(info.dli_fname, error);
    }
    if (error || path.empty())
        return 0;
    std::string name = path.lexically_normal().string();
    // Leaves room for the terminator: with a bufferLength of 5, "/bin/app" is cut to "/bin" and 4
    // is returned.
    auto copied = static_cast<uint32_t>(std::min<size_t>(name.size(), bufferLength - 1));
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = '\0';
    return copied;
}

} // namespace vcl
