#pragma once

// What export windows and export windows-theme share: one Xcursor file made into a Windows
// cursor.

#include "tools/anicursor/formats/CursorScaling.h"
#include "tools/anicursor/formats/WindowsCursorFile.h"

#include <string>

namespace anicursor {

// Reads the Xcursor file and makes its Windows cursor, with the other sizes and the shadow that
// scale asks for (none by default). Raises vcl::Exception naming the file and what is wrong.
TWindowsCursor WindowsCursorOfXcursorFile(const std::string& fileName, const TScaleOptions& scale = {});

} // namespace anicursor
