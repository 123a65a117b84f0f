#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace anicursor {

// The SHA-256 digest (FIPS 180-4) of size bytes, as 64 lower-case hex digits.
std::string Sha256Hex(const uint8_t* data, size_t size);

} // namespace anicursor
