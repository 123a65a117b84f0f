#pragma once

#include <cstdint>
#include <vector>

namespace anitest {

// The bodies of the "icon" chunks of a RIFF file (an .ani), in file order, found by walking
// the chunk tree as RIFF defines it: chunk sizes honoured, odd sizes padded to even, and each
// chunk's body cut at the end of the list (or file) that holds it. This is how the reference
// renderings number frames, independent of how the cursor reader walks the file.
std::vector<std::vector<uint8_t>> RiffIconFrames(const std::vector<uint8_t>& file);

} // namespace anitest
