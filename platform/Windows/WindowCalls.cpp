/*
 * Hands window device-context requests straight on to the current widgetset.
 */
#include "platform/Windows/Windows.h"

namespace vcl {

HDC GetDC(HWND window)
{
    return Widgetset().GetDC(window);
}

int ReleaseDC(HWND window, HDC dc)
{
    return Widgetset().ReleaseDC(window, dc);
}

} // namespace vcl
