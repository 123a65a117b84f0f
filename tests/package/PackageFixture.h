#pragma once

// The package as a host meets it: loaded with dlopen from the build, through the platform's loader.

#include "platform/DesignIntf/ComponentEditors.h"
#include "platform/Packages/PackageLoader.h"

#include <cstdlib>
#include <optional>
#include <string>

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
