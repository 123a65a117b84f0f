#pragma once

// The one interface between the platform and a window system. The platform's units call
// only this; a backend (headless/, qt/) implements it and is chosen when a program starts.
// No toolkit type appears here.

#include "platform/Classes/TSet.h"
#include "platform/Graphics/DeviceContext.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

// A window as a backend keeps it; each backend derives its own record.
struct TWindowRecord {
    virtual ~TWindowRecord() = default;
};
using HWND = TWindowRecord*;
struct TCursorResource;
using HCURSOR = TCursorResource*;
class TBitmap;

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
    // What a standard control hears from the user. A plain window ignores all of it.
    // The control was pressed (a button's click, by mouse or key).
    virtual void ControlClicked() { }
    // A mouse click (press and release) at (x, y) of the client area.
    virtual void MouseClicked(int, int) { }
    // A key pressed while the window had the focus (VK_ codes).
    virtual void KeyPressed(int) { }
    // A grid: the user selected the cell's row; or the grid asks for one cell (its rectangle
    // in the client area) to be painted on dc.
    virtual void CellSelected(int, int) { }
    virtual void PaintCell(HDC, int, int, int, int, int, int, bool) { }
};

// The kinds of standard controls that a backend makes windows for.
enum class TControlKind { ckForm, ckButton, ckSpeedButton, ckLabel, ckStringGrid };
using enum TControlKind;

// The frame of a top-level window: sizeable or a fixed dialog frame, and its title bar boxes.
struct TWindowFrame {
    bool Dialog = false;
    bool SystemMenu = true;
    bool Minimize = true;
    bool Maximize = true;
    bool Help = false;
};

// The sizes of a grid's rows or columns: how many there are, the size each has unless set
// apart, and the few set apart. What it costs depends on the sizes set apart, never on the
// count, so that a grid of 2^31 rows is as cheap as one of five. Sums are 64-bit: a grid's
// rows may together be far higher than an int.
class TGridSizes {
public:
    TGridSizes() = default;
    TGridSizes(int count, int size)
        : FCount(std::max(count, 0))
        , FDefault(size)
    {
    }

    int Count() const { return FCount; }
    size_t size() const { return static_cast<size_t>(FCount); }
    bool empty() const { return FCount == 0; }
    int Default() const { return FDefault; }
    // The sizes set apart from the default, by index.
    const std::map<int, int>& Apart() const { return FApart; }

    // The size of one (index within the count).
    int operator[](size_t index) const { return At(static_cast<int>(index)); }
    int At(int index) const
    {
        auto found = FApart.find(index);
        return found != FApart.end() ? found->second : FDefault;
    }
    int front() const { return At(0); }

    // Those past a smaller count are dropped; those a larger count adds have the default.
    void SetCount(int count)
    {
        FCount = std::max(count, 0);
        FApart.erase(FApart.lower_bound(FCount), FApart.end());
    }
    // Every one takes the new default, those set apart too.
    void SetDefault(int size)
    {
        FDefault = size;
        FApart.clear();
    }
    void Set(int index, int size)
    {
        if (size == FDefault)
            FApart.erase(index);
        else
            FApart[index] = size;
    }

    // The sum of the sizes of [first, last), each with extra added (a grid line).
    int64_t Span(int first, int last, int extra) const
    {
        first = std::clamp(first, 0, FCount);
        last = std::clamp(last, first, FCount);
        int64_t sum = int64_t(last - first) * (int64_t(FDefault) + extra);
        for (auto it = FApart.lower_bound(first); it != FApart.end() && it->first < last; ++it)
            sum += int64_t(it->second) - FDefault;
        return sum;
    }
    // How many from first on, in order, fit whole into room, each with extra added: the count
    // taken before the room left would fall below 0.
    int Fit(int first, int64_t room, int extra) const
    {
        first = std::clamp(first, 0, FCount);
        int64_t step = int64_t(FDefault) + extra;
        int at = first;
        auto apart = FApart.lower_bound(first);
        while (at < FCount) {
            int runEnd = apart != FApart.end() ? apart->first : FCount;
            if (at < runEnd) {
                int64_t run = runEnd - at;
                int64_t taken = 0;
                if (step > 0)
                    taken = room < 0 ? 0 : std::min(run, room / step);
                else if (room - step >= 0)
                    taken = run;
                room -= taken * step;
                at += static_cast<int>(taken);
                if (taken < run)
                    break;
                continue;
            }
            room -= int64_t(apart->second) + extra;
            if (room < 0)
                break;
            ++at;
            ++apart;
        }
        return at - first;
    }

    bool operator==(const TGridSizes&) const = default;

private:
    int FCount = 0;
    int FDefault = 0;
    std::map<int, int> FApart;
};

// The shape of a grid: its columns' widths and rows' heights (the count of each is the size),
// the colours it paints cells with, and how it looks and selects.
struct TGridShape {
    TGridSizes ColWidths;
    TGridSizes RowHeights;
    bool HorzLines = true;
    bool VertLines = true;
    bool RowSelect = false;
};

// What a file-open dialog is asked and what it answers.
struct TOpenFileRequest {
    std::string Title;
    // Pairs of description and pattern(s), as "Animated cursors|*.ani" gives them.
    std::vector<std::pair<std::string, std::string>> Filters;
    std::string DefaultExt;
    std::string InitialDir;
    std::string FileName;
    bool MultiSelect = false;
    bool PathMustExist = false;
    bool FileMustExist = false;
    bool HideReadOnly = false;
};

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
    // For a program that runs with nobody to answer (scripts, pictures, measuring): each
    // message box's text is handed to report and the box is answered without waiting for a
    // user (on a desktop it is not shown, and answers its OK, or Cancel where it has no OK).
    // An empty report ends it.
    virtual void SetUnattended(std::function<void(const std::string& text)> report) = 0;
    // Runs a file-open dialog modally: true with the chosen files (full names, in the order
    // the dialog gives them) when the user confirms, false when the user cancels.
    virtual bool OpenFileDialog(const TOpenFileRequest& request, std::vector<std::string>& files) = 0;
    // Answers for the next file dialogs instead of showing them (scripts and tests): the files
    // chosen, or the dialog cancelled.
    virtual void ScriptFileDialog(std::vector<std::string> files) = 0;
    virtual void ScriptFileDialogCancel() = 0;

    // Standard controls. A control window of a kind (a form is top-level, the others are
    // children) whose look the backend gives it: a backend without native controls lets the
    // client paint it as a plain window. The calls below raise EInvalidOperation for a window
    // that is not a control of the right kind.
    virtual HWND CreateControlHandle(
        TControlKind kind, IWindowClient* client, HWND parent, int left, int top, int width, int height)
        = 0;
    // The caption of a form, button or label ('&' marks a button's access key).
    virtual void SetControlText(HWND control, const std::string& text) = 0;
    virtual void SetControlEnabled(HWND control, bool enabled) = 0;
    virtual void SetControlFont(HWND control, const TFontDescription& font) = 0;
    // The tip shown when the mouse rests on the control; empty for none.
    virtual void SetControlHint(HWND control, const std::string& hint) = 0;
    // A speed button's glyph: numGlyphs images side by side (enabled, disabled), each pixel of
    // the glyph's bottom-left colour shown transparent. Null for none.
    virtual void SetControlGlyph(HWND control, const TBitmap* glyph, int numGlyphs) = 0;
    virtual void SetWindowFrame(HWND form, const TWindowFrame& frame) = 0;
    // The windows that Tab moves between, in order.
    virtual void SetTabOrder(const std::vector<HWND>& windows) = 0;
    virtual void SetFocus(HWND window) = 0;
    virtual void SetGridShape(HWND grid, const TGridShape& shape) = 0;
    // The selected row (cell selection follows it) and the first row shown.
    virtual void SetGridRow(HWND grid, int row) = 0;
    virtual void SetGridTopRow(HWND grid, int row) = 0;
    virtual int GridTopRow(HWND grid) = 0;
    // The size of the screen that top-level windows are placed on.
    virtual void ScreenSize(int& width, int& height) = 0;
    // The window and its children as they show now.
    virtual void CaptureWindow(HWND window, TBitmap& picture) = 0;

    // The modal loop. A modal window takes the user's input from every other window while
    // it is shown. PostCall runs call from inside the message processing, after what is
    // pending now, in the order calls were posted (scripts and tests act as the user there).
    virtual void SetWindowModal(HWND window, bool modal) = 0;
    virtual void PostCall(std::function<void()> call) = 0;

    // The user's input, as scripts and tests give it, going through the backend's own
    // handling of it: a click on a control, a click at a point of its client area, a key
    // press, the close box of a top-level window.
    virtual void SimulateClick(HWND control) = 0;
    virtual void SimulateClickAt(HWND window, int x, int y) = 0;
    virtual void SimulateKey(HWND window, int key) = 0;
    virtual void SimulateCloseBox(HWND window) = 0;

    // Text: a font's metrics, the width of one line of text, and drawing one line with its
    // top-left corner at (x, y) in colour (0xFFRRGGBB), only inside the clip rectangle.
    virtual TTextMetric TextMetric(const TFontDescription& font) = 0;
    virtual int TextWidth(const TFontDescription& font, const std::string& text) = 0;
    virtual void TextOut(HDC dc, int x, int y, const TFontDescription& font, uint32_t color,
        const std::string& text, int clipLeft, int clipTop, int clipRight, int clipBottom)
        = 0;
};

// Virtual key codes the platform handles.
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_UP = 0x26;
constexpr int VK_DOWN = 0x28;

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
