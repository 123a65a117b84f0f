#pragma once

// Pictures whose straight values a round trip through premultiplied pixels would move, for the
// tests that hold the plugins to the values a file stores.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace anitest::plugins {

// side x side straight pixels: first the faint ones that a round trip through premultiplied
// values moves ((107,127,155,40) comes back as (108,128,153,40)) and colours under alpha 0,
// then every alpha from 0 to 255 in turn with colours that differ from channel to channel and,
// by variant, from picture to picture.
inline std::vector<uint32_t> Faint(int side, uint32_t variant)
{
    const uint32_t fixed[] = { 0x286B7F9Bu, 0x01FF8040u, 0x02010203u, 0x00FF00FFu, 0x00123456u, 0xFF000000u,
        0x7F808182u, 0xFE102030u, 0x03FFFFFFu, 0x0A0B0C0Du };
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (size_t i = 0; i < pixels.size(); ++i) {
        const auto v = static_cast<uint32_t>(i) + variant * 101;
        pixels[i] = i < std::size(fixed)
            ? fixed[i]
            : (v % 256) << 24 | (v * 37 % 256) << 16 | (v * 11 % 251) << 8 | (255 - v % 256);
    }
    return pixels;
}

} // namespace anitest::plugins
