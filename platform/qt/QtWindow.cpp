/*
 * Paints windows through Qt along two paths. A paint event has the client draw straight through a
 * painter, while drawing from outside a paint goes into a per-window overlay image that the paint
 * event then lays over the client's picture. Overlay drawing gathers a dirty rectangle, and
 * nothing is shown until it is flushed to the window. Invalidating the client marks the overlay as
 * stale, so the next paint event wipes it first.
 */
#include "platform/qt/QtWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace vcl {

void TQtPaintDC::PutPixels(int x, int y, int w, int h, const uint32_t* pixels, int stride)
{
    if (w <= 0 || h <= 0)
        return;
    // The image wraps the caller's pixels without copying them. The stride counts pixels, hence
    // the factor 4 to get bytes, and RGB32 ignores the top byte.
    QImage image(reinterpret_cast<const uchar*>(pixels), w, h, qsizetype(stride) * 4, QImage::Format_RGB32);
    FPainter->drawImage(x, y, image);
}

void TQtPaintDC::FillRect(int x, int y, int w, int h, uint32_t pixel)
{
    if (w > 0 && h > 0)
        FPainter->fillRect(x, y, w, h, QColor::fromRgb(pixel));
}

namespace {

QPointer<QWidget>& PaintingWidget()
{
    static QPointer<QWidget> painting;
    return painting;
}

} // namespace

TQtPaintScope::TQtPaintScope(QWidget* widget)
    : FPrevious(PaintingWidget())
{
    PaintingWidget() = widget;
}

TQtPaintScope::~TQtPaintScope()
{
    // Putting the previous widget back lets scopes nest; a QPointer reads as null if that widget
    // was destroyed meanwhile.
    PaintingWidget() = FPrevious;
}

QWidget* TQtPaintScope::Painting()
{
    return PaintingWidget().data();
}

TQtWindow::TQtWindow(IWindowClient* client, QWidget* parent)
    : QWidget(parent)
    , FClient(client)
{
    // The client paints every pixel of its client area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

QImage& TQtWindow::Overlay()
{
    if (FOverlay.size() != size()) {
        FOverlay = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be made transparent before it is laid
        // over the client.
        FOverlay.fill(Qt::transparent);
        FOverlayUsed = false;
    }
    return FOverlay;
}

void TQtWindow::OverlayPainted(const QRect& rect)
{
    // Painting into a window shows at once, as on a screen; it also spares the loop a second
    // round for every step of an animation.
    FOverlayUsed = true;
    // Repainting from within a paint event would recurse, so there the update is only queued.
    if (FPainting)
        update(rect);
    else
        repaint(rect);
}

void TQtWindow::ClientInvalidated()
{
    // Paint events without this flag, such as those that show overlay drawing, keep the overlay.
    FClientInvalid = true;
    update();
}

void TQtWindow::ClearOverlay()
{
    if (FOverlayUsed)
        FOverlay.fill(Qt::transparent);
    FOverlayUsed = false;
    FClientInvalid = false;
}

void TQtWindow::paintEvent(QPaintEvent* event)
{
    // As on a screen, what was painted into the window after it was invalidated is covered
    // by the painting that follows.
    if (FClientInvalid)
        ClearOverlay();
    QPainter painter(this);
    TQtPaintDC dc(&painter, width(), height());
    TQtPaintScope scope(this);
    FPainting = true;
    FClient->PaintClient(&dc);
    FPainting = false;
    // Tested after PaintClient, so overlay drawing done during that call appears in this same
    // pass.
    if (FOverlayUsed) {
        QRect area = event->rect() & FOverlay.rect();
        painter.drawImage(area.topLeft(), FOverlay, area);
    }
}

void TQtWindow::resizeEvent(QResizeEvent*)
{
    // A resized window is painted anew, and nothing painted from outside survives that.
    if (FOverlay.size() != size()) {
        FOverlay = QImage();
        FOverlayUsed = false;
    }
}

void TQtWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    FClient->WindowClosed();
}

void TQtWindow::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    if (key == Qt::Key_Escape)
        FClient->KeyPressed(VK_ESCAPE);
    else if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        FClient->KeyPressed(key); // Qt's codes of these are their upper-case characters
    else
        QWidget::keyPressEvent(event);
}

bool TQtOverlayDC::Clip(int& x, int& y, int& w, int& h, int& skipX, int& skipY) const
{
    // The sums are 64-bit so that x + w cannot overflow. With x = -3, w = 10 and a width of 5,
    // left is 0 and right is 5, giving skipX = 3, x = 0 and w = 5.
    int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    int64_t right = std::min<int64_t>(int64_t(x) + w, Width()),
            bottom = std::min<int64_t>(int64_t(y) + h, Height());
    if (left >= right || top >= bottom)
        return false;
    skipX = int(left - x);
    skipY = int(top - y);
    x = int(left);
    y = int(top);
    w = int(right - left);
    h = int(bottom - top);
    return true;
}

void TQtOverlayDC::PutPixels(int x, int y, int w, int h, const uint32_t* pixels, int stride)
{
    QImage& overlay = FWindow->Overlay();
    int skipX = 0, skipY = 0;
    if (!Clip(x, y, w, h, skipX, skipY))
        return;
    for (int row = 0; row < h; ++row) {
        const uint32_t* from = pixels + int64_t(skipY + row) * stride + skipX;
        // Drawn pixels get full alpha, which keeps them valid as premultiplied values and sets
        // them apart from the transparent, untouched ones.
        auto* to = reinterpret_cast<uint32_t*>(overlay.scanLine(y + row)) + x;
        for (int i = 0; i < w; ++i)
            to[i] = from[i] | 0xFF000000u;
    }
    FDirty |= QRect(x, y, w, h);
}

void TQtOverlayDC::FillRect(int x, int y, int w, int h, uint32_t pixel)
{
    QImage& overlay = FWindow->Overlay();
    int skipX = 0, skipY = 0;
    if (!Clip(x, y, w, h, skipX, skipY))
        return;
    for (int row = 0; row < h; ++row)
        std::fill_n(reinterpret_cast<uint32_t*>(overlay.scanLine(y + row)) + x, w, pixel | 0xFF000000u);
    FDirty |= QRect(x, y, w, h);
}

void TQtOverlayDC::Flush()
{
    if (!FDirty.isEmpty())
        FWindow->OverlayPainted(FDirty);
    // Emptied so that the next flush shows only newer drawing.
    FDirty = QRect();
}

} // namespace vcl
