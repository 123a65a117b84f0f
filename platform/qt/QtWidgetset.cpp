/*
 * Keeps the backend's windows and timers and runs Qt's event loop for them. A window handle is the
 * address of a record in FWindows; calls look the record up there and then act on its widget,
 * until DestroyWindowHandle removes it. Painting through GetDC goes to a lent context that
 * ReleaseDC takes back and flushes. A timer is an id in FTimers: its QTimer calls Fire, which
 * looks the id up again before it runs the handler. Timeouts arrive while Qt's loop runs, as in
 * ProcessMessages and HandleMessage.
 */
#include "platform/qt/QtWidgetset.h"

#include "platform/Classes/SysUtils.h"
#include "platform/qt/QtAnsi.h"
#include "platform/qt/QtWindow.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace vcl {

// What goes with a window's record: its widget (its children's went first).
static void DeleteWidget(TQtWindowRecord& record)
{
    delete record.Outer();
}

TQtWidgetset::TQtWidgetset()
    : FWindows("qt")
    , FTimerOwner(std::make_unique<QObject>())
{
    // The cast also refuses a plain QCoreApplication or QGuiApplication, with which widgets cannot
    // be made.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        throw EInvalidOperation("qt: the Qt backend needs a QApplication made before it");
    // The platform's dialog font is not on Linux; this is its metric twin.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

TQtWidgetset::~TQtWidgetset()
{
    // Destroy takes the record out of the table, so First moves on to another window until none is
    // left.
    while (TQtWindowRecord* window = FWindows.First())
        FWindows.Destroy(window, DeleteWidget);
    // This drops the handlers. The QTimer objects are children of FTimerOwner and go with it.
    FTimers.clear();
}

QWidget* TQtWidgetset::WindowWidget(HWND window) const
{
    TQtWindowRecord* record = FWindows.Find(window);
    return record != nullptr ? record->Outer() : nullptr;
}

// Leaves Native and Kind unset, which is how the other methods tell such a window from a standard
// control or a form.
HWND TQtWidgetset::CreateWindowHandle(
    IWindowClient* client, HWND parent, int left, int top, int width, int height)
{
    if (client == nullptr)
        throw EInvalidOperation("qt: CreateWindowHandle: a window needs a client");
    TQtWindowRecord* parentRecord = parent != nullptr ? &FWindows.Get(parent, "CreateWindowHandle") : nullptr;
    auto record = std::make_unique<TQtWindowRecord>();
    record->Parent = parentRecord;
    record->Widget = new TQtWindow(client, parentRecord != nullptr ? parentRecord->Widget : nullptr);
    // A position given to a top-level window is kept by the window manager; CW_USEDEFAULT leaves
    // the placing to it.
    if (parentRecord == nullptr && (left == CW_USEDEFAULT || top == CW_USEDEFAULT))
        record->Widget->resize(WindowSide(width, true), WindowSide(height, false));
    else
        record->Widget->setGeometry(left, top, WindowSide(width, true), WindowSide(height, false));
    return &FWindows.Add(std::move(record));
}

void TQtWidgetset::DestroyWindowHandle(HWND window)
{
    FWindows.Destroy(window, DeleteWidget);
}

void TQtWidgetset::SetWindowBounds(HWND window, int left, int top, int width, int height)
{
    TQtWindowRecord& record = FWindows.Get(window, "SetWindowBounds");
    // A plain window has no Kind and goes on to the branches below, as a form does. There
    // CW_USEDEFAULT in either coordinate changes the size and leaves the position alone.
    if (record.Kind && record.Kind != ckForm)
        PlaceControl(record, left, top, width, height);
    else if (record.Parent == nullptr && (left == CW_USEDEFAULT || top == CW_USEDEFAULT))
        record.Outer()->resize(WindowSide(width, true), WindowSide(height, false));
    else
        record.Outer()->setGeometry(left, top, WindowSide(width, true), WindowSide(height, false));
    if (record.Kind == ckForm)
        FormBoundsChanged(record);
}

void TQtWidgetset::ShowWindowHandle(HWND window, bool visible)
{
    FWindows.Get(window, "ShowWindowHandle").Outer()->setVisible(visible);
}

void TQtWidgetset::InvalidateWindow(HWND window)
{
    // A control freed after the backend that made its window may still ask for a repaint.
    TQtWindowRecord* record = FWindows.Find(window);
    if (record == nullptr)
        return;
    // A window painted by its client has a Widget and no Native; a form has both and goes the way
    // of the controls.
    if (record->Widget != nullptr && record->Native == nullptr)
        record->Widget->ClientInvalidated();
    else
        InvalidateControl(*record);
}

void TQtWidgetset::UpdateWindow(HWND window)
{
    TQtWindowRecord& record = FWindows.Get(window, "UpdateWindow");
    if (record.Native != nullptr) {
        UpdateControl(record);
        return;
    }
    TQtWindow* widget = record.Widget;
    // Without an invalidation there is nothing to repaint, and what was painted through GetDC
    // stays.
    if (widget->ClientInvalid()) {
        // The overlay is drawn over the client's painting, so old contents would cover the new
        // picture if they were not cleared first.
        widget->ClearOverlay();
        widget->repaint();
    }
}

void TQtWidgetset::SetWindowCaption(HWND window, const std::string& caption)
{
    FWindows.Get(window, "SetWindowCaption").Outer()->setWindowTitle(AnsiToQString(caption));
}

HDC TQtWidgetset::GetDC(HWND window)
{
    TQtWindowRecord& record = FWindows.Get(window, "GetDC");
    if (record.Widget == nullptr)
        throw EInvalidOperation("qt: GetDC: a standard control is painted by the toolkit");
    return FWindows.Lend(record, std::make_unique<TQtOverlayDC>(record.Widget));
}

int TQtWidgetset::ReleaseDC(HWND window, HDC dc)
{
    // A context that was not lent for this window comes back as null and gives 0.
    std::unique_ptr<TQtOverlayDC> returned = FWindows.TakeBack(window, dc);
    if (returned == nullptr)
        return 0;
    // Must come before the return, where the context is destroyed.
    returned->Flush();
    return 1;
}

// The timer is made stopped and first runs when SetTimer enables it.
TTimerId TQtWidgetset::CreateTimer(std::function<void()> onTimer)
{
    TTimerId id = NewTimerId();
    auto* timer = new QTimer(FTimerOwner.get());
    // Qt's default coarse timers may be off by 5 percent, 50 ms in 1000.
    timer->setTimerType(Qt::PreciseTimer);
    // Captures the id and not the record, so a timeout after DestroyTimer finds no entry in Fire.
    QObject::connect(timer, &QTimer::timeout, FTimerOwner.get(), [this, id] { Fire(id); });
    FTimers[id] = { timer, std::move(onTimer) };
    return id;
}

void TQtWidgetset::Fire(TTimerId timer)
{
    auto found = FTimers.find(timer);
    if (found == FTimers.end() || !found->second.Timer->isActive())
        return;
    // The handler may destroy the timer, and with it the function being called.
    std::function<void()> onTimer = found->second.OnTimer;
    if (onTimer)
        onTimer();
}

// Enabling a running timer starts its interval again. An interval of 0 is raised to
// TimerMinimumInterval, and 3000000000 is cut to 2147483647. An unknown id gives false.
bool TQtWidgetset::SetTimer(TTimerId timer, bool enabled, uint32_t interval)
{
    auto found = FTimers.find(timer);
    if (found == FTimers.end())
        return false;
    QTimer* qtimer = found->second.Timer;
    if (!enabled) {
        qtimer->stop();
        return true;
    }
    // start() counts the interval from now; QTimer takes an int of milliseconds.
    uint32_t effective = std::clamp<uint32_t>(interval, TimerMinimumInterval, INT_MAX);
    qtimer->start(static_cast<int>(effective));
    return true;
}

void TQtWidgetset::DestroyTimer(TTimerId timer)
{
    auto found = FTimers.find(timer);
    if (found == FTimers.end())
        return;
    QTimer* qtimer = found->second.Timer;
    // The pointer was copied out first, because erasing destroys the record that held it.
    FTimers.erase(found);
    // Deletion waits for the event loop, so the timer is stopped now.
    qtimer->stop();
    // The timer may be destroyed from inside its own timeout signal.
    qtimer->deleteLater();
}

void TQtWidgetset::ProcessMessages()
{
    // Returns once the pending events are handled, without waiting for new ones.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TQtWidgetset::HandleMessage()
{
    // With nothing pending this sleeps until an event comes, so a loop around it does not keep the
    // processor busy.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace vcl
