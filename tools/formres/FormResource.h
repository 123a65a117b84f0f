#pragma once

// What formres makes of a text form description: the binary form stream that a module carries
// as a resource, and the C++ source that defines its bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace formres {

// The binary form of a text form description; raises the reader's exception (vcl::Exception)
// naming what is wrong for a text that is not one.
std::vector<uint8_t> TextFormToResource(const uint8_t* text, size_t size);

// A C++ source defining `const uint8_t SYMBOL[]` and `const size_t SYMBOLSize` with the bytes,
// in the namespace of qualified ("NAMESPACE::SYMBOL"); made from is named in its first line.
// Raises std::invalid_argument for a name that is not a C++ qualified identifier.
std::string ResourceSource(
    const std::vector<uint8_t>& bytes, const std::string& qualified, const std::string& from);

} // namespace formres
