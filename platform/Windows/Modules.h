#pragma once

// Loaded libraries as the platform names them: a module handle is the address at which the
// library's image starts, as a Windows module handle is.

#include <cstdint>
#include <string>

namespace vcl {

struct TModuleImage;
using HMODULE = TModuleImage*;
using HINSTANCE = HMODULE;

// The module that holds the code or data at address, or null when no loaded library does.
HMODULE ModuleOfAddress(const void* address);

// Loads a library (dlopen, symbols bound at once and kept to the library); null when it cannot
// be loaded, with the loader's reason in LastLibraryError(). Each call needs a FreeLibrary.
HMODULE LoadLibraryA(const char* fileName);
// Releases one load made by LoadLibraryA; false for a module it did not load.
bool FreeLibrary(HMODULE module);
// An exported symbol of a module loaded by LoadLibraryA, or null.
void* GetProcAddress(HMODULE module, const char* name);
// Why the last LoadLibraryA or GetProcAddress of this thread failed.
std::string LastLibraryError();

// The full file name of module (the program itself for null) into buffer, truncated to
// bufferLength - 1 characters and always terminated. Returns the characters copied without the
// terminator; 0 for a module that is not loaded.
uint32_t GetModuleFileNameA(HMODULE module, char* buffer, uint32_t bufferLength);

} // namespace vcl
