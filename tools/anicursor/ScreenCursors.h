#pragma once

// What the commands that make screen cursors (register, pointer) say about each one.

#include "platform/Windows/CursorLoader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace anicursor {

// The bytes of a file; empty when it cannot be read.
std::vector<uint8_t> FileBytes(const std::string& fileName);

// One line on screen cursor number, registered from file:
// "<number> frames=<n> steps=<n> size=<w>x<h> hotspot=<x>,<y> rates=<jiffies,...> file="<file>""
// or, where the system's loader made no cursor, "<number> none file="<file>" reason="<why>"".
std::string DescribeScreenCursor(int number, const vcl::TCursorResource* cursor, const std::string& file);

} // namespace anicursor
