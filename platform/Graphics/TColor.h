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
constexpr TColor clNavy = 0x800000;
constexpr TColor clOlive = 0x008080;

// The system's colours, by the index of the colour in the system's table, as the platform
// encodes them; they draw as the classic Windows scheme has them.
constexpr TColor SystemColor(int index)
{
    return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index));
}
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);

constexpr TColor ColorToRGB(TColor color)
{
    if ((static_cast<uint32_t>(color) & 0x80000000u) == 0)
        return color;
    switch (static_cast<uint32_t>(color) & 0xFF) {
    case 5:
    case 14:
    case 20:
        return clWhite;
    case 13:
        return clNavy;
    case 15:
        return clSilver;
    case 16:
    case 17:
        return clGray;
    default:
        return clBlack;
    }
}

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return TColor(r | (g << 8) | (b << 16));
}

// Our rasters hold opaque pixels as 0xFFRRGGBB.
constexpr uint32_t ColorToPixel(TColor color)
{
    auto c = static_cast<uint32_t>(ColorToRGB(color));
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace vcl
