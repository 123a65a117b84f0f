#pragma once

#include "platform/Widgetset.h"
#include "platform/WindowTable.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vcl {

class TBitmap;
class TBitmapDC;
struct THeadlessWindow;

// A complete backend without a display.
//
// Time is a virtual clock in milliseconds that only the program moves (Advance, RunUntil,
// HandleMessage); timers fire in the order of their due times, ties in the order they were
// armed, each from inside the processing of messages at its due time.
//
// Each window has a surface bitmap of its client area's size. GetDC draws into it; the
// window's client paints all of it when the window is made, and again at the next processing
// of messages after InvalidateWindow or a resize, covering whatever GetDC painted. A surface
// has at most 32767 pixels a side and all of them together 2^25 pixels (128 MB): a window made
// or sized past that is refused with EOutOfMemory, before any memory is taken.
//
// Message boxes are recorded and answered; the answer is the first scripted one, or OK (or the
// first button offered) when none is left. File dialogs are recorded and answered with the
// first scripted answer (files or cancel); with none scripted, running one raises.
//
// Standard controls are windows that their clients paint in the platform's own look; the
// backend keeps their state (text, enabled, font, hint, glyph, frame, grid shape) for tests.
// Text has fixed metrics: every character advances (height + 1) / 2 pixels, a line is height
// + 2 high with the base line at height, and a character other than a space shows as a block
// of its advance less a pixel on each side, from two pixels below the line's top to the base
// line.
//
// Posted calls run from HandleMessage, one per call, when nothing is waiting to be painted
// and no timer is due; tests and scripts act as the user there (Simulate...).
class THeadlessWidgetset : public TWidgetset {
public:
    THeadlessWidgetset();
    ~THeadlessWidgetset() override;
    std::string Name() const override { return "headless"; }

    HWND CreateWindowHandle(
        IWindowClient* client, HWND parent, int left, int top, int width, int height) override;
    void DestroyWindowHandle(HWND window) override;
    void SetWindowBounds(HWND window, int left, int top, int width, int height) override;
    void ShowWindowHandle(HWND window, bool visible) override;
    void InvalidateWindow(HWND window) override;
    void UpdateWindow(HWND window) override;
    void SetWindowCaption(HWND window, const std::string& caption) override;
    HDC GetDC(HWND window) override;
    int ReleaseDC(HWND window, HDC dc) override;

    TTimerId CreateTimer(std::function<void()> onTimer) override;
    bool SetTimer(TTimerId timer, bool enabled, uint32_t interval) override;
    void DestroyTimer(TTimerId timer) override;
    // Paints the windows that wait for it and delivers the timers due now, until neither is
    // left; a window is painted at most once per call, a timer fires at most once per due time.
    void ProcessMessages() override;
    // Handles what is pending now or else moves the clock to the next timer's due time and
    // handles that; raises EInvalidOperation when nothing is pending and no timer is armed,
    // since the wait would never end.
    void HandleMessage() override;

    void ShowCursor(int number, HCURSOR cursor) override;
    // Every cursor shown, in order: the number and, for a registered cursor, its handle (to
    // compare with; the screen may have destroyed it since).
    struct ShownCursor {
        int Number;
        HCURSOR Cursor;
    };
    const std::vector<ShownCursor>& ShownCursors() const { return FShownCursors; }

    int MessageBox(
        const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) override;
    // Every box is recorded and answered here; the report is also called with each box's text
    // as the box is shown (the command line tells it in its own words).
    void SetUnattended(std::function<void(const std::string& text)> report) override
    {
        FUnattended = std::move(report);
    }

    bool OpenFileDialog(const TOpenFileRequest& request, std::vector<std::string>& files) override;
    struct FileDialogAnswer {
        bool Confirmed;
        std::vector<std::string> Files;
    };
    void ScriptFileDialog(std::vector<std::string> files) override
    {
        FFileDialogAnswers.push_back({ true, std::move(files) });
    }
    void ScriptFileDialogCancel() override { FFileDialogAnswers.push_back({ false, {} }); }
    const std::vector<TOpenFileRequest>& FileDialogs() const { return FFileDialogs; }

    HWND CreateControlHandle(TControlKind kind, IWindowClient* client, HWND parent, int left, int top,
        int width, int height) override;
    void SetControlText(HWND control, const std::string& text) override;
    void SetControlEnabled(HWND control, bool enabled) override;
    void SetControlFont(HWND control, const TFontDescription& font) override;
    void SetControlHint(HWND control, const std::string& hint) override;
    void SetControlGlyph(HWND control, const TBitmap* glyph, int numGlyphs) override;
    void SetWindowFrame(HWND form, const TWindowFrame& frame) override;
    void SetTabOrder(const std::vector<HWND>& windows) override;
    void SetFocus(HWND window) override;
    void SetGridShape(HWND grid, const TGridShape& shape) override;
    void SetGridRow(HWND grid, int row) override;
    void SetGridTopRow(HWND grid, int row) override;
    int GridTopRow(HWND grid) override;
    void ScreenSize(int& width, int& height) override;
    void CaptureWindow(HWND window, TBitmap& picture) override;
    void SetWindowModal(HWND window, bool modal) override;
    void PostCall(std::function<void()> call) override;
    int PostedCalls() const { return static_cast<int>(FPostedCalls.size()); }
    // A click on a control that is not shown, or on a window beneath a modal one, raises.
    void SimulateClick(HWND control) override;
    void SimulateClickAt(HWND window, int x, int y) override;
    void SimulateKey(HWND window, int key) override;
    void SimulateCloseBox(HWND window) override;

    TTextMetric TextMetric(const TFontDescription& font) override;
    int TextWidth(const TFontDescription& font, const std::string& text) override;
    void TextOut(HDC dc, int x, int y, const TFontDescription& font, uint32_t color, const std::string& text,
        int clipLeft, int clipTop, int clipRight, int clipBottom) override;

    // What a control window holds, as the platform set it.
    struct ControlState {
        std::optional<TControlKind> Kind;
        std::string Text;
        bool Enabled = true;
        TFontDescription Font;
        std::string Hint;
        int GlyphWidth = 0;
        int GlyphHeight = 0;
        int NumGlyphs = 0;
        TWindowFrame Frame;
        bool Modal = false;
        TGridShape Grid;
        int GridRow = 0;
        int GridTopRow = 0;
    };
    const ControlState& Control(HWND window) const;
    HWND Focused() const { return FFocused; }
    const std::vector<HWND>& TabOrder() const { return FTabOrder; }
    // The modal window shown last and not yet ended, or null.
    HWND ModalWindow() const;

    // The virtual clock.
    uint64_t Now() const { return FNow; }
    // Moves the clock ms forward, stopping at every due time on the way to process messages
    // there, and processes messages at the end.
    void Advance(uint64_t ms);
    // Moves the clock to the next due time and processes messages there; false (the clock
    // unchanged) when no timer is armed.
    bool AdvanceToNextTimer();
    // Moves from due time to due time until done() holds or limitMs have passed; true when
    // done() held. Without a timer armed the clock jumps to the limit.
    bool RunUntil(const std::function<bool()>& done, uint64_t limitMs);
    // The due time of the timer that fires next, if any is armed.
    std::optional<uint64_t> NextDue() const;

    // Every SetTimer call, in order, with the clock's time.
    struct TimerSetting {
        TTimerId Timer;
        bool Enabled;
        uint32_t Interval;
        uint64_t Time;
    };
    const std::vector<TimerSetting>& TimerSettings() const { return FTimerSettings; }
    void ClearTimerSettings() { FTimerSettings.clear(); }
    int TimerCount() const { return static_cast<int>(FTimers.size()); }
    bool TimerArmed(TTimerId timer) const;
    // The due time of an armed timer; raises EInvalidOperation for one that is not armed.
    uint64_t TimerDue(TTimerId timer) const;

    // What happened to a window, counted since it was made.
    struct WindowCounts {
        int GetDCs = 0;
        int ReleaseDCs = 0;
        int Invalidations = 0;
        int Paints = 0;
    };
    WindowCounts Counts(HWND window) const;
    // The same, summed over every window this backend made, destroyed ones included.
    const WindowCounts& TotalCounts() const { return FTotals; }
    // Device contexts borrowed with GetDC and not yet released.
    int BorrowedDCs() const { return FWindows.BorrowedCount(); }

    bool IsWindow(HWND window) const;
    int WindowCount() const { return FWindows.Count(); }
    // Visible, and every parent visible too.
    bool IsWindowVisible(HWND window) const;
    HWND WindowParent(HWND window) const;
    struct WindowBounds {
        int Left, Top, Width, Height;
    };
    WindowBounds Bounds(HWND window) const;
    bool NeedsPaint(HWND window) const;
    const std::string& WindowCaption(HWND window) const;
    const TBitmap& Surface(HWND window) const;
    uint32_t SurfacePixel(HWND window, int x, int y) const;

    struct MessageBoxRecord {
        std::string Text;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        int HelpContext;
    };
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return FMessageBoxes; }
    void ClearMessageBoxes() { FMessageBoxes.clear(); }
    void ScriptMessageBoxAnswer(int modalResult) { FScriptedAnswers.push_back(modalResult); }

private:
    struct TTimerRecord {
        std::function<void()> OnTimer;
        bool Armed = false;
        uint32_t Interval = 0;
        uint64_t Due = 0;
        uint64_t Order = 0;
    };

    void Paint(THeadlessWindow& window);
    // Gives the window's surface that size, or refuses (EOutOfMemory) one larger than the
    // surfaces may be, leaving it as it was.
    void SizeSurface(THeadlessWindow& record, int width, int height);
    bool PaintPending(std::vector<const THeadlessWindow*>& painted);
    bool DeliverDueTimers();
    bool PaintWaiting() const;
    const TTimerRecord* NextTimer() const;

    TWindowTable<THeadlessWindow, TBitmapDC> FWindows;
    WindowCounts FTotals;
    // The pixels of all windows' surfaces.
    int64_t FSurfacePixels = 0;

    uint64_t FNow = 0;
    uint64_t FArmings = 0;
    std::map<TTimerId, TTimerRecord> FTimers;
    std::vector<TimerSetting> FTimerSettings;

    std::vector<MessageBoxRecord> FMessageBoxes;
    std::vector<int> FScriptedAnswers;
    std::function<void(const std::string& text)> FUnattended;
    std::vector<ShownCursor> FShownCursors;

    std::vector<TOpenFileRequest> FFileDialogs;
    std::deque<FileDialogAnswer> FFileDialogAnswers;
    std::deque<std::function<void()>> FPostedCalls;
    std::vector<HWND> FModalWindows;
    std::vector<HWND> FTabOrder;
    HWND FFocused = nullptr;

    THeadlessWindow& UserTarget(HWND window, const char* operation);
    void Capture(const THeadlessWindow& window, TBitmap& picture, int left, int top) const;
};

// The headless backend when it is the active one, else null.
THeadlessWidgetset* Headless();

} // namespace vcl
