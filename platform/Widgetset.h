#pragma once

// The one interface between the platform and a window system. The platform's units call
// only this; a backend (headless/, qt/) implements it and is chosen when a program starts.
// No toolkit type appears here.

#include "platform/Classes/TSet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vcl {

class TDeviceContext;
using HDC = TDeviceContext*;
// A window as a backend keeps it; each backend derives its own record.
struct TWindowRecord {
    virtual ~TWindowRecord() = default;
};
using HWND = TWindowRecord*;
struct TCursorResource;
using HCURSOR = TCursorResource*;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
using enum TMsgDlgType;
using enum TMsgDlgBtn;

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;
constexpr int mrNoToAll = 9;
constexpr int mrYesToAll = 10;

// What a window asks of its owner (a TWinControl): to paint its whole client area, and what
// it tells it: that the user closed the window (which is then hidden, not destroyed).
class IWindowClient {
public:
    virtual ~IWindowClient() = default;
    virtual void PaintClient(HDC dc) = 0;
    virtual void WindowClosed() { }
    // A key pressed while the window had the focus (VK_ codes).
    virtual void KeyPressed(int) { }
};

// Keys as KeyPressed gives them: letters and digits as their upper-case character.
constexpr int VK_ESCAPE = 0x1B;
// A top-level window made at this left (and top) is placed by the window manager.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

using TTimerId = uintptr_t;
constexpr uint32_t TimerMinimumInterval = 10;
// A timer id never given out before in this process, by any backend: a timer freed after its
// backend was replaced then never stops a timer of the new one.
TTimerId NewTimerId();

class TWidgetset {
public:
    virtual ~TWidgetset() = default;
    virtual std::string Name() const = 0;

    // Windows and painting. A window is a child of its parent (left and top relative to the
    // parent's client area) or, without a parent, a top-level window whose client area has
    // that size. Its client area is painted by its client after InvalidateWindow (or a
    // resize), the next time messages are processed; GetDC paints into the client area from
    // outside that painting, until the client paints again. Destroying a window destroys its
    // child windows. An unknown window handle raises EInvalidOperation, but destroying one does
    // nothing (objects may outlive the backend that made their windows) and ReleaseDC gives 0.
    virtual HWND CreateWindowHandle(
        IWindowClient* client, HWND parent, int left, int top, int width, int height)
        = 0;
    virtual void DestroyWindowHandle(HWND window) = 0;
    virtual void SetWindowBounds(HWND window, int left, int top, int width, int height) = 0;
    virtual void ShowWindowHandle(HWND window, bool visible) = 0;
    virtual void InvalidateWindow(HWND window) = 0;
    // Paints the window at once if it waits to be painted.
    virtual void UpdateWindow(HWND window) = 0;
    virtual HDC GetDC(HWND window) = 0;
    // 1 when dc was borrowed from window and is now returned, else 0.
    virtual int ReleaseDC(HWND window, HDC dc) = 0;

    // Event loop and timers. Timer callbacks run on the user-interface thread, only from
    // inside ProcessMessages or HandleMessage, and must not throw; a disabled or destroyed
    // timer delivers nothing. An enabled timer fires one interval after SetTimer and then
    // every interval; an interval below TimerMinimumInterval waits that minimum, as the
    // system timer of the platform does, so an interval of 0 never floods the loop.
    virtual TTimerId CreateTimer(std::function<void()> onTimer) = 0;
    virtual void SetTimer(TTimerId timer, bool enabled, uint32_t interval) = 0;
    // Destroying an unknown timer does nothing, as destroying an unknown window does.
    virtual void DestroyTimer(TTimerId timer) = 0;
    virtual void ProcessMessages() = 0;
    // Waits for at least one message and handles what is pending.
    virtual void HandleMessage() = 0;

    // Screen cursors. ShowCursor shows a built-in cursor (number <= 0, with 0 the default)
    // or a registered one (handle not null) for the whole application.
    virtual void ShowCursor(int number, HCURSOR cursor) = 0;

    // Dialogs and message boxes. Returns the modal result of the button pressed.
    virtual int MessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
        = 0;
};

// The active backend: the headless one unless a program installed another.
TWidgetset& Widgetset();
// Installs a backend, returning the one it replaces.
std::unique_ptr<TWidgetset> SetWidgetset(std::unique_ptr<TWidgetset> widgetset);

} // namespace vcl
