#pragma once

// The operating-system calls that the package makes, as the platform offers them.

#include "platform/Graphics/DeviceContext.h"
#include "platform/Graphics/TBrush.h"
#include "platform/Graphics/TCanvas.h"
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
bool DrawIconEx(
    HDC dc, int x, int y, HICON icon, int cx, int cy, unsigned stepIfAniCur, HBRUSH brush, unsigned flags);

constexpr unsigned DT_TOP = 0x0000;
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_BOTTOM = 0x0008;
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_NOCLIP = 0x0100;
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_NOPREFIX = 0x0800;

// Draws text in the rectangle with the font and colours selected into dc (see TCanvas::Handle):
// count characters of text (-1: up to its first zero byte), lines broken at line feeds and,
// with DT_WORDBREAK, between words where a line would pass the rectangle's right edge (a word
// wider than the rectangle keeps a line of its own); clipped to the rectangle unless
// DT_NOCLIP. '&' underlines the character after it and "&&" shows one '&', unless
// DT_NOPREFIX. DT_CALCRECT draws nothing and sets the rectangle's right and bottom edges to
// what the text needs. Returns the height of the text drawn; 0 when dc or rect is null.
int DrawTextA(HDC dc, const char* text, int count, TRect* rect, unsigned format);

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

constexpr uint32_t MAX_PATH = 260;

// The directory for temporary files (TMPDIR, else /tmp), ending with a separator, into buffer.
// Returns its length without the terminating zero; when it does not fit, the buffer length it
// needs (terminator included) and the buffer is left alone; 0 on failure.
uint32_t GetTempPathA(uint32_t bufferLength, char* buffer);
// With unique 0: makes a name not yet used in path from the first three characters of prefix,
// creates that file empty, readable and writable by its owner only, and closes it; otherwise
// only forms the name from unique. The name goes to tempFileName (MAX_PATH characters).
// Returns the unique number of the name, 0 on failure (errno says why).
unsigned GetTempFileNameA(const char* path, const char* prefix, unsigned unique, char* tempFileName);
// As GetTempFileNameA with unique 0, but the new file is left open: returns its descriptor
// (write-only, close-on-exec), or -1 on failure (errno says why). A file written through this
// descriptor is the file that was created, whatever others do with its name meanwhile.
int CreateTempFileA(const char* path, const char* prefix, char* tempFileName);

// Loads a cursor from a .cur, .ico or .ani file; null when no cursor can be made of it. The
// cursor does not depend on the file afterwards.
HCURSOR LoadCursorFromFileA(const char* fileName);
bool DestroyCursor(HCURSOR cursor);

} // namespace vcl
