#pragma once

#include "platform/Graphics/DeviceContext.h"
#include "platform/Widgetset.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

class QPainter;

namespace vcl {

class TQtWindow;

// A window: its client-painted widget, or for a standard control the toolkit's widget (Native)
// and, for a form, the client-painted widget inside it that holds the form's controls.
struct TQtWindowRecord : TWindowRecord {
    TQtWindow* Widget = nullptr;
    TQtWindowRecord* Parent = nullptr;
    QWidget* Native = nullptr;
    std::optional<TControlKind> Kind;
    QWidget* Outer() const;
};

// The device context of a paint event: drawing goes through the widget's painter.
class TQtPaintDC : public TDeviceContext {
public:
    TQtPaintDC(QPainter* painter, int width, int height)
        : FPainter(painter)
        , FWidth(width)
        , FHeight(height)
    {
    }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void PutPixels(int x, int y, int w, int h, const uint32_t* pixels, int stride) override;
    void FillRect(int x, int y, int w, int h, uint32_t pixel) override;
    QPainter* Painter() const { return FPainter; }

private:
    QPainter* FPainter;
    int FWidth, FHeight;
};

// Marks the widget whose paint event runs now. What must not happen inside a paint waits until
// after it: a message box runs a loop of its own, which would paint again while this paint's
// painter is active (Qt's backing store then stops painting the window at all).
class TQtPaintScope {
public:
    explicit TQtPaintScope(QWidget* widget);
    ~TQtPaintScope();
    TQtPaintScope(const TQtPaintScope&) = delete;
    TQtPaintScope& operator=(const TQtPaintScope&) = delete;
    // The widget being painted; null outside painting.
    static QWidget* Painting();

private:
    QPointer<QWidget> FPrevious;
};

// The widget of one window: its client paints it, and the overlay of what was painted into
// the window from outside (through GetDC) is drawn over that.
class TQtWindow : public QWidget {
public:
    TQtWindow(IWindowClient* client, QWidget* parent);

    // The overlay, of the widget's size.
    QImage& Overlay();
    void OverlayPainted(const QRect& rect);
    // The client paints again at the next paint event, covering the overlay.
    void ClientInvalidated();
    bool ClientInvalid() const { return FClientInvalid; }
    void ClearOverlay();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    IWindowClient* FClient;
    QImage FOverlay;
    bool FOverlayUsed = false;
    bool FClientInvalid = false;
    bool FPainting = false;
};

inline QWidget* TQtWindowRecord::Outer() const
{
    return Native != nullptr ? Native : static_cast<QWidget*>(Widget);
}

// Draws into a window's overlay, clipped to the window's client area.
class TQtOverlayDC : public TDeviceContext {
public:
    explicit TQtOverlayDC(TQtWindow* window)
        : FWindow(window)
    {
    }
    int Width() const override { return FWindow->width(); }
    int Height() const override { return FWindow->height(); }
    void PutPixels(int x, int y, int w, int h, const uint32_t* pixels, int stride) override;
    void FillRect(int x, int y, int w, int h, uint32_t pixel) override;
    // Shows what was drawn.
    void Flush();
    TQtWindow* Window() const { return FWindow; }
    // Marks a rectangle as drawn, for drawing done straight into the overlay.
    void Drawn(const QRect& rect) { FDirty |= rect; }

private:
    bool Clip(int& x, int& y, int& w, int& h, int& skipX, int& skipY) const;
    TQtWindow* FWindow;
    QRect FDirty;
};

} // namespace vcl
