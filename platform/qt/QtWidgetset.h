#pragma once

#include "platform/Widgetset.h"
#include "platform/WindowTable.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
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

    // A message box asked for while a window paints opens after that painting, once for each
    // text a window asks for (the next paints of a window that failed fail again); the caller
    // gets the box's OK (or Cancel where it has no OK) at once.
    int MessageBox(
        const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) override;
    // For a program that runs with nobody to answer (measuring, taking pictures): message boxes
    // are not shown but their texts given to report, answered with their OK (or Cancel where
    // they have no OK), and counted, so that the program can end with a failure. An empty
    // report shows them again.
    void SetUnattended(std::function<void(const std::string& text)> report) override
    {
        FUnattended = std::move(report);
    }
    int UnattendedMessages() const { return FUnattendedMessages; }

    // The widget of a window made by this backend (for tests and the designer); null for
    // an unknown handle.
    QWidget* WindowWidget(HWND window) const;

    // Standard controls as Qt widgets, and what every control shares (QtStdControls.cpp):
    // buttons are push and tool buttons, a label a QLabel.
    HWND CreateControlHandle(TControlKind kind, IWindowClient* client, HWND parent, int left, int top,
        int width, int height) override;
    void SetControlText(HWND control, const std::string& text) override;
    void SetControlEnabled(HWND control, bool enabled) override;
    void SetControlFont(HWND control, const TFontDescription& font) override;
    void SetControlHint(HWND control, const std::string& hint) override;
    void SetControlGlyph(HWND control, const TBitmap* glyph, int numGlyphs) override;
    void SetTabOrder(const std::vector<HWND>& windows) override;
    void SetFocus(HWND window) override;
    void CaptureWindow(HWND window, TBitmap& picture) override;
    void PostCall(std::function<void()> call) override;
    void SimulateClick(HWND control) override;
    void SimulateClickAt(HWND window, int x, int y) override;
    void SimulateKey(HWND window, int key) override;
    void SimulateCloseBox(HWND window) override;
    TTextMetric TextMetric(const TFontDescription& font) override;
    int TextWidth(const TFontDescription& font, const std::string& text) override;
    void TextOut(HDC dc, int x, int y, const TFontDescription& font, uint32_t color, const std::string& text,
        int clipLeft, int clipTop, int clipRight, int clipBottom) override;

    // Forms and dialogs (QtFormControls.cpp): a form is a QDialog, the open dialog a QFileDialog.
    void SetWindowFrame(HWND form, const TWindowFrame& frame) override;
    void ScreenSize(int& width, int& height) override;
    void SetWindowModal(HWND window, bool modal) override;
    bool OpenFileDialog(const TOpenFileRequest& request, std::vector<std::string>& files) override;
    void ScriptFileDialog(std::vector<std::string> files) override;
    void ScriptFileDialogCancel() override;

    // The string grid (QtGridControls.cpp): a QTableView whose cells the client paints.
    void SetGridShape(HWND grid, const TGridShape& shape) override;
    void SetGridRow(HWND grid, int row) override;
    void SetGridTopRow(HWND grid, int row) override;
    int GridTopRow(HWND grid) override;

private:
    struct TTimerRecord {
        QTimer* Timer;
        std::function<void()> OnTimer;
    };
    void Fire(TTimerId timer);
    // The record of a control (of that kind, when one is given); EInvalidOperation otherwise.
    static TQtWindowRecord& Control(
        TQtWindowRecord& record, const char* operation, std::optional<TControlKind> kind = {});
    // The widgets of a form and of a grid, made by their families' files for CreateControlHandle.
    static QWidget* NewFormDialog(IWindowClient* client);
    static QWidget* NewGridView(IWindowClient* client, QWidget* parent);
    void FormBoundsChanged(TQtWindowRecord& record);
    // Places a standard control where its bounds say (a label may grow to show its caption).
    static void PlaceControl(TQtWindowRecord& record, int left, int top, int width, int height);
    // A window's or control's side as the toolkit is given it: from 0 up to the larger of 4096
    // and the virtual screen's side, as a window system keeps a window within what its screens
    // show. Qt itself takes sides up to 16777215, but a window's backing store and a grab of
    // it are images of its whole size, which such sides would make petabytes.
    static int WindowSide(int side, bool horizontal);
    void InvalidateControl(TQtWindowRecord& record);
    void UpdateControl(TQtWindowRecord& record);

    struct TFileDialogAnswer {
        bool Confirmed;
        std::vector<std::string> Files;
    };
    std::vector<TFileDialogAnswer> FFileDialogAnswers;
    std::function<void(const std::string& text)> FUnattended;
    int FUnattendedMessages = 0;

    TWindowTable<TQtWindowRecord, TQtOverlayDC> FWindows;
    std::unique_ptr<QObject> FTimerOwner;
    std::map<TTimerId, TTimerRecord> FTimers;
    // The application-wide cursor shown, with the timer of an animated one (QtScreenCursor.cpp).
    std::unique_ptr<TQtScreenCursor, void (*)(TQtScreenCursor*)> FScreenCursor { nullptr, nullptr };
};

} // namespace vcl
