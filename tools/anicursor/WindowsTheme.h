#pragma once

// A Windows cursor set as its setup file (.inf) describes it, read as leniently as Windows'
// own installer reads one: setup files in UTF-16, UTF-8 or the ANSI code page, any line ends,
// keys of any case, quoted names, %10% and %KEY% paths, and lines that belong nowhere.
// Without a setup file the usual file names are taken.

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

struct TWindowsTheme {
    // The scheme name of the setup file, UTF-8; empty when it names none.
    std::string Name;
    // The setup file that was read, empty when the usual file names were taken.
    std::string SetupFile;
    std::vector<TThemeCursor> Cursors;
    // What was passed over and why, one line each, UTF-8.
    std::vector<std::string> Skipped;
};

// Reads the folder. Raises vcl::Exception when it is no folder or holds no cursor of a role.
TWindowsTheme ReadWindowsTheme(const std::string& folder);

} // namespace anicursor
