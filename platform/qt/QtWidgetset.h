#pragma once

#include "platform/Widgetset.h"
#include "platform/WindowTable.h"

#include <map>
#include <memory>
#include <vector>

class QObject;
class QTimer;
class QWidget;

namespace vcl {

class TQtWindow;
class TQtOverlayDC;
class TQtScreenCursor;
struct TQtWindowRecord;

// The desktop backend on Qt 6 Widgets. A window is a QWidget (top-level without a parent);
// the client paints it in its paintEvent, and what GetDC paints goes into an overlay image
// drawn over the client's painting until the client paints again after InvalidateWindow or
// a resize. Timers are precise QTimers and the loop is Qt's, so events come only while the
// program processes messages. A QApplication must exist before the backend is made.
class TQtWidgetset : public TWidgetset {
public:
    TQtWidgetset();
    ~TQtWidgetset() override;
    std::string Name() const override { return "qt"; }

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
    void ProcessMessages() override;
    void HandleMessage() override;

    void ShowCursor(int number, HCURSOR cursor) override;

    int MessageBox(
        const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) override;

    // The widget of a window made by this backend (for tests and the designer); null for
    // an unknown handle.
    QWidget* WindowWidget(HWND window) const;

private:
    struct TTimerRecord {
        QTimer* Timer;
        std::function<void()> OnTimer;
    };
    void Fire(TTimerId timer);

    TWindowTable<TQtWindowRecord, TQtOverlayDC> FWindows;
    std::unique_ptr<QObject> FTimerOwner;
    std::map<TTimerId, TTimerRecord> FTimers;
    // The application-wide cursor shown, with the timer of an animated one (QtScreenCursor.cpp).
    std::unique_ptr<TQtScreenCursor, void (*)(TQtScreenCursor*)> FScreenCursor { nullptr, nullptr };
};

} // namespace vcl
