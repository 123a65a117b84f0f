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
struct TWindowRecord;
using HWND = TWindowRecord*;
struct TCursorResource;
using HCURSOR = TCursorResource*;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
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

// What a window asks of its owner (a TWinControl): to paint its whole client area.
class IWindowClient {
public:
    virtual ~IWindowClient() = default;
    virtual void PaintClient(HDC dc) = 0;
};

using TTimerId = uintptr_t;

class TWidgetset {
public:
    virtual ~TWidgetset() = default;
    virtual std::string Name() const = 0;

    // Windows and painting. A window's client area is painted by its client after
    // InvalidateWindow, the next time messages are processed; GetDC paints into the client
    // area from outside that painting, until the client paints again.
    virtual HWND CreateWindowHandle(IWindowClient* client, HWND parent, int left, int top, int width, int height) = 0;
    virtual void DestroyWindowHandle(HWND window) = 0;
    virtual void SetWindowBounds(HWND window, int left, int top, int width, int height) = 0;
    virtual void ShowWindowHandle(HWND window, bool visible) = 0;
    virtual void InvalidateWindow(HWND window) = 0;
    virtual HDC GetDC(HWND window) = 0;
    virtual int ReleaseDC(HWND window, HDC dc) = 0;

    // Event loop and timers. Timer callbacks run on the user-interface thread, only from
    // inside ProcessMessages or HandleMessage; a disabled or destroyed timer delivers nothing.
    virtual TTimerId CreateTimer(std::function<void()> onTimer) = 0;
    virtual void SetTimer(TTimerId timer, bool enabled, uint32_t interval) = 0;
    virtual void DestroyTimer(TTimerId timer) = 0;
    virtual void ProcessMessages() = 0;
    // Waits for at least one message and handles what is pending.
    virtual void HandleMessage() = 0;

    // Screen cursors. ShowCursor shows a built-in cursor (number <= 0, with 0 the default)
    // or a registered one (handle not null) for the whole application.
    virtual void ShowCursor(int number, HCURSOR cursor) = 0;

    // Dialogs and message boxes. Returns the modal result of the button pressed.
    virtual int MessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) = 0;
};

// The active backend: the headless one unless a program installed another.
TWidgetset& Widgetset();
// Installs a backend, returning the one it replaces.
std::unique_ptr<TWidgetset> SetWidgetset(std::unique_ptr<TWidgetset> widgetset);

} // namespace vcl
