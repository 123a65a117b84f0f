#pragma once

// The forms of anicursor export, each in its own source file.

#include "tools/anicursor/CliSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace anicursor {

int ExportPng(const std::vector<std::string>& args);
int ExportXcursor(const std::vector<std::string>& args);
int ExportTheme(const std::vector<std::string>& args);
int ExportCss(const std::vector<std::string>& args);
int ExportWindows(const std::vector<std::string>& args);
int ExportWindowsTheme(const std::vector<std::string>& args);

constexpr const char* ExportPngUsage = "export png FILE -o DIR";
constexpr const char* ExportXcursorUsage = "export xcursor FILE... -o DIR"
                                           " [--sizes N,...] [--filter F] [--shadow ...]";
constexpr const char* ExportThemeUsage
    = "export theme WINDOWS_THEME_DIR -o DIR|--install [--name NAME] [--inherits NAME] [--manifest FILE] "
      "[--write-manifest FILE] [--sizes N,...] [--filter F] [--shadow ...]";
constexpr const char* ExportCssUsage = "export css FILE... -o DIR [--inline]";
constexpr const char* ExportWindowsUsage
    = "export windows XCURSOR... -o DIR [--sizes N,...] [--filter F] [--shadow ...]";
constexpr const char* ExportWindowsThemeUsage
    = "export windows-theme X_THEME_DIR -o DIR [--name NAME] [--sizes N,...] [--filter F] [--shadow ...]";

// What the exports of many input files share. The file's name without its folder and its last
// extension: the name of what is exported of it.
std::string FileStem(const std::string& file);
// The output folder (-o DIR) of an export of the operands, made where it is not yet. Nothing,
// with exit set, when no operand (noInput says so) or no folder is given (a usage error) or the
// folder cannot be made (a refusal).
std::optional<std::string> ExportFolder(
    const TArguments& arguments, const char* usage, const char* noInput, int& exit);

// What the exports of whole themes share. The folder that an export writes in place of another
// whole: folder loses its trailing slashes; true when it exists, false when it does not. Raises
// vcl::Exception when it is a symbolic link (what names what is written: "a theme") or no folder,
// so that nothing outside it is ever written or removed.
bool ReplacedFolderExists(std::string& folder, const char* what);
// Whether the folder holds nothing (false also when it cannot be listed).
bool IsEmptyFolder(const std::string& folder);

} // namespace anicursor
