// A Win32 program for the tests: loads cursor files as Windows loads them and draws them, so that
// a test can compare what Windows (as Wine implements it) shows with what it expects.
//
//   CursorProbe OUT FILE SIZE STEPS [FILE SIZE STEPS]...
//
// For each FILE: LoadCursorFromFileA where SIZE is 0, else LoadImageA at SIZE x SIZE; then
// GetIconInfo for its size and hotspot, and each of STEPS steps drawn with DrawIconEx
// (DI_NORMAL) at that size over the background 0x3366CC into a 32-bit DIB section. OUT gets
//   cursor N ok WIDTH HEIGHT HOTSPOTX HOTSPOTY   (or: cursor N failed ERROR)
//   step S ok                                     (or: step S failed ERROR)
//   HEIGHT lines of WIDTH pixels RRGGBB in hexadecimal
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr DWORD Background = 0x3366CC;

void DrawSteps(FILE* out, HCURSOR cursor, int width, int height, int steps)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    auto* pixels = static_cast<DWORD*>(bits);
    for (int step = 0; step < steps; ++step) {
        for (int i = 0; i < width * height; ++i)
            pixels[i] = Background;
        GdiFlush();
        if (!DrawIconEx(dc, 0, 0, cursor, width, height, static_cast<UINT>(step), nullptr, DI_NORMAL)) {
            std::fprintf(out, "step %d failed %lu\n", step, GetLastError());
            continue;
        }
        GdiFlush();
        std::fprintf(out, "step %d ok\n", step);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                std::fprintf(out, "%s%06lX", x == 0 ? "" : " ", pixels[y * width + x] & 0xFFFFFFUL);
            std::fprintf(out, "\n");
        }
    }
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr)
        return 1;
    for (int i = 2, n = 0; i + 2 < argc; i += 3, ++n) {
        int size = std::atoi(argv[i + 1]), steps = std::atoi(argv[i + 2]);
        HCURSOR cursor = size == 0
            ? LoadCursorFromFileA(argv[i])
            : static_cast<HCURSOR>(LoadImageA(nullptr, argv[i], IMAGE_CURSOR, size, size, LR_LOADFROMFILE));
        if (cursor == nullptr) {
            std::fprintf(out, "cursor %d failed %lu\n", n, GetLastError());
            continue;
        }
        ICONINFO icon {};
        BITMAP bitmap {};
        if (!GetIconInfo(cursor, &icon)
            || GetObjectA(icon.hbmColor != nullptr ? icon.hbmColor : icon.hbmMask, sizeof bitmap, &bitmap)
                == 0) {
            std::fprintf(out, "cursor %d failed %lu\n", n, GetLastError());
            continue;
        }
        int width = bitmap.bmWidth, height = icon.hbmColor != nullptr ? bitmap.bmHeight : bitmap.bmHeight / 2;
        std::fprintf(out, "cursor %d ok %d %d %lu %lu\n", n, width, height, icon.xHotspot, icon.yHotspot);
        DrawSteps(out, cursor, width, height, steps);
        if (icon.hbmColor != nullptr)
            DeleteObject(icon.hbmColor);
        DeleteObject(icon.hbmMask);
        DestroyCursor(cursor);
    }
    std::fclose(out);
    return 0;
}
