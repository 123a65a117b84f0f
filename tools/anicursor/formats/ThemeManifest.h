#pragma once

// The role mapping of a Windows cursor set as a TOML file that a person may edit: the theme's
// name, the themes it inherits from and, under [roles], the set's file for each role by the
// role's Windows name:
//
//   name = "Breeze"
//   inherits = "Adwaita"
//   [roles]
//   Arrow = "default.cur"
//   Wait = "wait.ani"
//
// The files are names of files in the set's own folder (a path into another folder is
// refused), so that a mapping is read only with the set it maps.

#include "tools/anicursor/formats/WindowsTheme.h"

#include <cstddef>
#include <string>
#include <vector>

namespace anicursor {

struct TThemeManifest {
    // Empty when the file gives none.
    std::string Name;
    std::string Inherits;
    std::vector<TRoleFile> Roles;
};

// No real mapping comes near this; a larger file is refused unread.
constexpr size_t MaxManifestBytes = size_t { 1 } << 20;

// Raises vcl::Exception naming the file, the line and what was wrong: TOML that does not
// parse (toml++'s message), an unknown key or role, a value that is no text, a role given
// twice, a file that is no plain name of the set's folder.
TThemeManifest ReadThemeManifest(const std::string& fileName);
// Parses the text of a file of that name.
TThemeManifest ParseThemeManifest(const std::string& text, const std::string& fileName);

// The manifest of a theme's roles, in the order of the roles.
std::string ThemeManifestText(
    const std::string& name, const std::string& inherits, const std::vector<TThemeCursor>& cursors);

} // namespace anicursor
