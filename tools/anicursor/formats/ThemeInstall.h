#pragma once

// Installing an Xcursor theme for the user: where it goes, which names may be a theme's, how a
// desktop is told to use it, and whether libXcursor's own theme loader finds it there.

#include <string>
#include <vector>

namespace anicursor {

// Why the text cannot name a theme: empty when it can. A theme's name is a folder's name in the
// icon folders: not empty, no '/', not "." or "..", and no control characters (it is a line of
// index.theme and of the printed commands too).
std::string ThemeNameProblem(const std::string& name);

// The theme that a converted set inherits from unless told otherwise: a complete one that every
// desktop has, for the cursor names a Windows set has no role for (grab, dnd-*, zoom-in, ...).
constexpr const char* DefaultInheritedTheme = "Adwaita";

// The names of an Inherits= list, split at its commas, blanks around each trimmed. Raises
// vcl::Exception naming the entry that is no theme name.
std::vector<std::string> InheritedThemes(const std::string& list);
// The names as an Inherits= value: joined by commas.
std::string JoinedThemes(const std::vector<std::string>& names);

// The user's icon folder: $XDG_DATA_HOME/icons when XDG_DATA_HOME is an absolute path (the XDG
// base-directory rule; a relative one is ignored), else $HOME/.local/share/icons. Raises
// vcl::Exception when neither is set.
std::string UserIconFolder();

// A word for a shell command line: quoted where the shell would read it otherwise.
std::string ShellWord(const std::string& text);

// The lines that tell GNOME, KDE and plain X to use the theme name.
std::string SelectionInstructions(const std::string& name);

struct TInstallCheck {
    // Whether the theme loader found every cursor that it was asked for in the theme itself.
    bool Found = false;
    // One line per cursor: found, or what was not found.
    std::vector<std::string> Lines;
    // The search path that libXcursor uses in this environment (XCURSOR_PATH, else its own
    // default), and whether the icon folder is on it.
    std::string UserPath;
    bool OnUserPath = false;
};

// Asks libXcursor's theme loader for left_ptr and watch of the theme name, with the icon
// folder alone on its search path (so that a theme it inherits from cannot stand in), and asks
// libXcursor in a child process for the path it searches here, so that its own answer, cached
// for the process, is what the user's programs see.
TInstallCheck CheckInstalledTheme(const std::string& name, const std::string& iconFolder);

} // namespace anicursor
