#pragma once

// The operating-system calls that the package makes, as the platform offers them.

#include "platform/Graphics/DeviceContext.h"
#include "platform/Graphics/TBrush.h"
#include "platform/Graphics/TIcon.h"
#include "platform/Widgetset.h"

#include <cstdint>

namespace vcl {

constexpr unsigned DI_MASK = 1;
constexpr unsigned DI_IMAGE = 2;
constexpr unsigned DI_NORMAL = 3;

// Draws an icon at (x, y) scaled to cx by cy (0 stands for the icon's own size). With a brush
// it draws flicker-free: a cx x cy off-screen bitmap is filled with the brush, the icon drawn
// into it (mask and image, or alpha), and the bitmap copied to dc in one step.
bool DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, unsigned stepIfAniCur, HBRUSH brush, unsigned flags);

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

} // namespace vcl
