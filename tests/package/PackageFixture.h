#pragma once

// The package as a host meets it: loaded with dlopen from the build, through the platform's loader.

#include "platform/Classes/TClassInfo.h"
#include "platform/DesignIntf/ComponentEditors.h"
#include "platform/Packages/PackageLoader.h"

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace anitest {

inline const std::string PellmoorLibrary = PELLMOOR_LIBRARY;
inline const std::string PellmoorSatellite = PELLMOOR_SATELLITE;
inline const std::string FixtureDir = FIXTURE_DIR;
inline const std::string SampleDir = ANI_BINARY_DIR "/samples";

// A form designer that counts what it is told.
class TRecordingDesigner : public vcl::TFormDesigner {
public:
    void Modified() override { ++FModified; }
    int ModifiedCount() const { return FModified; }

private:
    int FModified = 0;
};

// What loading a library may not change: the classes registered under the names that the
// package's units and the dialog's form use, and the palette.
struct TRegistries {
    std::vector<const vcl::TClassInfo*> Classes;
    std::vector<std::string> PalettePages;
    bool operator==(const TRegistries&) const = default;
};

inline const std::vector<std::string> WatchedClasses = { "TANICursorList", "TANICursorListEditorDlg",
    "TComponent", "TForm", "TStringGrid", "TButton", "TSpeedButton", "TLabel", "TOpenDialog" };

inline TRegistries Registries()
{
    TRegistries now;
    for (const std::string& name : WatchedClasses)
        now.Classes.push_back(vcl::GetClass(name));
    for (const vcl::TPalettePage& page : vcl::PalettePages())
        now.PalettePages.push_back(page.Name);
    return now;
}

inline std::ostream& operator<<(std::ostream& out, const TRegistries& registries)
{
    for (size_t i = 0; i < WatchedClasses.size(); ++i)
        out << WatchedClasses[i]
            << (registries.Classes[i] != nullptr ? " registered, " : " not registered, ");
    out << registries.PalettePages.size() << " palette pages";
    return out;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value)
        : FName(name)
    {
        if (const char* old = std::getenv(name))
            FOld = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (FOld)
            ::setenv(FName.c_str(), FOld->c_str(), 1);
        else
            ::unsetenv(FName.c_str());
    }

private:
    std::string FName;
    std::optional<std::string> FOld;
};

} // namespace anitest
