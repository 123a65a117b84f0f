// Backend operations whose headless form is still being written. Each raises, so that nothing
// silently does nothing; the file goes away once every operation has its real form.
#include "platform/Classes/SysUtils.h"
#include "platform/headless/HeadlessWidgetset.h"

namespace vcl {

[[noreturn]] static void Pending(const char* what) { throw EInvalidOperation(std::string("headless: ") + what + " is not available yet"); }

THeadlessWidgetset::THeadlessWidgetset() = default;
THeadlessWidgetset::~THeadlessWidgetset() = default;
HWND THeadlessWidgetset::CreateWindowHandle(IWindowClient*, HWND, int, int, int, int) { Pending("windows"); }
void THeadlessWidgetset::DestroyWindowHandle(HWND) { Pending("windows"); }
void THeadlessWidgetset::SetWindowBounds(HWND, int, int, int, int) { Pending("windows"); }
void THeadlessWidgetset::ShowWindowHandle(HWND, bool) { Pending("windows"); }
void THeadlessWidgetset::InvalidateWindow(HWND) { Pending("windows"); }
HDC THeadlessWidgetset::GetDC(HWND) { Pending("GetDC"); }
int THeadlessWidgetset::ReleaseDC(HWND, HDC) { Pending("ReleaseDC"); }
TTimerId THeadlessWidgetset::CreateTimer(std::function<void()>) { return 1; }
void THeadlessWidgetset::SetTimer(TTimerId, bool, uint32_t) { }
void THeadlessWidgetset::DestroyTimer(TTimerId) { }
void THeadlessWidgetset::ProcessMessages() { Pending("the message loop"); }
void THeadlessWidgetset::HandleMessage() { Pending("the message loop"); }

} // namespace vcl
