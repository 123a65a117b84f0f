#pragma once

// The reader of Xcursor files: every image of the file, in the order of its table of contents,
// as TXcursorImages. It is strict and bounded, as a reader of files from anywhere must be: every
// count, offset and size is checked against the file before it is used, and it takes no more
// than libXcursor takes (0x10000 entries, sides of at most 0x7fff).

#include "tools/anicursor/formats/XcursorFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace anicursor {

// The largest side of an image that libXcursor reads.
constexpr int MaxXcursorSide = 0x7fff;
// No real cursor file comes near this (a theme's largest are a few MiB); a larger one is refused
// unread rather than held in memory.
constexpr uint64_t MaxXcursorFileBytes = uint64_t { 512 } << 20;

// Reads the images from the file's bytes. Raises vcl::Exception saying what is wrong where
// ("entry 3: its image chunk at 4096 passes the end of the file (2000 bytes)"); name is not
// in the message, the caller puts the file's name before it.
TXcursorImages ReadXcursorBytes(const uint8_t* data, size_t size);

// Reads the file (a regular file, through links), as ReadXcursorBytes reads bytes. Raises
// vcl::Exception whose message starts with the file's name.
TXcursorImages ReadXcursorFile(const std::string& fileName);

} // namespace anicursor
