#pragma once

// What export windows and export windows-theme share: one Xcursor file made into a Windows
// cursor.

#include "tools/anicursor/formats/WindowsCursorFile.h"

#include <string>

namespace anicursor {

// Reads the Xcursor file and makes its Windows cursor. The images read are taken as they stand;
// any change to them before they are written (other sizes, a shadow) belongs here, between the
// reading and the making, so that both commands get it. Raises vcl::Exception naming the file
// and what is wrong.
TWindowsCursor WindowsCursorOfXcursorFile(const std::string& fileName);

} // namespace anicursor
