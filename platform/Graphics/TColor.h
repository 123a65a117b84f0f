#pragma once

#include <cstdint>

namespace vcl {

// A colour as the platform stores it: 0x00BBGGRR.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clGray = 0x808080;
constexpr TColor clBtnFace = clSilver;

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return TColor(r | (g << 8) | (b << 16));
}

// Our rasters hold opaque pixels as 0xFFRRGGBB.
constexpr uint32_t ColorToPixel(TColor color)
{
    auto c = static_cast<uint32_t>(color);
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace vcl
