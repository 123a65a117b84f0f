/*
 * Keeps the active backend in one owning slot and loads new ones from shared libraries.
 * LoadWidgetset only makes a backend; it becomes active once the caller passes it to SetWidgetset.
 * Timer ids come from a counter outside the slot, so replacing the backend does not restart them.
 */
#include "platform/Widgetset.h"

#include "platform/Classes/SysUtils.h"

#include <atomic>
#include <dlfcn.h>

namespace vcl {

static std::unique_ptr<TWidgetset>& ActiveWidgetset()
{
    // Built on the first call, so it is ready even for a caller running during static
    // initialisation.
    static std::unique_ptr<TWidgetset> active;
    return active;
}

TWidgetset& Widgetset()
{
    auto& active = ActiveWidgetset();
    if (!active)
        throw EInvalidOperation("no window-system backend installed");
    return *active;
}

TWidgetset* InstalledWidgetset()
{
    return ActiveWidgetset().get();
}

TTimerId NewTimerId()
{
    static std::atomic<TTimerId> last { 0 };
    // Incrementing first makes the first id 1.
    return ++last;
}

std::unique_ptr<TWidgetset> SetWidgetset(std::unique_ptr<TWidgetset> widgetset)
{
    // Moved out before the assignment, which would otherwise destroy the old backend instead of
    // handing it to the caller.
    auto previous = std::move(ActiveWidgetset());
    ActiveWidgetset() = std::move(widgetset);
    return previous;
}

// The folder of the platform's own library, with its trailing '/'; empty when unknown.
static std::string PlatformLibraryFolder()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&LoadWidgetset), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    // "/opt/app/libx.so" gives "/opt/app/"; without a slash the bare library name goes to dlopen,
    // which searches its usual places.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::unique_ptr<TWidgetset> LoadWidgetset(
    const std::string& library, const char* entry, const char* programName)
{
    std::string path = library.find('/') == std::string::npos ? PlatformLibraryFolder() + library : library;
    // The backend's toolkit cannot be unloaded safely; the library is never closed.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        throw EInvalidOperation(Format("cannot load the backend %s: %s", library.c_str(), dlerror()));
    auto make = reinterpret_cast<TWidgetsetEntry>(dlsym(module, entry));
    if (make == nullptr)
        throw EInvalidOperation(Format("the backend %s has no entry %s", library.c_str(), entry));
    std::unique_ptr<TWidgetset> widgetset(make(programName));
    if (!widgetset)
        throw EInvalidOperation(Format("the backend %s could not be started", library.c_str()));
    return widgetset;
}

} // namespace vcl
