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
};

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
    // child windows. An unknown window handle raises EInvalidOperation, but destroying or
    // invalidating one does nothing (objects may outlive the backend that made their windows,
    // and a control being freed asks for a repaint) and ReleaseDC gives 0.
    virtual HWND CreateWindowHandle(
        IWindowClient* client, HWND parent, int left, int top, int width, int height)
        = 0;
    virtual void DestroyWindowHandle(HWND window) = 0;
    virtual void SetWindowBounds(HWND window, int left, int top, int width, int height) = 0;
    virtual void ShowWindowHandle(HWND window, bool visible) = 0;
    virtual void InvalidateWindow(HWND window) = 0;
    // Paints the window at once if it waits to be painted.
    virtual void UpdateWindow(HWND window) = 0;
    // The caption of the window's title bar, in the ANSI code page.
    virtual void SetWindowCaption(HWND window, const std::string& caption) = 0;
    virtual HDC GetDC(HWND window) = 0;
    // 1 when dc was borrowed from window and is now returned, else 0.
    virtual int ReleaseDC(HWND window, HDC dc) = 0;

    // Event loop and timers. Timer callbacks run on the user-interface thread, only from
    // inside ProcessMessages or HandleMessage, and must not throw; a disabled or destroyed
    // timer delivers nothing. An enabled timer fires one interval after SetTimer and then
    // every interval; an interval below TimerMinimumInterval waits that minimum, as the
    // system timer of the platform does, so an interval of 0 never floods the loop.
    virtual TTimerId CreateTimer(std::function<void()> onTimer) = 0;
    // False, and nothing done, for a timer this backend does not know (one made by a backend
    // that was replaced since, or destroyed): objects may outlive the backend of their timer.
    virtual bool SetTimer(TTimerId timer, bool enabled, uint32_t interval) = 0;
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

// The active backend. A program installs one when it starts; until it does, this raises
// EInvalidOperation "no window-system backend installed".
TWidgetset& Widgetset();
// The active backend, or null when none is installed: for destructors, which have nothing to
// free in a backend that is gone.
TWidgetset* InstalledWidgetset();
// Installs a backend, returning the one it replaces.
std::unique_ptr<TWidgetset> SetWidgetset(std::unique_ptr<TWidgetset> widgetset);

// The entry of a backend in a shared library of its own: a new backend, made for the program
// of that name; it raises what the backend raises when it cannot be made.
using TWidgetsetEntry = TWidgetset* (*)(const char* programName);
// Loads a backend from its shared library (found beside the platform's own library when the
// name has no directory) through the entry of that name. The library stays loaded. Raises
// EInvalidOperation naming the library and what failed.
std::unique_ptr<TWidgetset> LoadWidgetset(
    const std::string& library, const char* entry, const char* programName);

} // namespace vcl
