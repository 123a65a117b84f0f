#pragma once

// The one way the commands write their results: whole or not at all. Every file goes through
// a temporary file in the target's folder, renamed over the target only when it is complete;
// a target that exists and is not a regular file (a folder, a device, a pipe) is refused and
// left alone. "-" names standard output where a command allows it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace anicursor {

// True when the name means standard output.
inline bool IsStandardOutput(const std::string& fileName)
{
    return fileName == "-";
}

// Writes bytes to fileName, or to standard output for "-". Raises vcl::EFCreateError naming
// the file and the reason.
void WriteOutputFile(const std::string& fileName, const std::vector<uint8_t>& bytes);
void WriteOutputFile(const std::string& fileName, const std::string& bytes);

// The same for a writer that wants a file name: write gets the temporary file's name.
void WriteOutputFileWith(const std::string& fileName, const std::function<void(const std::string&)>& write);

// Makes the folder (and the folders above it) unless it exists; refuses a name that exists and
// is no folder.
void MakeOutputFolder(const std::string& folder);

// A symbolic link at linkName that points to target (a name in the same folder), made beside
// it and renamed over it; refuses a linkName that exists and is neither a file nor a link.
void WriteOutputLink(const std::string& linkName, const std::string& target);

} // namespace anicursor
