#pragma once

// A Windows cursor set as its setup file (.inf) describes it, read as leniently as Windows'
// own installer reads one: setup files in UTF-16, UTF-8 or the ANSI code page, any line ends,
// keys of any case, quoted names, %10% and %KEY% paths, and lines that belong nowhere.
// Without a setup file the usual file names are taken. Only the regular files of the set's own
// folder are read, never through a symbolic link: a link to another file of the folder stands
// for that file, and any other is passed over, saying so.

#include "platform/Classes/TStream.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace anicursor {

// The roles of a Windows cursor scheme, in the order of a scheme's value.
enum class TCursorRole {
    Arrow,
    Help,
    AppStarting,
    Wait,
    Crosshair,
    IBeam,
    NWPen,
    No,
    SizeNS,
    SizeWE,
    SizeNWSE,
    SizeNESW,
    SizeAll,
    UpArrow,
    Hand,
    Pin,
    Person,
};
constexpr int CursorRoleCount = 17;

const char* RoleName(TCursorRole role);
// The X cursor names for the role, the first the theme's file and the rest its aliases; empty
// for a role that X cursor themes do not have.
const std::vector<const char*>& XCursorNames(TCursorRole role);

struct TThemeCursor {
    TCursorRole Role = TCursorRole::Arrow;
    // The cursor file in the theme's folder.
    std::string File;
};

// The role of the Windows name ("Arrow", "SizeNWSE"), of any case; none for another name.
std::optional<TCursorRole> RoleNamed(const std::string& name);

// A role's file as a mapping made elsewhere gives it, and where it gives it ("map.toml line 4"),
// for the messages.
struct TRoleFile {
    TCursorRole Role = TCursorRole::Arrow;
    std::string File;
    std::string Where;
};

// The set's folder, held open so that its files are read from the folder that was listed.
class TSetFolder {
public:
    explicit TSetFolder(int handle)
        : FHandle(handle)
    {
    }
    ~TSetFolder();
    TSetFolder(const TSetFolder&) = delete;
    TSetFolder& operator=(const TSetFolder&) = delete;
    int Handle() const { return FHandle; }

private:
    int FHandle;
};

struct TWindowsTheme {
    // The scheme name of the setup file, UTF-8; empty when it names none.
    std::string Name;
    // The setup file that was read, empty when the usual file names were taken.
    std::string SetupFile;
    std::vector<TThemeCursor> Cursors;
    // What was passed over and why, one line each, UTF-8 (or the bytes of a name as they stand).
    std::vector<std::string> Skipped;
    // Null for a theme read from a setup file's bytes alone.
    std::shared_ptr<const TSetFolder> Folder;
};

// No real setup file comes near this; a larger one is passed over unread.
constexpr size_t MaxSetupFileBytes = size_t { 4 } << 20;
// The skipped parts of a setup file that are listed one by one; the rest are counted.
constexpr size_t MaxSkippedLines = 200;

// Reads the folder. Raises vcl::Exception when it is no folder or holds no cursor of a role.
TWindowsTheme ReadWindowsTheme(const std::string& folder);

// Reads the folder with the roles given instead of its setup file: each file is found as a
// setup file's names are (any case, a link to a file beside it standing for that file). Raises
// vcl::Exception, saying where the role was given, for a name that is no plain file name, a
// file that is not in the folder or may not be read, or none given at all.
TWindowsTheme ReadWindowsThemeFiles(const std::string& folder, const std::vector<TRoleFile>& roles);

// Reads a setup file's bytes as ReadWindowsTheme does, for a folder that holds the files
// named (the usual file names are not taken). Raises nothing.
TWindowsTheme ReadWindowsSetup(
    const std::string& setupName, const std::string& bytes, const std::vector<std::string>& files);

// Opens a file of the theme's folder for reading: a regular file only, never through a link.
// Raises vcl::EFOpenError saying why it cannot be read.
std::unique_ptr<vcl::TStream> OpenThemeFile(const TWindowsTheme& theme, const std::string& file);

} // namespace anicursor
