#pragma once

// The check of a library file before the system's loader maps it. The loader trusts the file's
// headers: a library cut short (a copy that stopped, a full disk) has segments that reach past
// the file's end, and touching those pages kills the process with SIGBUS instead of failing the
// load. The check reads the ELF header, the program headers and the section headers, and holds
// each of them and every segment's bytes to the file's size.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vcl {

// Reads count bytes at offset of the file into out; false when it cannot (the file ends).
using TReadAt = std::function<bool(uint64_t offset, void* out, size_t count)>;

// Why a file of fileSize bytes, read through readAt, is not a whole ELF shared library of this
// program's class (64 or 32 bits) and byte order; empty when its headers and segments all lie
// within it.
std::string ElfLibraryFault(uint64_t fileSize, const TReadAt& readAt);
// The same for a file, read through one descriptor; says so when it cannot be read.
std::string ElfLibraryFileFault(const std::string& fileName);

} // namespace vcl
