/*
 * Collects the bodies of the icon chunks by a recursive walk that passes one result vector through
 * every level of LIST chunks, so the frames come out in file order however deeply they are nested.
 * A file shorter than the 12-byte header, or one with another signature, gives an empty result
 * rather than an error.
 */
#include "tests/support/RiffFrames.h"

#include <algorithm>
#include <cstring>

namespace anitest {

namespace {

uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool IdIs(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Walks the chunks in [begin, end), descending into LIST chunks.
void Walk(
    const std::vector<uint8_t>& file, size_t begin, size_t end, std::vector<std::vector<uint8_t>>& frames)
{
    size_t at = begin;
    while (end - at >= 8) {
        const uint8_t* header = file.data() + at;
        uint64_t size = U32(header + 4);
        size_t bodyStart = at + 8;
        size_t bodyEnd = size_t(std::min<uint64_t>(bodyStart + size, end));
        if (IdIs(header, "LIST")) {
            if (bodyEnd - bodyStart >= 4)
                Walk(file, bodyStart + 4, bodyEnd, frames);
        } else if (IdIs(header, "icon")) {
            frames.emplace_back(
                file.begin() + std::ptrdiff_t(bodyStart), file.begin() + std::ptrdiff_t(bodyEnd));
        }
        // The step uses the declared size, not the clipped one, plus a pad byte when it is odd: a
        // body at 20 with size 5 puts the next chunk at 26.
        uint64_t next = uint64_t(bodyStart) + size + (size & 1);
        if (next >= end)
            break;
        at = size_t(next);
    }
}

} // namespace

std::vector<std::vector<uint8_t>> RiffIconFrames(const std::vector<uint8_t>& file)
{
    std::vector<std::vector<uint8_t>> frames;
    if (file.size() < 12 || !IdIs(file.data(), "RIFF"))
        return frames;
    size_t end = size_t(std::min<uint64_t>(8 + uint64_t(U32(file.data() + 4)), file.size()));
    Walk(file, 12, end, frames);
    return frames;
}

} // namespace anitest
