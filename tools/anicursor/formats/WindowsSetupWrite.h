#pragma once

// The setup file (install.inf) of a Windows cursor set: it copies the set into the Windows
// folder's Cursors\NAME, adds the scheme under HKCU "Control Panel\Cursors\Schemes" as the
// mouse control panel reads it, and makes it the current scheme.

#include "tools/anicursor/formats/WindowsTheme.h"

#include <string>
#include <vector>

namespace anicursor {

// The name as the folder Cursors\NAME under the Windows folder may take it: no character that
// Windows keeps out of file names, no control character, not empty, not "." or "..", at most 64
// characters.
std::string WindowsFolderName(const std::string& utf8);

// The setup file's bytes for the scheme name (UTF-8) and the cursor file of each role that the
// set has, in any order: ASCII where every text is, else UTF-16 (little-endian, with its byte
// order mark), which Windows' installer reads as well.
std::string WindowsSetupFile(const std::string& schemeName, const std::vector<TThemeCursor>& cursors);

} // namespace anicursor
